// The editor frame of the Linux builds: a top-level X window (on the display
// DISPLAY names) that runs the host's idle work as a Linux host's GUI thread does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tools/host/EditorFrame.h"
#include "tools/host/PluginSession.h"

namespace {

constexpr auto kPumpTime = std::chrono::milliseconds(500);
// The first idle call comes at once here, so a 500 ms pump has room for about 13.
constexpr auto kIdleEvery = std::chrono::milliseconds(40);

Window CreateFrame(Display* display, int width, int height)
{
  Window frame =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height), 0,
                          BlackPixel(display, DefaultScreen(display)), BlackPixel(display, DefaultScreen(display)));
  XStoreName(display, frame, "tamblor-host editor");
  // This must come before the map request; otherwise the MapNotify that the loop waits for could
  // be missed and the loop would not end.
  XSelectInput(display, frame, StructureNotifyMask);
  XMapWindow(display, frame);
  // XNextEvent sends the buffered requests and blocks. Waiting for the frame to be mapped matters
  // because XGetImage fails on a window that is not viewable. Other events arriving meanwhile are
  // dropped.
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.window == frame)
      return frame;
  }
}

// Owns both the connection and the window made on it, and closes them in the destructor.
class X11EditorFrame final : public EditorFrame
{
public:
  X11EditorFrame(Display* display, int width, int height)
      : display_(display), frame_(CreateFrame(display, width, height))
  {}

  ~X11EditorFrame() override
  {
    // The window needs the open connection for its destruction, so the display is closed last.
    XDestroyWindow(display_, frame_);
    XCloseDisplay(display_);
  }

  // An X window is an integer id, not an address; the pointer only carries the number to the
  // editor.
  void* ParentHandle() override { return reinterpret_cast<void*>(uintptr_t(frame_)); }

  // The request is only queued here. Pump sends it, as XPending flushes the output buffer when no
  // events are waiting.
  void Fit(int width, int height) override { XResizeWindow(display_, frame_, unsigned(width), unsigned(height)); }

  void Pump(const Idle& idle) override
  {
    const auto start = std::chrono::steady_clock::now();
    // Dating the last idle call one interval back makes the first pass of the loop call idle
    // immediately.
    auto lastIdle = start - kIdleEvery;
    while (std::chrono::steady_clock::now() - start < kPumpTime) {
      // Events of the frame are read and thrown away to keep the queue empty; the editor gets its
      // turn through idle.
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
      }
      if (std::chrono::steady_clock::now() - lastIdle >= kIdleEvery) {
        idle();
        lastIdle = std::chrono::steady_clock::now();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Through the server (XTest); the editor sees each step at the next idle call.
  void Drag(const Idle& idle, const PointerDrag& drag) override
  {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
      ReportWarning("the X server has no XTest: no drag");
      return;
    }
    auto moveTo = [&](int x, int y) {
      int rootX = 0, rootY = 0;
      Window ignored;
      // XTest moves the pointer in root window coordinates, so the frame's position has to be
      // added at each move.
      XTranslateCoordinates(display_, frame_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &ignored);
      XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    };
    auto step = [&] {
      // XSync waits until the server has processed the fake input, so the idle call that follows
      // comes after it. False keeps events already queued.
      XSync(display_, False);
      idle();
    };
    moveTo(drag.x, drag.y);
    step();
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    step();
    moveTo(drag.x, drag.y - drag.dy / 2);
    step();
    moveTo(drag.x, drag.y - drag.dy);
    step();
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    step();
  }

  // The server gives what is on the screen there, the editor's child included.
  bool Capture(int width, int height, std::vector<uint8_t>* rgba) override
  {
    XImage* image = XGetImage(display_, frame_, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
      return false;
    rgba->resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        // Four bytes a pixel, rows without gaps: with width 400 the pixel x = 3, y = 2 starts at
        // (2 * 400 + 3) * 4 = 3212.
        uint8_t* out = rgba->data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
        // With masks 0xFF0000, 0xFF00 and 0xFF a pixel 0x336699 gives the bytes 33 66 99.
        out[0] = uint8_t((pixel & image->red_mask) >> 16);
        out[1] = uint8_t((pixel & image->green_mask) >> 8);
        out[2] = uint8_t(pixel & image->blue_mask);
        out[3] = 255;
      }
    XDestroyImage(image);
    return true;
  }

private:
  Display* display_;
  Window frame_;
};

}  // namespace

std::unique_ptr<EditorFrame> OpenEditorFrame(int width, int height)
{
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    // XDisplayName(nullptr) gives the name that XOpenDisplay just tried, so the message shows the
    // setting in effect.
    ReportError("cannot open the X display (DISPLAY is \"" + std::string(XDisplayName(nullptr)) + "\")");
    return nullptr;
  }
  // The frame object takes over the connection; nothing here closes it afterwards.
  return std::make_unique<X11EditorFrame>(display, width, height);
}
