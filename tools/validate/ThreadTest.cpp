// parameter-threads: parameter changes on one thread, audio on another and
// the editor open on a third, for hundreds of blocks; then two threads (a
// host's automation and its GUI) calling setParameter at once, each on
// parameters of its own, every value read back as a single thread reads it.
#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>

#include "tools/validate/EditorParentWindow.h"
#include "tools/validate/SignalProbe.h"
#include "tools/validate/TestHelpers.h"

namespace validate {
namespace {

void ChangeParameters(PluginInstance* plugin, uint32_t seed, const std::atomic<bool>* stop, std::atomic<long>* changes)
{
  std::mt19937 random(seed);
  const int params = plugin->ParameterCount();
  long count = 0;
  while (!stop->load()) {
    int index = RandomInt(random, 0, params - 1);
    plugin->SetParameter(index, RandomUnit(random));
    plugin->GetParameter(RandomInt(random, 0, params - 1));
    if (++count % 64 == 0)
      std::this_thread::yield();
  }
  changes->store(count);
}

// Opens the editor on this thread and keeps it busy until told to stop.
// Without a parent window (no display) the editor part is only noted.
void KeepEditorOpen(PluginInstance* plugin, const std::atomic<bool>* stop, std::string* problem, std::string* note)
{
  EditorParentWindow parent;
  std::string why;
  if (!parent.Create(&why)) {
    *note = "editor part skipped: " + why;
    return;
  }
  if (plugin->Dispatch(effEditOpen, 0, 0, parent.Handle()) == 0) {
    *problem = "effEditOpen answers 0";
    return;
  }
  while (!stop->load()) {
    parent.Pump(10);
    plugin->Dispatch(effEditIdle);
  }
  plugin->Dispatch(effEditClose);
  parent.Pump(20);
}

// Values the two setters send, and what getParameter answers after each
// when one thread alone sets it.
constexpr int kRaceValues = 8;

struct RaceReference
{
  std::vector<int> owned[2];                // the parameters each thread sets
  std::vector<std::vector<float>> answers;  // per parameter, per value
};

float RaceValue(int k)
{
  return static_cast<float>(k) / (kRaceValues - 1);
}

bool SameAnswer(float a, float b)
{
  return std::fabs(a - b) <= kValueTolerance || (std::isnan(a) && std::isnan(b));
}

// Only parameters that no other parameter moves can be owned by one thread.
RaceReference MeasureReference(PluginInstance& plugin, std::mt19937& random)
{
  RaceReference reference;
  const std::vector<int> settable = SettableParameters(plugin);
  reference.answers.assign(static_cast<size_t>(plugin.ParameterCount()), std::vector<float>(kRaceValues, 0.0f));
  for (int index : settable)
    for (int k = 0; k < kRaceValues; ++k) {
      plugin.SetParameter(index, RaceValue(k));
      reference.answers[index][k] = plugin.GetParameter(index);
    }
  // A parameter that moves others (a mode or preset switch), and the ones it
  // moves, cannot be owned: their values depend on the other thread's calls.
  std::vector<bool> independent(reference.answers.size(), true);
  std::vector<float> before(reference.answers.size(), 0.0f);
  for (int index : settable)
    before[index] = plugin.GetParameter(index);
  for (int moved : settable)
    for (int k : {0, kRaceValues - 1, RandomInt(random, 1, kRaceValues - 2)}) {
      plugin.SetParameter(moved, RaceValue(k));
      before[moved] = plugin.GetParameter(moved);
      for (int other : settable) {
        const float now = plugin.GetParameter(other);
        if (other == moved || SameAnswer(now, before[other]))
          continue;
        independent[moved] = independent[other] = false;
        before[other] = now;
      }
    }
  int next = 0;
  for (int index : settable)
    if (independent[index])
      reference.owned[next++ % 2].push_back(index);
  return reference;
}

struct RaceFinding
{
  long calls = 0;
  long mismatches = 0;
  std::string first;
};

// One of the two setters: waits for the other, then sets and reads back its
// own parameters until told to stop.
void SetOwnParameters(PluginInstance* plugin, const RaceReference* reference, int which, uint32_t seed,
                      std::atomic<int>* ready, const std::atomic<bool>* stop, RaceFinding* finding)
{
  std::mt19937 random(seed);
  const std::vector<int>& owned = reference->owned[which];
  ready->fetch_add(1);
  while (ready->load() < 2)
    std::this_thread::yield();
  while (!stop->load()) {
    const int index = owned[RandomInt(random, 0, static_cast<int>(owned.size()) - 1)];
    const int k = RandomInt(random, 0, kRaceValues - 1);
    plugin->SetParameter(index, RaceValue(k));
    const float answer = plugin->GetParameter(index);
    ++finding->calls;
    if (SameAnswer(answer, reference->answers[index][k]))
      continue;
    if (finding->mismatches++ == 0)
      finding->first = Format("param %d set to %g reads back %g (%g when one thread sets it)", index, RaceValue(k),
                              answer, reference->answers[index][k]);
  }
}

// The two-setter phase; adds its findings to the verdict and answers a remark.
std::string RunTwoSetters(PluginInstance& plugin, TestContext& context, int block, Verdict* verdict)
{
  RaceReference reference = MeasureReference(plugin, context.random);
  if (reference.owned[1].empty())
    return "two setters skipped: fewer than two independent parameters";
  std::atomic<int> ready{0};
  std::atomic<bool> stop{false};
  RaceFinding findings[2];
  std::thread setters[2];
  for (int which = 0; which < 2; ++which)
    setters[which] = std::thread(SetOwnParameters, &plugin, &reference, which, static_cast<uint32_t>(context.random()),
                                 &ready, &stop, &findings[which]);
  // Long enough for thousands of overlapping calls, bounded for slow plugins.
  const long wanted = 2000L * context.level;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2 + context.level);
  while ((findings[0].calls < wanted || findings[1].calls < wanted) && std::chrono::steady_clock::now() < until)
    std::this_thread::yield();
  stop = true;
  for (std::thread& setter : setters)
    setter.join();
  for (const RaceFinding& finding : findings)
    if (finding.mismatches > 0)
      verdict->Failf("two threads calling setParameter at once: %s; %ld of %ld read-backs wrong", finding.first.c_str(),
                     finding.mismatches, finding.calls);
  // The audio after the race must be clean too.
  SignalProbe<float> probe(&plugin, nullptr, block, context.random());
  for (int b = 0; b < 16; ++b) {
    MidiMessage note = RandomNoteOn(context.random, 0);
    std::string problem = probe.RunBlock(&note, b % 8 == 0 ? 1 : 0, block);
    if (!problem.empty()) {
      verdict->Fail("after two threads set parameters at once: " + problem);
      break;
    }
  }
  return Format("two setters made %ld and %ld calls", findings[0].calls, findings[1].calls);
}

}  // namespace

TestResult RunParameterThreads(TestContext& context)
{
  Verdict verdict("parameter-threads");
  std::string error;
  std::unique_ptr<PluginInstance> plugin = context.NewInstance(&error);
  if (!plugin) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  if (plugin->ParameterCount() == 0)
    return verdict.Skip("the plugin has no parameters");
  if (plugin->Outputs() == 0)
    return verdict.Skip("the plugin has no outputs");
  const int block = 256;
  plugin->Configure(48000, block);
  const bool withEditor = plugin->HasEditor() && EditorParentWindow::Supported();

  std::atomic<bool> stop{false};
  std::atomic<long> changes{0};
  std::string editorProblem;
  std::string editorNote;
  std::string audioProblem;
  const int blocks = 100 * context.level;
  SignalProbe<float> probe(plugin.get(), nullptr, block, context.random());
  std::mt19937 audioRandom(context.random());

  std::thread parameters(ChangeParameters, plugin.get(), static_cast<uint32_t>(context.random()), &stop, &changes);
  std::thread editor;
  if (withEditor)
    editor = std::thread(KeepEditorOpen, plugin.get(), &stop, &editorProblem, &editorNote);
  std::thread audio([&] {
    for (int b = 0; b < blocks && audioProblem.empty(); ++b) {
      MidiMessage note = RandomNoteOn(audioRandom, RandomInt(audioRandom, 0, block - 1));
      std::string problem = probe.RunBlock(&note, b % 20 == 0 ? 1 : 0, block);
      if (!problem.empty())
        audioProblem = Format("block %d: ", b + 1) + problem;
    }
  });
  audio.join();
  stop = true;
  parameters.join();
  if (editor.joinable())
    editor.join();

  if (!audioProblem.empty())
    verdict.Fail(audioProblem);
  if (!editorProblem.empty())
    verdict.Fail(editorProblem);
  std::string detail = Format("%d blocks against %ld parameter changes", blocks, changes.load());
  if (withEditor)
    detail += editorNote.empty() ? ", editor open" : "; " + editorNote;
  else if (plugin->HasEditor())
    detail += "; editor part skipped in this build";
  detail += "; " + RunTwoSetters(*plugin, context, block, &verdict);
  return verdict.Finish(detail);
}

}  // namespace validate
