/*
 * Allocates sample storage for each port of one direction and wires it up in three levels: sample
 * vectors, arrays of channel pointers, and the records handed to the plugin. All allocation
 * happens in the constructor; clearing only overwrites samples, so the pointers stay valid for the
 * object's lifetime.
 */
#include "tools/hostkit/ClapPortBuffers.h"

#include <algorithm>
#include <cstring>

#include "tools/hostkit/ClapPlugin.h"

namespace hostkit {

namespace {

constexpr uint32_t kMaxPorts = 64;
constexpr uint32_t kMaxChannelsPerPort = 64;

}  // namespace

ClapPortBuffers::ClapPortBuffers(const ClapPlugin& plugin, bool input, int maxFrames, bool doublePrecision)
{
  // The counts come from the plugin, so both are capped to bound the allocation.
  const uint32_t count = std::min(plugin.AudioPortCount(input), kMaxPorts);
  floats.resize(count);
  doubles.resize(count);
  floatPointers.resize(count);
  doublePointers.resize(count);
  records.resize(count);
  for (uint32_t p = 0; p < count; ++p) {
    clap_audio_port_info info;
    // A port whose info is refused keeps its place with 0 channels, so later ports keep their
    // index.
    const uint32_t channels = plugin.AudioPort(p, input, &info) ? std::min(info.channel_count, kMaxChannelsPerPort) : 0;
    floats[p].assign(channels, std::vector<float>(size_t(maxFrames)));
    doubles[p].assign(channels, std::vector<double>(size_t(maxFrames)));
    // One slot even without channels: a plugin may read the first pointer of an array.
    floatPointers[p].assign(std::max<uint32_t>(channels, 1), nullptr);
    doublePointers[p].assign(std::max<uint32_t>(channels, 1), nullptr);
    for (uint32_t c = 0; c < channels; ++c) {
      floatPointers[p][c] = floats[p][c].data();
      doublePointers[p][c] = doubles[p][c].data();
    }
    clap_audio_buffer& record = records[p];
    std::memset(&record, 0, sizeof record);
    record.channel_count = channels;
    // Only one of the two pointers is set; the other stays null from the memset and tells the
    // plugin which precision is in use.
    if (doublePrecision)
      record.data64 = doublePointers[p].data();
    else
      record.data32 = floatPointers[p].data();
  }
}

void ClapPortBuffers::Clear(size_t frames)
{
  for (size_t p = 0; p < records.size(); ++p) {
    // A leftover bit would still declare its channel constant. Both precisions are zeroed, and
    // `frames` is clamped: 512 on 256-frame buffers clears 256.
    records[p].constant_mask = 0;
    for (auto& channel : floats[p])
      std::fill(channel.begin(), channel.begin() + std::min(frames, channel.size()), 0.0f);
    for (auto& channel : doubles[p])
      std::fill(channel.begin(), channel.begin() + std::min(frames, channel.size()), 0.0);
  }
}

}  // namespace hostkit
