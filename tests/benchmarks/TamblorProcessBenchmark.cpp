// The whole instrument behind its process callbacks against the voice alone:
// the glue (binding, conversion, event walk, lamp) must not dominate, and an
// idle instance must cost next to nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/instrument_support/TamblorHarness.h"

namespace {
constexpr int kBlock = 512;

// Blocks rendered before the hit is renewed (outside the timing), so the
// voice always rings between 0.1 s and 0.6 s after its hit: past the glide,
// far from decayed.
constexpr int kBlocksPerHit = 48000 / 2 / kBlock;

void Ring(TamblorHarness& h)
{
  h.NoteOn(0);
  h.Render64(4800, kBlock);
}

void SetUpRinging(TamblorHarness& h)
{
  h.SetParameter(Tamblor::kLongDecay, 1.0f);
  h.SetParameter(Tamblor::kDecay, 1.0f);
  Ring(h);
}

template <typename Renew>
void KeepRinging(benchmark::State& state, int& blocks, Renew renew)
{
  if (++blocks < kBlocksPerHit)
    return;
  state.PauseTiming();
  renew();
  blocks = 0;
  state.ResumeTiming();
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
    for (int i = 0; i < 4800 / kBlock + 1; ++i)
      voice.RenderSamples(out.data(), kBlock);
  };
  renew();
  int blocks = 0;
  for (auto _ : state) {
    KeepRinging(state, blocks, renew);
    voice.RenderSamples(out.data(), kBlock);
    for (double& s : out)
      s /= 6.0;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void Process64(benchmark::State& state)
{
  TamblorHarness h(48000, kBlock);
  SetUpRinging(h);
  std::vector<double> l(kBlock), r(kBlock);
  int blocks = 0;
  for (auto _ : state) {
    KeepRinging(state, blocks, [&] { Ring(h); });
    h.Process64(kBlock, l.data(), r.data());
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void Process32(benchmark::State& state)
{
  TamblorHarness h(48000, kBlock);
  SetUpRinging(h);
  std::vector<float> l(kBlock), r(kBlock);
  int blocks = 0;
  for (auto _ : state) {
    KeepRinging(state, blocks, [&] { Ring(h); });
    h.Process32(kBlock, l.data(), r.data());
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void Idle64(benchmark::State& state)
{
  TamblorHarness h(48000, kBlock);
  std::vector<double> l(kBlock), r(kBlock);
  for (auto _ : state) {
    h.Process64(kBlock, l.data(), r.data());
    benchmark::DoNotOptimize(l.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
}  // namespace

BENCHMARK(VoiceAlone);
BENCHMARK(Process64);
BENCHMARK(Process32);
BENCHMARK(Idle64);
BENCHMARK_MAIN();
