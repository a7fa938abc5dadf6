// The editor command: opens the plugin's editor in a top-level window of this
// build's window system, lets it paint for about half a second (optionally
// drags a control) and saves the window's pixels as a PNG.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/host/Commands.h"
#include "tools/host/EditorDragReport.h"
#include "tools/host/EditorFrame.h"
#include "tools/host/PluginSession.h"
#include "tools/host/ScreenshotPng.h"

namespace {

constexpr int kMaxEditorSide = 8192;

bool EditorSize(hostkit::Plugin& plugin, int* width, int* height)
{
  ERect* rect = nullptr;
  plugin.Dispatch(effEditGetRect, 0, 0, &rect);
  if (!rect)
    return false;
  *width = rect->right - rect->left;
  *height = rect->bottom - rect->top;
  return *width > 0 && *height > 0 && *width <= kMaxEditorSide && *height <= kMaxEditorSide;
}

// Paints, drags if asked, and writes the screenshot of the open editor.
int ShootOpenEditor(hostkit::Plugin& plugin, EditorFrame& frame, const HostOptions& options)
{
  // Some editors know their size only once open.
  int width = 0, height = 0;
  if (!EditorSize(plugin, &width, &height)) {
    ReportError("the editor reports no usable size (effEditGetRect)");
    return 1;
  }
  frame.Fit(width, height);
  const EditorFrame::Idle idle = [&plugin] { plugin.Dispatch(effEditIdle); };
  frame.Pump(idle);
  if (options.drag.wanted) {
    frame.Drag(idle, options.drag);
    frame.Pump(idle);
    PrintEditorDragReport(plugin);
  }
  std::vector<uint8_t> rgba;
  std::string error;
  if (!frame.Capture(width, height, &rgba)) {
    ReportError("cannot read the window's pixels");
    return 1;
  }
  if (!WriteScreenshotPng(options.screenshotPath, width, height, rgba, &error)) {
    ReportError(error);
    return 1;
  }
  std::printf("wrote %s (%d x %d)\n", options.screenshotPath.c_str(), width, height);
  return 0;
}

}  // namespace

int RunEditor(const HostOptions& options)
{
  std::unique_ptr<hostkit::Plugin> plugin = OpenPluginSession(options);
  if (!plugin)
    return 1;
  if (!(plugin->Effect()->flags & effFlagsHasEditor)) {
    ReportError("the plugin announces no editor");
    return 1;
  }
  int width = 0, height = 0;
  const bool sizeKnown = EditorSize(*plugin, &width, &height);
  std::unique_ptr<EditorFrame> frame = OpenEditorFrame(sizeKnown ? width : 400, sizeKnown ? height : 300);
  if (!frame)
    return 1;
  if (plugin->Dispatch(effEditOpen, 0, 0, frame->ParentHandle()) == 0)
    ReportWarning("effEditOpen answered 0");
  const int result = ShootOpenEditor(*plugin, *frame, options);
  plugin->Dispatch(effEditClose);
  return result;
}
