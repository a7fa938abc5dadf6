#pragma once
// Runs blocks of audio through a plugin and checks every output sample: no
// NaN or infinity, no subnormal, nothing written outside the block, and, for
// instruments, no sample left unwritten. Unwritten samples are found with a
// twin instance that gets the same events but different sentinel noise in its
// output buffers (see FindUnwritten). Control or audio thread, one at a time.

#include <random>
#include <string>
#include <vector>

#include "tools/validate/PluginInstance.h"

namespace validate {

// Host buffers for one direction (inputs or outputs) with guard zones on both
// sides of every channel.
template <typename T>
class ChannelBuffers
{
public:
  static constexpr int kGuard = 64;
  ChannelBuffers(int channels, int capacity);
  int Channels() const { return static_cast<int>(pointers.size()); }
  int Capacity() const { return capacity; }
  T** Pointers() { return pointers.empty() ? nullptr : pointers.data(); }
  T* Channel(int channel) { return pointers[channel]; }
  // Sentinel noise in frames 0..frames-1 (kept in Noise), guard pattern everywhere else.
  void FillNoise(std::mt19937& random, int frames);
  // The same noise as `other`, then changed so that no sample is bit-equal to it.
  void FillDistinctNoise(const ChannelBuffers& other, int frames);
  void FillSignal(std::mt19937& random, int frames, double amplitude);
  void FillSilence(int frames);
  const T* Noise(int channel) const { return &noise[static_cast<size_t>(channel) * capacity]; }
  // First damaged guard sample as "channel c, frame f", or "" when intact.
  std::string GuardDamage(int frames) const;

private:
  T* Storage(int channel) { return &storage[static_cast<size_t>(channel) * (capacity + 2 * kGuard)]; }
  const T* Storage(int channel) const { return &storage[static_cast<size_t>(channel) * (capacity + 2 * kGuard)]; }
  int capacity;
  std::vector<T> storage;
  std::vector<T> noise;
  std::vector<T*> pointers;
};

template <typename T>
class SignalProbe
{
public:
  // `twin` is null when unwritten samples are not checked (effects may leave
  // their input standing in a shared buffer; only instruments must write).
  SignalProbe(PluginInstance* plugin, PluginInstance* twin, int maxFrames, uint32_t seed);

  // One block: fresh noise, the same events to both instances, process, check.
  // Answers "" or the first fault ("channel 1, frame 5: NaN").
  std::string RunBlock(const MidiMessage* events, int count, int frames);
  bool ChecksUnwritten() const { return twin != nullptr; }
  long BlocksRun() const { return blocksRun; }

private:
  void Process(PluginInstance* instance, ChannelBuffers<T>& outputs, int frames);
  std::string CheckOutputs(int frames);

  PluginInstance* plugin;
  PluginInstance* twin;
  std::mt19937 random;
  ChannelBuffers<T> inputs;
  ChannelBuffers<T> outputsA;
  ChannelBuffers<T> outputsB;
  long blocksRun = 0;
};

extern template class ChannelBuffers<float>;
extern template class ChannelBuffers<double>;
extern template class SignalProbe<float>;
extern template class SignalProbe<double>;

}  // namespace validate
