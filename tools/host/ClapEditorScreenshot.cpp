// The editor command on a CLAP plugin: its GUI embedded in a top-level frame
// of this build's window system, kept alive by the host's main-thread work
// (timers, file descriptors, callbacks), optionally dragged, then saved as a PNG.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/host/ClapCommands.h"
#include "tools/host/ClapSession.h"
#include "tools/host/EditorFrame.h"
#include "tools/host/PluginSession.h"
#include "tools/host/ScreenshotPng.h"

namespace {

// Limit for either side of the editor, tested before the size is cast to int. An RGBA image at the
// limit takes 8192 x 8192 x 4 bytes, or 256 MiB.
constexpr uint32_t kMaxEditorSide = 8192;
#ifdef _WIN32
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
#else
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
#endif

// The host's idle work: what the plugin registered, and the flush it asked
// for, whose parameter events are kept for the drag report.
struct ClapIdle
{
  hostkit::ClapPlugin& plugin;
  hostkit::ClapOutputEvents edits;
  void operator()()
  {
    plugin.Host().PumpMainThread(0);
    // Parameter edits made in the GUI arrive through this flush, as no audio is being processed.
    // The local list goes away after each pass, so its events are appended to edits, which gathers
    // them over the whole session.
    if (plugin.Host().TakeFlushRequest()) {
      hostkit::ClapInputEvents none;
      hostkit::ClapOutputEvents out;
      plugin.FlushParameters(none, &out);
      for (size_t i = 0; i < out.Count(); ++i)
        edits.List()->try_push(edits.List(), &out.At(i));
    }
  }
};

// Gestures as b<id> / e<id>, values as v<id>=<value>, then every parameter's value.
void PrintDragReport(hostkit::ClapPlugin& plugin, const hostkit::ClapOutputEvents& edits)
{
  std::printf("edits:");
  for (size_t i = 0; i < edits.Count(); ++i) {
    const clap_event_header& h = edits.At(i);
    // Type numbers only have their meaning within their own event space, so events from other
    // spaces are skipped.
    if (h.space_id != CLAP_CORE_EVENT_SPACE_ID)
      continue;
    // Dragging parameter 3 to 0.25 prints b3 v3=0.25 e3.
    if (h.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || h.type == CLAP_EVENT_PARAM_GESTURE_END)
      std::printf(" %c%u", h.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 'b' : 'e',
                  edits.As<clap_event_param_gesture>(i).param_id);
    else if (h.type == CLAP_EVENT_PARAM_VALUE)
      std::printf(" v%u=%g", edits.As<clap_event_param_value>(i).param_id, edits.As<clap_event_param_value>(i).value);
  }
  std::printf("\nparameters:");
  for (uint32_t i = 0; i < plugin.ParameterCount(); ++i) {
    clap_param_info info;
    double value = 0.0;
    // A parameter that cannot be read still prints a 0, so the position in the row matches the
    // parameter's index.
    if (plugin.ParameterInfo(i, &info))
      plugin.ParameterValue(info.id, &value);
    std::printf(" %g", value);
  }
  std::printf("\n");
}

// Expects a GUI that is created but has no parent yet. Destroying it is left to RunClapEditor,
// whichever return is taken here.
int ShootEditor(hostkit::ClapPlugin& plugin, const clap_plugin_gui& gui, const HostOptions& options)
{
  const clap_plugin* p = plugin.Instance();
  uint32_t width = 0, height = 0;
  if (!gui.get_size(p, &width, &height) || width == 0 || height == 0 || width > kMaxEditorSide ||
      height > kMaxEditorSide) {
    ReportError("the editor reports no usable size (gui.get_size)");
    return 1;
  }
  std::unique_ptr<EditorFrame> frame = OpenEditorFrame(int(width), int(height));
  if (!frame)
    return 1;
  clap_window window;
  // Tells the plugin which member of the window union to read, so it has to agree with the branch
  // below.
  window.api = kWindowApi;
#ifdef _WIN32
  window.win32 = frame->ParentHandle();
#else
  // An X11 window is an integer id, here carried in a pointer-sized handle.
  window.x11 = clap_xwnd(reinterpret_cast<uintptr_t>(frame->ParentHandle()));
#endif
  if (!gui.set_parent(p, &window)) {
    ReportError("gui.set_parent answered false");
    return 1;
  }
  if (!gui.show(p))
    ReportWarning("gui.show answered false");
  frame->Fit(int(width), int(height));
  ClapIdle idle{plugin, {}};
  const EditorFrame::Idle pump = [&idle] { idle(); };
  frame->Pump(pump);
  if (options.drag.wanted) {
    frame->Drag(pump, options.drag);
    // A second round lets the editor react to the drag and hands over late edits before the report
    // and the picture.
    frame->Pump(pump);
    PrintDragReport(plugin, idle.edits);
  }
  std::vector<uint8_t> rgba;
  std::string error;
  // Pixels are read while the GUI is still shown; the result is checked after hide, so a failed
  // capture hides it too.
  const bool captured = frame->Capture(int(width), int(height), &rgba);
  gui.hide(p);
  if (!captured) {
    ReportError("cannot read the window's pixels");
    return 1;
  }
  if (!WriteScreenshotPng(options.screenshotPath, int(width), int(height), rgba, &error)) {
    ReportError(error);
    return 1;
  }
  std::printf("wrote %s (%u x %u)\n", options.screenshotPath.c_str(), width, height);
  return 0;
}

}  // namespace

int RunClapEditor(const HostOptions& options)
{
  std::unique_ptr<hostkit::ClapPlugin> plugin = OpenClapSession(options);
  if (!plugin)
    return 1;
  const auto* gui = plugin->Extension<clap_plugin_gui>(CLAP_EXT_GUI);
  // The functions called later without a test are checked here; set_scale is optional and tested
  // where it is used.
  if (!gui || !gui->is_api_supported || !gui->create || !gui->destroy || !gui->get_size || !gui->set_parent ||
      !gui->show || !gui->hide) {
    ReportError("the plugin has no usable gui extension");
    return 1;
  }
  const clap_plugin* p = plugin->Instance();
  if (!gui->is_api_supported(p, kWindowApi, false)) {
    ReportError(std::string("the plugin's editor cannot embed in a ") + kWindowApi + " window");
    return 1;
  }
  if (!gui->create(p, kWindowApi, false)) {
    ReportError("gui.create answered false");
    return 1;
  }
  if (gui->set_scale)
    gui->set_scale(p, 1.0);
  // From create onwards destroy is owed, so the result is held until it has run.
  const int result = ShootEditor(*plugin, *gui, options);
  gui->destroy(p);
  // Reported after destroy, so rules broken during teardown can be included.
  ReportClapViolations(*plugin);
  return result;
}
