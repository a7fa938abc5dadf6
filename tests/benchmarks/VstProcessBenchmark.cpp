// Cost of the adapter around rendering: the process callbacks for a 512-frame
// block against the plugin's RenderBlock alone, and a dispatcher round trip
// on an idle instance.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/vst_support/TestPlugin.h"

namespace {
constexpr int kFrames = 512;

intptr_t VST_CALLCONV QuietHost(AEffect*, int32_t, int32_t, intptr_t, void*, float)
{
  return 0;
}

// One opened instance with a 512-frame block size, closed at the end.
struct BenchInstance
{
  BenchInstance()
  {
    NextPluginOptions() = TestPluginOptions();
    effect = VSTPluginMain(&QuietHost);
    Dispatch(effect, effOpen);
    Dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(effect, effSetBlockSize, 0, kFrames);
    Dispatch(effect, effMainsChanged, 0, 1);
  }
  ~BenchInstance() { Dispatch(effect, effClose); }
  TestPlugin& Plug() { return *static_cast<TestPlugin*>(effect->object); }
  AEffect* effect = nullptr;
};

template <typename Sample>
struct Buffers
{
  Buffers() : left(kFrames), right(kFrames) {}
  Sample** Pointers()
  {
    pointers[0] = left.data();
    pointers[1] = right.data();
    return pointers;
  }
  std::vector<Sample> left;
  std::vector<Sample> right;
  Sample* pointers[2] = {};
};

void ProcessReplacing32(benchmark::State& state)
{
  BenchInstance instance;
  Buffers<float> out;
  for (auto _ : state) {
    instance.effect->processReplacing(instance.effect, nullptr, out.Pointers(), kFrames);
    benchmark::DoNotOptimize(out.left.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(ProcessReplacing32);

void ProcessAccumulate32(benchmark::State& state)
{
  BenchInstance instance;
  Buffers<float> out;
  for (auto _ : state) {
    instance.effect->process(instance.effect, nullptr, out.Pointers(), kFrames);
    benchmark::DoNotOptimize(out.left.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(ProcessAccumulate32);

void ProcessReplacing64(benchmark::State& state)
{
  BenchInstance instance;
  Buffers<double> out;
  for (auto _ : state) {
    instance.effect->processDoubleReplacing(instance.effect, nullptr, out.Pointers(), kFrames);
    benchmark::DoNotOptimize(out.left.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(ProcessReplacing64);

// The same plugin rendering without the adapter around it.
void RenderBlockAlone(benchmark::State& state)
{
  BenchInstance instance;
  Buffers<double> out;
  for (auto _ : state) {
    instance.Plug().RenderBlock(nullptr, out.Pointers(), kFrames);
    benchmark::DoNotOptimize(out.left.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(RenderBlockAlone);

// A long host block rendered in pieces of 512.
void ProcessReplacing32FourPieces(benchmark::State& state)
{
  BenchInstance instance;
  std::vector<float> left(4 * kFrames), right(4 * kFrames);
  float* pointers[2] = {left.data(), right.data()};
  for (auto _ : state) {
    instance.effect->processReplacing(instance.effect, nullptr, pointers, 4 * kFrames);
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(state.iterations() * 4 * kFrames);
}
BENCHMARK(ProcessReplacing32FourPieces);

// What an idle instance costs the host's control thread per call.
void IdleDispatch(benchmark::State& state)
{
  BenchInstance instance;
  for (auto _ : state)
    benchmark::DoNotOptimize(Dispatch(instance.effect, effIdle));
}
BENCHMARK(IdleDispatch);

void IdleParameterRead(benchmark::State& state)
{
  BenchInstance instance;
  for (auto _ : state)
    benchmark::DoNotOptimize(instance.effect->getParameter(instance.effect, ParamLevel));
}
BENCHMARK(IdleParameterRead);
}  // namespace

BENCHMARK_MAIN();
