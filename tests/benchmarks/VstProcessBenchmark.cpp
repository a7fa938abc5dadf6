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
  explicit Buffers(int frames) : left(frames), right(frames) {}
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

// The calls timed, each rendering one host block.
void Replacing32(BenchInstance& i, float** out, int frames)
{
  i.effect->processReplacing(i.effect, nullptr, out, frames);
}
void Accumulating32(BenchInstance& i, float** out, int frames)
{
  i.effect->process(i.effect, nullptr, out, frames);
}
void Replacing64(BenchInstance& i, double** out, int frames)
{
  i.effect->processDoubleReplacing(i.effect, nullptr, out, frames);
}
// The same plugin rendering without the adapter around it.
void PluginAlone(BenchInstance& i, double** out, int frames)
{
  i.Plug().RenderBlock(nullptr, out, frames);
}

// Times Render on a fresh instance, one host block of `frames` frames an iteration.
template <typename Sample, void (*Render)(BenchInstance&, Sample**, int), int frames = kFrames>
void TimeBlocks(benchmark::State& state)
{
  BenchInstance instance;
  Buffers<Sample> out(frames);
  for (auto _ : state) {
    Render(instance, out.Pointers(), frames);
    benchmark::DoNotOptimize(out.left.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(TimeBlocks<float, Replacing32>)->Name("ProcessReplacing32");
BENCHMARK(TimeBlocks<float, Accumulating32>)->Name("ProcessAccumulate32");
BENCHMARK(TimeBlocks<double, Replacing64>)->Name("ProcessReplacing64");
BENCHMARK(TimeBlocks<double, PluginAlone>)->Name("RenderBlockAlone");
// A long host block rendered in pieces of 512.
BENCHMARK(TimeBlocks<float, Replacing32, 4 * kFrames>)->Name("ProcessReplacing32FourPieces");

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
