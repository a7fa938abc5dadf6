// The plugin library as a host loads it (Tamblor.so natively, Tamblor.dll in
// a Windows tree), driven through its effect record: the cost per frame of a
// ringing hit and of an idle instance, comparable across platforms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/benchmarks/HitRenewal.h"
#include "tests/benchmarks/SendNoteOn.h"
#include "tools/hostkit/Plugin.h"
#include "vst/VstAbi.h"

namespace {
// Each benchmark loads its own instance of the plugin library and times 512-frame blocks through
// the function pointers of its effect record. main settles the library's path first, because
// LoadedPlugin::Load reads it from the shared LibraryPath string once the benchmarks run. Ringing
// strikes a note and lets HitRenewal strike it again at intervals, while Idle32 never sends one. A
// failed load marks the benchmark as an error and returns before its loop.
constexpr int kBlock = 512;
constexpr int kLongDecay = 8;
constexpr int kDecay = 4;
// 24000 / 512 truncates to 46, so with the 10 untimed blocks of Ring a hit is at most 56 blocks,
// about 0.6 s, old when the next one replaces it.
constexpr int kBlocksPerHit = HalfSecondOfBlocks(kBlock);

std::string& LibraryPath()
{
  static std::string path;
  return path;
}

struct LoadedPlugin
{
  std::unique_ptr<hostkit::Plugin> plugin;
  std::vector<float> left32 = std::vector<float>(kBlock), right32 = std::vector<float>(kBlock);
  std::vector<double> left64 = std::vector<double>(kBlock), right64 = std::vector<double>(kBlock);

  bool Load(benchmark::State& state)
  {
    std::string error;
    plugin = hostkit::Plugin::Load(LibraryPath(), &error);
    if (!plugin) {
      state.SkipWithError(("cannot load " + LibraryPath() + ": " + error).c_str());
      return false;
    }
    plugin->Open();
    plugin->SetSampleRate(48000.0);
    plugin->SetBlockSize(kBlock);
    plugin->SetParameter(kLongDecay, 1.0f);
    plugin->SetParameter(kDecay, 1.0f);
    plugin->Resume();
    return true;
  }

  void Process32()
  {
    float* outputs[2] = {left32.data(), right32.data()};
    AEffect* effect = plugin->Effect();
    effect->processReplacing(effect, nullptr, outputs, kBlock);
  }

  void Process64()
  {
    double* outputs[2] = {left64.data(), right64.data()};
    AEffect* effect = plugin->Effect();
    effect->processDoubleReplacing(effect, nullptr, outputs, kBlock);
  }

  void Ring()
  {
    SendNoteOn(*plugin, 127);
    // 4800 / 512 + 1 = 10 blocks, or 5120 frames, which rounds the 0.1 s up to whole blocks. The
    // 64-bit call also serves the 32-bit benchmark, as this part is not timed.
    for (int i = 0; i < 4800 / kBlock + 1; ++i)
      Process64();
  }
};

template <bool doublePrecision>
void Ringing(benchmark::State& state)
{
  LoadedPlugin p;
  if (!p.Load(state))
    return;
  p.Ring();
  HitRenewal renewal(kBlocksPerHit);
  for (auto _ : state) {
    renewal.CountBlock(state, [&] { p.Ring(); });
    if (doublePrecision)
      p.Process64();
    else
      p.Process32();
    // Makes the compiler treat the output buffers as read, so the writes to them count as needed.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void Idle32(benchmark::State& state)
{
  LoadedPlugin p;
  if (!p.Load(state))
    return;
  for (auto _ : state) {
    p.Process32();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
}  // namespace

BENCHMARK(Ringing<false>)->Name("LibraryRinging32");
BENCHMARK(Ringing<true>)->Name("LibraryRinging64");
BENCHMARK(Idle32)->Name("LibraryIdle32");

// The library lies beside the program unless a path is given after the
// benchmark options.
int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  // Initialize has taken its own options out of argv, so what is left at index 1 is the library
  // path.
  if (argc > 1)
    LibraryPath() = argv[1];
  else {
    const std::string self = argv[0];
    // Both separators are searched for: "build/bench" gives "build", and a bare "bench" gives ".".
    const size_t slash = self.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
#if defined(_WIN32)
    LibraryPath() = folder + "\\Tamblor.dll";
#else
    LibraryPath() = folder + "/Tamblor.so";
#endif
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
