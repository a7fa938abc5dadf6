// process-allocations: no heap allocation (or release) on the audio thread
// (process calls, MIDI delivery, automation's setParameter) from the very
// first block on. What the host's GUI thread makes the plugin allocate at the
// same time (parameter calls and display texts) is only noted: nothing waits
// for that thread.
#include <atomic>
#include <cstdint>
#include <thread>

#include "tools/validate/AllocationCounter.h"
#include "tools/validate/SignalProbe.h"
#include "tools/validate/TestHelpers.h"

namespace validate {
namespace {

// A host's GUI thread: reads and moves parameters and shows their texts while
// the audio thread plays, its calls counted in a tally of their own.
class AutomationThread
{
public:
  explicit AutomationThread(PluginInstance& plugin) : plugin(plugin)
  {
    if (plugin.ParameterCount() <= 0)
      return;
    worker = std::thread([this] { Run(); });
    while (!counting.load())
      std::this_thread::yield();  // counts before the first block
  }
  ~AutomationThread() { Stop(); }
  AutomationThread(const AutomationThread&) = delete;
  AutomationThread& operator=(const AutomationThread&) = delete;

  // How many parameter calls it made; any thread.
  long Calls() const { return calls.load(); }

  // Lets it make at least `count` calls, then ends it, so its whole tally is in
  // whatever the caller reads next; the caller's thread.
  void Finish(long count)
  {
    if (!worker.joinable())
      return;
    while (calls.load() < count)
      std::this_thread::yield();
    Stop();
  }

  // Ends the thread; the caller's thread.
  void Stop()
  {
    stop = true;
    if (worker.joinable())
      worker.join();
  }

private:
  void Run()
  {
    BeginCounting(CountingRole::OtherThread);
    counting = true;
    uint32_t state = 12345;  // its own generator: the context's is not shared
    const int params = plugin.ParameterCount();
    while (!stop.load()) {
      state = state * 1664525u + 1013904223u;
      const int index = static_cast<int>((state >> 8) % static_cast<uint32_t>(params));
      plugin.SetParameter(index, static_cast<float>((state >> 16) & 0xFF) / 255.0f);
      (void)plugin.GetParameter(index);
      plugin.Dispatch(effGetParamDisplay, index, 0, display);
      calls.fetch_add(1);
    }
    EndCounting();
  }

  PluginInstance& plugin;
  char display[512] = {};
  std::thread worker;
  std::atomic<bool> counting{false};
  std::atomic<bool> stop{false};
  std::atomic<long> calls{0};
};

struct CountedRun
{
  AllocationTally audio;  // the audio thread's calls
  AllocationTally gui;    // the GUI thread's calls
  int firstBlock = 0;     // 1-based block of the audio thread's first allocation, 0 for none
  int lastBlock = 0;
  const char* firstCall = "";  // the call that made it
  long guiCalls = 0;
};

bool Changed(const AllocationTally& now, const AllocationTally& before)
{
  return now.allocations != before.allocations || now.frees != before.frees;
}

template <typename T>
CountedRun CountBlocks(TestContext& context, PluginInstance& plugin, int block, int blocks)
{
  ChannelBuffers<T> inputs(plugin.Inputs(), block);
  ChannelBuffers<T> outputs(plugin.Outputs(), block);
  CountedRun run;
  ResetTally();
  AutomationThread gui(plugin);
  const int params = plugin.ParameterCount();
  for (int b = 0; b < blocks; ++b) {
    inputs.FillSignal(context.random, block, 0.5);
    outputs.FillNoise(context.random, block);
    MidiMessage events[2];
    int count = 0;
    if (b % 10 == 0)
      events[count++] = RandomNoteOn(context.random, RandomInt(context.random, 0, block - 1));
    if (b % 10 == 5)
      events[count++] = NoteOff(0, events[0].status & 15, 60);
    const AllocationTally before = CurrentTally(CountingRole::AudioThread);
    // Automation: hosts move parameters from the audio thread, before the block.
    BeginCounting(CountingRole::AudioThread);
    if (params > 0 && b % 7 == 3)
      plugin.SetParameter(RandomInt(context.random, 0, params - 1), RandomUnit(context.random));
    EndCounting();
    const AllocationTally afterAutomation = CurrentTally(CountingRole::AudioThread);
    BeginCounting(CountingRole::AudioThread);
    if (count > 0)
      plugin.SendMidi(events, count);
    EndCounting();
    const AllocationTally afterEvents = CurrentTally(CountingRole::AudioThread);
    BeginCounting(CountingRole::AudioThread);
    if constexpr (sizeof(T) == sizeof(float))
      plugin.ProcessReplacing(inputs.Pointers(), outputs.Pointers(), block);
    else
      plugin.ProcessDouble(inputs.Pointers(), outputs.Pointers(), block);
    EndCounting();
    const AllocationTally now = CurrentTally(CountingRole::AudioThread);
    if (!Changed(now, before))
      continue;
    if (run.firstBlock == 0) {
      run.firstBlock = b + 1;
      run.firstCall = Changed(afterAutomation, before)        ? "setParameter"
                      : Changed(afterEvents, afterAutomation) ? "effProcessEvents"
                                                              : "process call";
    }
    run.lastBlock = b + 1;
  }
  gui.Finish(16);
  run.audio = CurrentTally(CountingRole::AudioThread);
  run.gui = CurrentTally(CountingRole::OtherThread);
  run.guiCalls = gui.Calls();
  return run;
}

void Judge(const CountedRun& run, int blocks, const char* path, Verdict* verdict)
{
  if (run.firstBlock)
    verdict->Failf(
        "%s: %ld allocations and %ld frees on the audio thread in %d blocks, the first in block %d (%s),"
        " the last in block %d",
        path, run.audio.allocations, run.audio.frees, blocks, run.firstBlock, run.firstCall, run.lastBlock);
  if (Changed(run.gui, AllocationTally()))
    verdict->Note(
        Format("%s: %ld allocations and %ld frees in %ld parameter and display calls of the GUI thread"
               " while the blocks played",
               path, run.gui.allocations, run.gui.frees, run.guiCalls));
}

}  // namespace

TestResult RunProcessAllocations(TestContext& context)
{
  Verdict verdict("process-allocations");
  std::string error;
  std::unique_ptr<PluginInstance> plugin = context.NewInstance(&error);
  if (!plugin) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  std::string why;
  if (!WatchModuleAllocations(reinterpret_cast<const void*>(plugin->Effect()->dispatcher), &why))
    return verdict.Skip("not measured: " + why);
  const int block = 512;
  const int blocks = 50 * context.level;
  plugin->Configure(44100, block);
  CountedRun run = CountBlocks<float>(context, *plugin, block, blocks);
  Judge(run, blocks, "32-bit", &verdict);
  bool measuredDouble = false;
  if (plugin->CanDouble() && context.level >= 5) {
    std::unique_ptr<PluginInstance> plugin64 = context.NewInstance(&error);
    if (plugin64) {
      plugin64->Configure(44100, block);
      plugin64->Suspend();
      plugin64->Dispatch(effSetProcessPrecision, 0, 1);
      plugin64->Resume();
      run = CountBlocks<double>(context, *plugin64, block, blocks);
      Judge(run, blocks, "64-bit", &verdict);
      measuredDouble = true;
    }
  }
  return verdict.Finish(
      Format("%d blocks%s; %s", blocks, measuredDouble ? " each path" : "", WatchedAllocatorsDescription().c_str()));
}

}  // namespace validate
