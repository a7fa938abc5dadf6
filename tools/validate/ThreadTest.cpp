// parameter-threads: parameter changes on one thread, audio on another and,
// in Windows builds, the editor open on a third, for hundreds of blocks.
#include <atomic>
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
    if (++count % 64 == 0) std::this_thread::yield();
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
  if (plugin->ParameterCount() == 0) return verdict.Skip("the plugin has no parameters");
  if (plugin->Outputs() == 0) return verdict.Skip("the plugin has no outputs");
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
  if (withEditor) editor = std::thread(KeepEditorOpen, plugin.get(), &stop, &editorProblem, &editorNote);
  std::thread audio([&] {
    for (int b = 0; b < blocks && audioProblem.empty(); ++b) {
      MidiMessage note = RandomNoteOn(audioRandom, RandomInt(audioRandom, 0, block - 1));
      std::string problem = probe.RunBlock(&note, b % 20 == 0 ? 1 : 0, block);
      if (!problem.empty()) audioProblem = Format("block %d: ", b + 1) + problem;
    }
  });
  audio.join();
  stop = true;
  parameters.join();
  if (editor.joinable()) editor.join();

  if (!audioProblem.empty()) verdict.Fail(audioProblem);
  if (!editorProblem.empty()) verdict.Fail(editorProblem);
  std::string detail = Format("%d blocks against %ld parameter changes", blocks, changes.load());
  if (withEditor) detail += editorNote.empty() ? ", editor open" : "; " + editorNote;
  else if (plugin->HasEditor()) detail += "; editor part skipped natively";
  return verdict.Finish(detail);
}

}  // namespace validate
