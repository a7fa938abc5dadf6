// The whole instrument behind its process callbacks against the voice alone:
// the glue (binding, conversion, event walk, lamp) must not dominate, and an
// idle instance must cost next to nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/benchmarks/HitRenewal.h"
#include "tests/instrument_support/TamblorHarness.h"

namespace {
// Three kinds of run share one block size and rate, so their frames per second can be set side by
// side: the bare DrumVoice, the full instrument while it rings, and the instrument with no note
// sent. The ringing runs first render past the start of a hit, then let HitRenewal repeat that
// preparation outside the timing. The harness runs pick the 64-bit or 32-bit call through the
// ProcessBlock overloads.
constexpr int kBlock = 512;

constexpr int kBlocksPerHit = HalfSecondOfBlocks(kBlock);

void Ring(TamblorHarness& h)
{
  h.NoteOn(0);
  h.Render64(4800, kBlock);
}

void SetUpRinging(TamblorHarness& h)
{
  // Both parameters go to their maximum before the first hit, and Ring leaves them alone, so
  // renewed hits keep the same long decay.
  h.SetParameter(Tamblor::kLongDecay, 1.0f);
  h.SetParameter(Tamblor::kDecay, 1.0f);
  Ring(h);
}

void VoiceAlone(benchmark::State& state)
{
  DrumVoice voice;
  voice.level = voice.tone = voice.accent = 0.5;
  voice.decay = 1.0;
  voice.longDecay = 1;
  voice.ApplySampleRate(48000.0);
  std::vector<double> out(kBlock);
  auto renew = [&] {
    voice.Trigger();
    // Ten blocks, 5120 frames, stand in for the 4800 frames that Ring renders through the harness.
    for (int i = 0; i < 4800 / kBlock + 1; ++i)
      voice.RenderSamples(out.data(), kBlock);
  };
  renew();
  HitRenewal renewal(kBlocksPerHit);
  for (auto _ : state) {
    renewal.CountBlock(state, renew);
    voice.RenderSamples(out.data(), kBlock);
    // This pass over the block is timed too, so the figure for the voice alone includes one
    // division per frame.
    for (double& s : out)
      s /= 6.0;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// One block through the host's 64-bit or 32-bit process call.
void ProcessBlock(TamblorHarness& h, std::vector<double>& left, std::vector<double>& right)
{
  h.Process64(kBlock, left.data(), right.data());
}
void ProcessBlock(TamblorHarness& h, std::vector<float>& left, std::vector<float>& right)
{
  h.Process32(kBlock, left.data(), right.data());
}

template <typename Sample>
void Ringing(benchmark::State& state)
{
  TamblorHarness h(48000, kBlock);
  SetUpRinging(h);
  std::vector<Sample> l(kBlock), r(kBlock);
  HitRenewal renewal(kBlocksPerHit);
  for (auto _ : state) {
    renewal.CountBlock(state, [&] { Ring(h); });
    // The element type of the buffers selects the overload at compile time, so no precision test
    // runs inside the loop.
    ProcessBlock(h, l, r);
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void Idle64(benchmark::State& state)
{
  TamblorHarness h(48000, kBlock);
  std::vector<double> l(kBlock), r(kBlock);
  for (auto _ : state) {
    ProcessBlock(h, l, r);
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
}  // namespace

BENCHMARK(VoiceAlone);
BENCHMARK(Ringing<double>)->Name("Process64");
BENCHMARK(Ringing<float>)->Name("Process32");
BENCHMARK(Idle64);
BENCHMARK_MAIN();
