// editor: what hosts do with an editor, in a top-level parent window (Windows,
// or X11 on Linux; skipped without a display): open, idle it at a host's rate,
// close, and again; before any setup, many times, and while audio runs.
#include <atomic>
#include <thread>

#include "tools/validate/EditorParentWindow.h"
#include "tools/validate/SignalProbe.h"
#include "tools/validate/TestHelpers.h"

namespace validate {
namespace {

constexpr int kMaxEditorSide = 8192;
// Hosts send effEditIdle some 30 times a second.
constexpr int kIdleIntervalMilliseconds = 33;

std::string CheckRect(PluginInstance& plugin)
{
  ERect* rect = nullptr;
  plugin.Dispatch(effEditGetRect, 0, 0, &rect);
  if (!rect)
    return "effEditGetRect gives no rectangle";
  int width = rect->right - rect->left;
  int height = rect->bottom - rect->top;
  if (width <= 0 || height <= 0 || width > kMaxEditorSide || height > kMaxEditorSide)
    return Format("effEditGetRect gives %d x %d", width, height);
  return "";
}

// Opens, idles for about `openMilliseconds`, closes; the parent must have no
// children afterwards.
std::string OpenIdleClose(PluginInstance& plugin, EditorParentWindow& parent, int openMilliseconds)
{
  if (plugin.Dispatch(effEditOpen, 0, 0, parent.Handle()) == 0)
    return "effEditOpen answers 0";
  parent.Pump(10);
  std::string problem = CheckRect(plugin);
  for (int waited = 0; waited < openMilliseconds; waited += kIdleIntervalMilliseconds) {
    plugin.Dispatch(effEditIdle);
    parent.Pump(kIdleIntervalMilliseconds);
  }
  plugin.Dispatch(effEditIdle);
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
  if (!plugin->HasEditor())
    return verdict.Skip("the plugin has no editor");
  if (!EditorParentWindow::Supported())
    return verdict.Skip("this build opens no editor windows");
  EditorParentWindow parent;
  if (!parent.Create(&error))
    return verdict.Skip("no parent window: " + error);

  // Before any sample rate or block size: the instance is only open.
  std::string problem = OpenIdleClose(*plugin, parent, 100);
  if (!problem.empty())
    verdict.Fail("before setup: " + problem);

  plugin->Configure(44100, 512);
  const int cycles = 5 * context.level;
  for (int i = 0; i < cycles && !verdict.Failed(); ++i) {
    problem = OpenIdleClose(*plugin, parent, RandomInt(context.random, 0, 150));
    if (!problem.empty())
      verdict.Fail(Format("open/idle/close cycle %d: ", i + 1) + problem);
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
      if (!fault.empty())
        audioProblem = fault;
    }
  });
  for (int i = 0; i < 3 + context.level / 2; ++i) {
    problem = OpenIdleClose(*plugin, parent, 100);
    if (!problem.empty()) {
      verdict.Fail("while processing: " + problem);
      break;
    }
  }
  stop = true;
  audio.join();
  if (!audioProblem.empty())
    verdict.Fail("audio while the editor opened: " + audioProblem);
  return verdict.Finish(Format("before setup, %d open/idle/close cycles, while processing", cycles));
}

}  // namespace validate
