/*
 * Plays one block at a time through a plugin, and through its twin if there is one, then looks for
 * faults in the outputs. RunBlock fills the inputs, lays guards and noise into the outputs, sends
 * the events, processes and hands over to CheckOutputs, which stops at the first fault. The noise
 * written before the call is also kept aside, and the check compares against that copy, so a
 * buffer must not be refilled between processing and checking.
 */
#include "tools/validate/SignalProbe.h"

#include <cstdio>

#include "tools/validate/SampleChecks.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

std::string Where(int channel, int frame, const char* what)
{
  char text[96];
  std::snprintf(text, sizeof text, "channel %d, frame %d: %s", channel, frame, what);
  return text;
}

}  // namespace

// A channel takes frames + 128 samples: 64 guards, the host's area, 64 guards. With 512 frames,
// channel 1 starts at storage index 640 and its pointer at 704. The pointers lead into this
// object's own storage, so the vector must not be resized, nor the object copied and the original
// dropped.
template <typename T>
ChannelBuffers<T>::ChannelBuffers(int channels, int frames)
    : capacity(frames),
      storage(static_cast<size_t>(channels) * (frames + 2 * kGuard)),
      noise(static_cast<size_t>(channels) * frames),
      pointers(static_cast<size_t>(channels))
{
  for (int c = 0; c < channels; ++c) {
    pointers[c] = Storage(c) + kGuard;
    FillGuard(Storage(c), capacity + 2 * kGuard);
  }
}

template <typename T>
void ChannelBuffers<T>::FillNoise(std::mt19937& random, int frames)
{
  for (int c = 0; c < Channels(); ++c) {
    // The whole channel is reset first. In a block shorter than the capacity, the frames behind it
    // therefore hold the guard pattern too.
    FillGuard(Storage(c), capacity + 2 * kGuard);
    T* keep = &noise[static_cast<size_t>(c) * capacity];
    validate::FillNoise(random, keep, frames);
    for (int i = 0; i < frames; ++i)
      pointers[c][i] = keep[i];
  }
}

template <typename T>
void ChannelBuffers<T>::FillDistinctNoise(const ChannelBuffers& other, int frames)
{
  // A generator of its own, seeded from the frame count, so the twin's noise draws nothing from
  // the probe's sequence.
  std::mt19937 shuffle(static_cast<uint32_t>(frames) * 2654435761u);
  for (int c = 0; c < Channels(); ++c) {
    FillGuard(Storage(c), capacity + 2 * kGuard);
    T* keep = &noise[static_cast<size_t>(c) * capacity];
    validate::FillNoise(shuffle, keep, frames);
    // Has to precede the copy below, so that the buffer and the kept noise stay equal.
    MakeDistinct(other.Noise(c), keep, frames);
    for (int i = 0; i < frames; ++i)
      pointers[c][i] = keep[i];
  }
}

template <typename T>
void ChannelBuffers<T>::FillSignal(std::mt19937& random, int frames, double amplitude)
{
  std::uniform_real_distribution<double> sample(-amplitude, amplitude);
  for (int c = 0; c < Channels(); ++c) {
    FillGuard(Storage(c), capacity + 2 * kGuard);
    for (int i = 0; i < frames; ++i)
      pointers[c][i] = static_cast<T>(sample(random));
  }
}

template <typename T>
void ChannelBuffers<T>::FillSilence(int frames)
{
  for (int c = 0; c < Channels(); ++c) {
    FillGuard(Storage(c), capacity + 2 * kGuard);
    for (int i = 0; i < frames; ++i)
      pointers[c][i] = T(0);
  }
}

template <typename T>
std::string ChannelBuffers<T>::GuardDamage(int frames) const
{
  for (int c = 0; c < Channels(); ++c) {
    const T* all = Storage(c);
    int before = FindGuardDamage(all, kGuard);
    // Guard indices count from the storage start: index 60 is reported as frame -4.
    if (before >= 0)
      return Where(c, before - kGuard, "written before the buffer start");
    // The rear zone begins at the block end, not at the capacity. With capacity 512 and 100 frames
    // it spans 412 + 64 = 476 samples, and damage at its index 3 is frame 103.
    int after = FindGuardDamage(all + kGuard + frames, capacity - frames + kGuard);
    if (after >= 0)
      return Where(c, frames + after, "written past the block end");
  }
  return "";
}

template <typename T>
SignalProbe<T>::SignalProbe(PluginInstance* plugin, PluginInstance* twin, int maxFrames, uint32_t seed)
    : plugin(plugin),
      twin(twin),
      random(seed),
      inputs(plugin->Inputs(), maxFrames),
      outputsA(plugin->Outputs(), maxFrames),
      outputsB(twin ? twin->Outputs() : 0, maxFrames)
{}

template <typename T>
void SignalProbe<T>::Process(PluginInstance* instance, ChannelBuffers<T>& outputs, int frames)
{
  if constexpr (sizeof(T) == sizeof(float))
    instance->ProcessReplacing(inputs.Pointers(), outputs.Pointers(), frames);
  else
    instance->ProcessDouble(inputs.Pointers(), outputs.Pointers(), frames);
}

template <typename T>
std::string SignalProbe<T>::RunBlock(const MidiMessage* events, int count, int frames)
{
  if (plugin->IsSynth())
    inputs.FillSilence(frames);
  else
    inputs.FillSignal(random, frames, 0.5);
  // Inputs are refilled before the twin runs: a plugin may have written them.
  std::mt19937 inputRandom = random;
  // Left before any event is sent, so a crash in SendMidi or processing names this block. Blocks
  // are counted from 1 here.
  Breadcrumb("block %ld (%d frames at %.0f Hz, %d events)", blocksRun + 1, frames, plugin->SampleRate(), count);
  outputsA.FillNoise(random, frames);
  if (count > 0)
    plugin->SendMidi(events, count);
  Process(plugin, outputsA, frames);
  if (twin) {
    if (plugin->IsSynth())
      inputs.FillSilence(frames);
    else
      inputs.FillSignal(inputRandom, frames, 0.5);
    outputsB.FillDistinctNoise(outputsA, frames);
    if (count > 0)
      twin->SendMidi(events, count);
    Process(twin, outputsB, frames);
  }
  ++blocksRun;
  return CheckOutputs(frames);
}

template <typename T>
std::string SignalProbe<T>::CheckOutputs(int frames)
{
  // Guard damage comes first and hides sample faults in the same block.
  std::string damage = outputsA.GuardDamage(frames);
  if (damage.empty() && twin)
    damage = outputsB.GuardDamage(frames);
  if (!damage.empty())
    return damage;
  for (int c = 0; c < outputsA.Channels(); ++c) {
    const T* a = outputsA.Channel(c);
    if (twin) {
      // Comes before the value checks because the noise is finite and normal: a sample left
      // unwritten would pass them.
      int unwritten = FindUnwritten(a, outputsA.Noise(c), outputsB.Channel(c), outputsB.Noise(c), frames);
      if (unwritten >= 0)
        return Where(c, unwritten, "sample not written");
    }
    // NaN is the only value unequal to itself, which tells it from infinity below.
    int bad = FindNonFinite(a, frames);
    if (bad >= 0)
      return Where(c, bad, a[bad] != a[bad] ? "NaN" : "infinite");
    bad = FindSubnormal(a, frames);
    if (bad >= 0)
      return Where(c, bad, "subnormal");
    if (twin) {
      const T* b = outputsB.Channel(c);
      bad = FindNonFinite(b, frames);
      if (bad >= 0)
        return Where(c, bad, b[bad] != b[bad] ? "NaN (twin)" : "infinite (twin)");
      bad = FindSubnormal(b, frames);
      if (bad >= 0)
        return Where(c, bad, "subnormal (twin)");
    }
  }
  return "";
}

// The member definitions live in this file only, so another sample type needs a line here and a
// matching extern line in the header.
template class ChannelBuffers<float>;
template class ChannelBuffers<double>;
template class SignalProbe<float>;
template class SignalProbe<double>;

}  // namespace validate
