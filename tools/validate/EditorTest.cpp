// editor: open before any setup, open twice without close, open/close many
// times, open while audio runs, in a top-level parent window (Windows, or X11
// on Linux; skipped without a display).
#include <atomic>
#include <thread>

#include "tools/validate/EditorParentWindow.h"
#include "tools/validate/SignalProbe.h"
#include "tools/validate/TestHelpers.h"

namespace validate {
namespace {

constexpr int kMaxEditorSide = 8192;

std::string CheckRect(PluginInstance& plugin)
{
  ERect* rect = nullptr;
  plugin.Dispatch(effEditGetRect, 0, 0, &rect);
  if (!rect) return "effEditGetRect gives no rectangle";
  int width = rect->right - rect->left;
  int height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0 || width > kMaxEditorSide || height > kMaxEditorSide)
    return Format("effEditGetRect gives %d x %d", width, height);
  return "";
}

// Opens, pumps, closes; the parent must have no children afterwards.
std::string OpenAndClose(PluginInstance& plugin, EditorParentWindow& parent, int pumpMilliseconds, bool twice)
{
  if (plugin.Dispatch(effEditOpen, 0, 0, parent.Handle()) == 0) return "effEditOpen answers 0";
  parent.Pump(pumpMilliseconds);
  std::string problem = CheckRect(plugin);
  if (twice) {
    plugin.Dispatch(effEditOpen, 0, 0, parent.Handle());
    parent.Pump(pumpMilliseconds);
  }
  plugin.Dispatch(effEditClose);
  parent.Pump(10);
  if (problem.empty() && parent.ChildCount() != 0)
    problem = Format("%d windows left in the parent after effEditClose", parent.ChildCount());
  return problem;
}

}  // namespace

TestResult RunEditor(TestContext& context)
{
  Verdict verdict("editor");
  std::string error;
  std::unique_ptr<PluginInstance> plugin = context.NewInstance(&error);
  if (!plugin) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  if (!plugin->HasEditor()) return verdict.Skip("the plugin has no editor");
  if (!EditorParentWindow::Supported()) return verdict.Skip("this build opens no editor windows");
  EditorParentWindow parent;
  if (!parent.Create(&error)) return verdict.Skip("no parent window: " + error);

  // Before any sample rate or block size: the instance is only open.
  std::string problem = OpenAndClose(*plugin, parent, 100, false);
  if (!problem.empty()) verdict.Fail("before setup: " + problem);

  plugin->Configure(44100, 512);
  problem = OpenAndClose(*plugin, parent, 60, true);
  if (!problem.empty()) verdict.Fail("opened twice: " + problem);

  const int cycles = 5 * context.level;
  for (int i = 0; i < cycles && !verdict.Failed(); ++i) {
    problem = OpenAndClose(*plugin, parent, RandomInt(context.random, 0, 40), false);
    if (!problem.empty()) verdict.Fail(Format("open/close cycle %d: ", i + 1) + problem);
  }

  // Audio on its own thread while the editor opens and closes here.
  std::atomic<bool> stop{false};
  std::string audioProblem;
  SignalProbe<float> probe(plugin.get(), nullptr, 512, context.random());
  std::mt19937 audioRandom(context.random());
  std::thread audio([&] {
    for (int b = 0; !stop.load() && audioProblem.empty(); ++b) {
      MidiMessage note = RandomNoteOn(audioRandom, 0);
      std::string fault = probe.RunBlock(&note, b % 16 == 0 ? 1 : 0, 512);
      if (!fault.empty()) audioProblem = fault;
    }
  });
  for (int i = 0; i < 3 + context.level / 2; ++i) {
    problem = OpenAndClose(*plugin, parent, 80, false);
    if (!problem.empty()) {
      verdict.Fail("while processing: " + problem);
      break;
    }
  }
  stop = true;
  audio.join();
  if (!audioProblem.empty()) verdict.Fail("audio while the editor opened: " + audioProblem);
  return verdict.Finish(Format("before setup, twice, %d cycles, while processing", cycles));
}

}  // namespace validate
