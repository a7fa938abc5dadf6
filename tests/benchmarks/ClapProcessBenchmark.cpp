// Tamblor.clap as a CLAP host drives it (through clap_entry): the cost per
// frame of its process call for a ringing hit, an idle instance and a block
// with a parameter change that splits it, against the voice alone ringing the
// same hit. Compare the per_frame figures within one run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "instrument/DrumVoice.h"
#include "tests/benchmarks/HitRenewal.h"
#include "tests/benchmarks/PerFrame.h"
#include "tests/clap_plugin/ClapTestHost.h"

namespace {
constexpr uint32_t kBlock = 512;
constexpr clap_id kDecay = 4;
constexpr clap_id kLongDecay = 8;
constexpr clap_id kTone = 1;
constexpr int kBlocksPerHit = HalfSecondOfBlocks(kBlock);

struct Instance
{
  ClapLibrary library;
  ClapTestHost host;
  std::vector<float> left, right;
  EventList none;

  bool Open(benchmark::State& state)
  {
    std::string error;
    if (!library.Load(TAMBLOR_CLAP_FILE, &error) || !host.Create(library, &error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
    EventList settings;
    settings.Param(0, kLongDecay, 1.0);
    settings.Param(0, kDecay, 1.0);
    const auto* params = host.Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    OutputList out;
    params->flush(host.Plugin(), settings.List(), out.List());
    return host.Activate(48000.0, kBlock);
  }
  void Ring()
  {
    EventList hit;
    hit.NoteOn(0, 36, 1.0);
    host.Process(kBlock, hit, nullptr, &left, &right);
    for (uint32_t i = 0; i < 4800 / kBlock; ++i)
      host.Process(kBlock, none, nullptr, &left, &right);
  }
};

// A ringing hit, every block processed with the same events.
void TimeRinging(benchmark::State& state, Instance& p, const EventList& events)
{
  p.Ring();
  HitRenewal renewal(kBlocksPerHit);
  for (auto _ : state) {
    renewal.CountBlock(state, [&] { p.Ring(); });
    p.host.Process(kBlock, events, nullptr, &p.left, &p.right);
    benchmark::ClobberMemory();
  }
  PerFrame(state, kBlock);
}

void ClapRinging(benchmark::State& state)
{
  Instance p;
  if (p.Open(state))
    TimeRinging(state, p, p.none);
}

// Four parameter changes a block: the block renders in five pieces.
void ClapRingingWithParameterChanges(benchmark::State& state)
{
  Instance p;
  if (!p.Open(state))
    return;
  EventList changes;
  for (uint32_t at = 100; at < kBlock; at += 100)
    changes.Param(at, kTone, at / 1000.0);
  TimeRinging(state, p, changes);
}

void ClapIdle(benchmark::State& state)
{
  Instance p;
  if (!p.Open(state))
    return;
  for (auto _ : state) {
    p.host.Process(kBlock, p.none, nullptr, &p.left, &p.right);
    benchmark::ClobberMemory();
  }
  PerFrame(state, kBlock);
}

// The same hit on the voice alone: what the adapter and the instrument add.
void VoiceAloneRinging(benchmark::State& state)
{
  DrumVoice voice;
  voice.tone = 0.5;
  voice.level = 0.5;
  voice.decay = 1.0;
  voice.accent = 0.5;
  voice.longDecay = 1;
  voice.note = 36;
  voice.velocity = 127 / 128.0;
  voice.ApplySampleRate(48000.0);
  std::vector<double> out(kBlock);
  auto ring = [&] {
    voice.Trigger();
    for (uint32_t i = 0; i < 4800 / kBlock + 1; ++i)
      voice.RenderSamples(out.data(), kBlock);
  };
  ring();
  HitRenewal renewal(kBlocksPerHit);
  for (auto _ : state) {
    renewal.CountBlock(state, ring);
    voice.RenderSamples(out.data(), kBlock);
    benchmark::ClobberMemory();
  }
  PerFrame(state, kBlock);
}
}  // namespace

BENCHMARK(VoiceAloneRinging);
BENCHMARK(ClapRinging);
BENCHMARK(ClapRingingWithParameterChanges);
BENCHMARK(ClapIdle);
BENCHMARK_MAIN();
