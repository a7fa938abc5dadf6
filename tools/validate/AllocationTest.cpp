// process-allocations: no heap allocation (or release) inside process calls,
// MIDI delivery, or the parameter calls a second host thread makes while the
// blocks play, from the very first block on.
#include <atomic>
#include <cstdint>
#include <thread>

#include "tools/validate/AllocationCounter.h"
#include "tools/validate/SignalProbe.h"
#include "tools/validate/TestHelpers.h"

namespace validate {
namespace {

// A host's automation or editor thread: reads and moves parameters while the
// audio thread plays, its calls counted like the audio thread's.
class AutomationThread
{
public:
  explicit AutomationThread(PluginInstance& plugin) : plugin(plugin)
  {
    if (plugin.ParameterCount() <= 0) return;
    worker = std::thread([this] { Run(); });
    while (!counting.load()) std::this_thread::yield();  // counts before the first block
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
    if (!worker.joinable()) return;
    while (calls.load() < count) std::this_thread::yield();
    Stop();
  }

  // Ends the thread; the caller's thread.
  void Stop()
  {
    stop = true;
    if (worker.joinable()) worker.join();
  }

private:
  void Run()
  {
    BeginCounting();
    counting = true;
    uint32_t state = 12345;  // its own generator: the context's is not shared
    const int params = plugin.ParameterCount();
    while (!stop.load()) {
      state = state * 1664525u + 1013904223u;
      const int index = static_cast<int>((state >> 8) % static_cast<uint32_t>(params));
      plugin.SetParameter(index, static_cast<float>((state >> 16) & 0xFF) / 255.0f);
      (void)plugin.GetParameter(index);
      calls.fetch_add(1);
    }
    EndCounting();
  }

  PluginInstance& plugin;
  std::thread worker;
  std::atomic<bool> counting{false};
  std::atomic<bool> stop{false};
  std::atomic<long> calls{0};
};

struct CountedRun
{
  AllocationTally tally;
  int firstBlock = 0;  // 1-based block of the first allocation, 0 for none
  int lastBlock = 0;
  bool inEvents = false;  // the first one came from effProcessEvents
  bool outsideBlocks = false;  // the second thread's calls allocated between the blocks
  long automationCalls = 0;  // parameter calls of the second thread meanwhile
};



template <typename T>
CountedRun CountBlocks(TestContext& context, PluginInstance& plugin, int block, int blocks)
{
  ChannelBuffers<T> inputs(plugin.Inputs(), block);
  ChannelBuffers<T> outputs(plugin.Outputs(), block);
  CountedRun run;
  ResetTally();
  AutomationThread automation(plugin);
  const int params = plugin.ParameterCount();
  for (int b = 0; b < blocks; ++b) {
    inputs.FillSignal(context.random, block, 0.5);
    outputs.FillNoise(context.random, block);
    // Parameter changes are the host's doing between blocks: not counted.
    if (params > 0 && b % 7 == 3) plugin.SetParameter(RandomInt(context.random, 0, params - 1), RandomUnit(context.random));
    MidiMessage events[2];
    int count = 0;
    if (b % 10 == 0) events[count++] = RandomNoteOn(context.random, RandomInt(context.random, 0, block - 1));
    if (b % 10 == 5) events[count++] = NoteOff(0, events[0].status & 15, 60);
    AllocationTally before = CurrentTally();
    BeginCounting();
    if (count > 0) plugin.SendMidi(events, count);
    EndCounting();
    AllocationTally afterEvents = CurrentTally();
    BeginCounting();
    if constexpr (sizeof(T) == sizeof(float))
      plugin.ProcessReplacing(inputs.Pointers(), outputs.Pointers(), block);
    else
      plugin.ProcessDouble(inputs.Pointers(), outputs.Pointers(), block);
    EndCounting();
    AllocationTally now = CurrentTally();
    if (now.allocations == before.allocations && now.frees == before.frees) continue;
    if (run.firstBlock == 0) {
      run.firstBlock = b + 1;
      run.inEvents = afterEvents.allocations != before.allocations || afterEvents.frees != before.frees;
    }
    run.lastBlock = b + 1;
  }
  // The second thread's calls may all fall between the blocks' windows: its
  // own tally counts too, whenever it ran.
  automation.Finish(16);
  run.tally = CurrentTally();
  run.automationCalls = automation.Calls();
  run.outsideBlocks = run.firstBlock == 0 && (run.tally.allocations != 0 || run.tally.frees != 0);
  return run;
}

std::string Describe(const CountedRun& run, int blocks, const char* path)
{
  if (run.outsideBlocks)
    return Format("%s: %ld allocations and %ld frees in the parameter calls of a second thread (%ld calls)"
                  " while %d blocks played", path, run.tally.allocations, run.tally.frees, run.automationCalls, blocks);
  return Format("%s: %ld allocations and %ld frees in %d blocks, the first in block %d (%s), the last in block %d"
                " (%ld parameter calls from a second thread meanwhile, counted too)",
                path, run.tally.allocations, run.tally.frees, blocks, run.firstBlock,
                run.inEvents ? "effProcessEvents" : "process call or parameter call", run.lastBlock,
                run.automationCalls);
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
  if (run.firstBlock || run.outsideBlocks) verdict.Fail(Describe(run, blocks, "32-bit"));
  bool measuredDouble = false;
  if (plugin->CanDouble() && context.level >= 5) {
    std::unique_ptr<PluginInstance> plugin64 = context.NewInstance(&error);
    if (plugin64) {
      plugin64->Configure(44100, block);
      plugin64->Suspend();
      plugin64->Dispatch(effSetProcessPrecision, 0, 1);
      plugin64->Resume();
      run = CountBlocks<double>(context, *plugin64, block, blocks);
      if (run.firstBlock || run.outsideBlocks) verdict.Fail(Describe(run, blocks, "64-bit"));
      measuredDouble = true;
    }
  }
  return verdict.Finish(Format("%d blocks%s; %s", blocks, measuredDouble ? " each path" : "",
                               WatchedAllocatorsDescription().c_str()));
}

}  // namespace validate
