// The editor command of the Linux builds: opens the plugin's editor in a
// top-level X window (on the display DISPLAY names), sends effEditIdle as a
// Linux host's GUI thread does, lets it paint for about half a second and
// saves the window's pixels as a PNG.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tools/host/Commands.h"
#include "tools/host/EditorDragReport.h"
#include "tools/host/PluginSession.h"
#include "tools/host/ScreenshotPng.h"

namespace
{

constexpr auto kPumpTime = std::chrono::milliseconds(500);
constexpr auto kIdleEvery = std::chrono::milliseconds(40);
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

Window CreateFrame(Display* display, int width, int height)
{
  Window frame = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height), 0,
                                     BlackPixel(display, DefaultScreen(display)),
                                     BlackPixel(display, DefaultScreen(display)));
  XStoreName(display, frame, "tamblor-host editor");
  XSelectInput(display, frame, StructureNotifyMask);
  XMapWindow(display, frame);
  for (;;)
  {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.window == frame)
      return frame;
  }
}

void PumpEditor(hostkit::Plugin& plugin, Display* display)
{
  const auto start = std::chrono::steady_clock::now();
  auto lastIdle = start - kIdleEvery;
  while (std::chrono::steady_clock::now() - start < kPumpTime)
  {
    while (XPending(display) > 0)
    {
      XEvent event;
      XNextEvent(display, &event);
    }
    if (std::chrono::steady_clock::now() - lastIdle >= kIdleEvery)
    {
      plugin.Dispatch(effEditIdle);
      lastIdle = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Real input through the server (XTest), as a user's mouse gives it: press at
// (x, y) of the frame, move up dy pixels in two steps, release; the editor
// sees each step at the next idle call.
bool DragPointer(hostkit::Plugin& plugin, Display* display, Window frame, const PointerDrag& drag)
{
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor))
    return false;
  auto moveTo = [&](int x, int y) {
    int rootX = 0, rootY = 0;
    Window ignored;
    XTranslateCoordinates(display, frame, DefaultRootWindow(display), x, y, &rootX, &rootY, &ignored);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
  };
  auto step = [&] {
    XSync(display, False);
    plugin.Dispatch(effEditIdle);
  };
  moveTo(drag.x, drag.y);
  step();
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  step();
  moveTo(drag.x, drag.y - drag.dy / 2);
  step();
  moveTo(drag.x, drag.y - drag.dy);
  step();
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  step();
  return true;
}

// The frame's pixels as RGBA rows, the editor's child window included (the
// server gives what is on the screen there).
bool CaptureFrame(Display* display, Window frame, int width, int height, std::vector<uint8_t>* rgba)
{
  XImage* image = XGetImage(display, frame, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
  if (!image)
    return false;
  rgba->resize(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      const unsigned long pixel = XGetPixel(image, x, y);
      uint8_t* out = rgba->data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
      out[0] = uint8_t((pixel & image->red_mask) >> 16);
      out[1] = uint8_t((pixel & image->green_mask) >> 8);
      out[2] = uint8_t(pixel & image->blue_mask);
      out[3] = 255;
    }
  XDestroyImage(image);
  return true;
}

}  // namespace

int RunEditor(const HostOptions& options)
{
  std::unique_ptr<hostkit::Plugin> plugin = OpenPluginSession(options);
  if (!plugin)
    return 1;
  if (!(plugin->Effect()->flags & effFlagsHasEditor))
  {
    ReportError("the plugin announces no editor");
    return 1;
  }
  int width = 0, height = 0;
  const bool sizeKnown = EditorSize(*plugin, &width, &height);
  Display* display = XOpenDisplay(nullptr);
  if (!display)
  {
    ReportError("cannot open the X display (DISPLAY is \"" + std::string(XDisplayName(nullptr)) + "\")");
    return 1;
  }
  Window frame = CreateFrame(display, sizeKnown ? width : 400, sizeKnown ? height : 300);
  int result = 1;
  if (plugin->Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(frame))) == 0)
    ReportWarning("effEditOpen answered 0");
  // Some editors know their size only once open.
  if (EditorSize(*plugin, &width, &height))
  {
    XResizeWindow(display, frame, unsigned(width), unsigned(height));
    PumpEditor(*plugin, display);
    if (options.drag.wanted)
    {
      if (!DragPointer(*plugin, display, frame, options.drag))
        ReportWarning("the X server has no XTest: no drag");
      PumpEditor(*plugin, display);
      PrintEditorDragReport(*plugin);
    }
    std::vector<uint8_t> rgba;
    std::string error;
    if (!CaptureFrame(display, frame, width, height, &rgba))
      ReportError("cannot read the window's pixels");
    else if (!WriteScreenshotPng(options.screenshotPath, width, height, rgba, &error))
      ReportError(error);
    else
    {
      std::printf("wrote %s (%d x %d)\n", options.screenshotPath.c_str(), width, height);
      result = 0;
    }
  }
  else
    ReportError("the editor reports no usable size (effEditGetRect)");
  plugin->Dispatch(effEditClose);
  XDestroyWindow(display, frame);
  XCloseDisplay(display);
  return result;
}
