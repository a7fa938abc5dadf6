// clap-main-thread-while-processing: the calls CLAP lets the main thread make
// while the audio thread plays (parameter values and texts, state saves)
// made at the same time as process, with parameter values arriving in the
// blocks: nothing breaks a host rule, and each state saved on the way loads.
#include <atomic>
#include <thread>

#include "tools/validate/ClapParameterChoices.h"
#include "tools/validate/ClapSuite.h"
#include "tools/validate/TestIsolation.h"

namespace validate {

TestResult RunClapMainThreadWhileProcessing(ClapTestContext& context)
{
  Verdict verdict("clap-main-thread-while-processing");
  std::string error;
  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  hostkit::ClapPlugin& plugin = bench->Plugin();
  const std::vector<clap_param_info> infos = ParameterInfos(plugin);
  if (!bench->Activate(48000, 1, 256) || !bench->Start()) {
    verdict.Fail("activate or start_processing answered false");
    return verdict.Finish("");
  }
  const int blocks = 200 * context.level;
  // Parameter values for the blocks, built before the player starts.
  std::vector<hostkit::ClapInputEvents> lists(static_cast<size_t>(blocks));
  for (int b = 0; b < blocks && !infos.empty(); ++b) {
    const clap_param_info& info = infos[(*context.random)() % infos.size()];
    if (info.flags & CLAP_PARAM_IS_READONLY)
      continue;
    const double value = RandomParameterValue(*context.random, info, 100);
    const clap_event_param_value event =
        hostkit::ClapParamValue((*context.random)() % 256, info.id, value, info.cookie);
    lists[size_t(b)].Add(event.header);
  }
  std::atomic<bool> playing{true};
  std::atomic<int> errors{0};
  // The host's player: its process calls run on the bench's audio thread.
  std::thread player([&] {
    for (int b = 0; b < blocks; ++b)
      if (bench->Process(1 + uint32_t(b * 37) % 256, lists[size_t(b)]) == CLAP_PROCESS_ERROR)
        ++errors;
    playing = false;
  });
  const bool hasState = plugin.Extension<clap_plugin_state>(CLAP_EXT_STATE) != nullptr;
  int calls = 0, saves = 0;
  std::vector<std::string> states;
  while (playing.load()) {
    for (const clap_param_info& info : infos) {
      double value = 0.0;
      if (plugin.ParameterValue(info.id, &value))
        plugin.ParameterText(info.id, value);
      ++calls;
    }
    if (hasState && states.size() < 8) {
      std::string bytes;
      if (plugin.SaveState(&bytes, &error))
        states.push_back(bytes);
      ++saves;
    }
  }
  player.join();
  bench->Stop();
  bench->Deactivate();
  if (errors.load() > 0)
    verdict.Failf("process answered ERROR %d times", errors.load());
  for (size_t i = 0; i < states.size(); ++i) {
    std::unique_ptr<ClapBench> target = context.NewBench(&error);
    if (target && !target->Plugin().LoadState(states[i], &error))
      verdict.Failf("state %zu of %zu, saved while processing, does not load: %s", i + 1, states.size(), error.c_str());
  }
  CheckBenchFaults(*bench, verdict);
  return verdict.Finish(Format("%d blocks against %d value reads and %d saves", blocks, calls, saves));
}

}  // namespace validate
