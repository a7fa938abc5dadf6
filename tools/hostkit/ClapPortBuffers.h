#pragma once
#include <cstdint>
#include <vector>

#include "clap/ClapAbi.h"

namespace hostkit {

class ClapPlugin;

// Host-owned audio buffers for every audio port of one direction, laid out
// as the plugin's ports declare them (channels per port), with the
// clap_audio_buffer records that point into them. 32-bit or 64-bit samples.
// Built on the main thread, used on the audio thread.
class ClapPortBuffers
{
public:
  ClapPortBuffers(const ClapPlugin& plugin, bool input, int maxFrames, bool doublePrecision);
  ClapPortBuffers(const ClapPortBuffers&) = delete;
  ClapPortBuffers& operator=(const ClapPortBuffers&) = delete;

  // Null when there are no ports: what CLAP hosts pass then.
  clap_audio_buffer* Buffers() { return records.empty() ? nullptr : records.data(); }
  uint32_t Count() const { return uint32_t(records.size()); }
  uint32_t Channels(size_t port) const { return port < records.size() ? records[port].channel_count : 0; }
  // The sample vectors of one port (one per channel); null for a port that is not there.
  std::vector<float>* Floats(size_t port) { return port < floats.size() ? floats[port].data() : nullptr; }
  std::vector<double>* Doubles(size_t port) { return port < doubles.size() ? doubles[port].data() : nullptr; }
  // Zeroes the first `frames` samples of every channel and every constant mask.
  void Clear(size_t frames);

private:
  std::vector<std::vector<std::vector<float>>> floats;  // port, channel, frame
  std::vector<std::vector<std::vector<double>>> doubles;
  std::vector<std::vector<float*>> floatPointers;
  std::vector<std::vector<double*>> doublePointers;
  std::vector<clap_audio_buffer> records;
};

}  // namespace hostkit
