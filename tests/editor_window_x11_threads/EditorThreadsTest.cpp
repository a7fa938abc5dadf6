// One X11 editor window driven from every thread a Linux host uses at once:
// the editor's own timer (while no idle comes), a GUI thread sending idle
// calls under plugLock, an automation thread applying values and readout
// texts under plugLock, and real pointer drags. ThreadSanitizer must stay
// quiet, every gesture must be balanced, and the window must end up showing
// the back buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graphics/IKnobMultiControl.h"
#include "graphics/ITextControl.h"
#include "graphics/RasterSysBitmap.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "x11/IGraphicsX11.h"

// After the editor's headers: Xlib defines KeyPress as a macro.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int kWidth = 120, kHeight = 100;

// A knob drawn as a bar of its value, so the picture changes with it.
class BarKnob : public IKnobMultiControl {
public:
  BarKnob(IAudioPlugin* plugin, int param) : IKnobMultiControl(plugin, 0, 0, param, IImageStrip()) {
    bounds = IBounds(10, 10, 60, 60);
    SetHitBounds(bounds);
  }
  bool Paint(IGraphics* graphics) override {
    RasterSysBitmap* b = graphics->BackBuffer();
    const int filled = static_cast<int>(Value() * 50.0);
    for (int y = bounds.top; y < bounds.bottom; ++y)
      for (int x = bounds.left; x < bounds.right; ++x)
        b->Pixels()[y * b->RowPixels() + x] = (bounds.bottom - y) <= filled ? 0xFFFF8000u : 0xFF202020u;
    return true;
  }
};

int PixelsUnlikeTheBackBuffer(Display* display, Window w, IGraphics* editor) {
  XImage* image = XGetImage(display, w, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
  if (!image) return -1;
  RasterSysBitmap* b = editor->BackBuffer();
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      differing += (XGetPixel(image, x, y) & 0xFFFFFFu) != (b->Pixels()[y * b->RowPixels() + x] & 0xFFFFFFu);
  XDestroyImage(image);
  return differing;
}

}  // namespace

TEST(EditorWindowX11Threads, TimerIdleAutomationAndPointerAtOnceStayConsistent) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no X display: this test runs on the Xvfb of scripts/run-tests";
  int event = 0, error = 0, major = 0, minor = 0;
  ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
  Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, 200, 200, 0, 0, 0);
  XMapWindow(display, parent);
  XSync(display, False);

  GraphicsTestPlugin plugin;
  auto* editor = new IGraphicsX11(&plugin, kWidth, kHeight, 25);
  editor->SetBackdrop(0, "none.png");  // no image: an empty strip
  BarKnob* knob = new BarKnob(&plugin, 0);
  ITextStyle style;
  style.SetFace("Verdana");
  style.color = IArgbColor(255, 255, 255, 255);
  ITextControl* readout = new ITextControl(&plugin, IBounds(10, 70, 110, 95), style, "0");
  knob->SetValueReadout(readout);
  editor->AddControl(knob);
  editor->AddControl(readout);
  plugin.AttachEditor(editor);
  {
    std::lock_guard<IReentrantLock> hold(plugin.plugLock);
    ASSERT_NE(editor->OpenEditorWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(parent))), nullptr);
  }
  const Window child = static_cast<Window>(reinterpret_cast<uintptr_t>(editor->GetNativeWindow()));

  std::atomic<bool> stop{false};
  std::thread gui([&] {
    // Idle calls in bursts, with pauses in which the editor's timer takes over.
    for (int burst = 0; !stop; ++burst) {
      for (int i = 0; i < 10 && !stop; ++i) {
        {
          std::lock_guard<IReentrantLock> hold(plugin.plugLock);
          editor->HostIdle();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  });
  std::thread automation([&] {
    for (int i = 0; !stop; ++i) {
      {
        std::lock_guard<IReentrantLock> hold(plugin.plugLock);
        editor->ApplyParameterFromPlug(0, (i % 10) / 10.0, true);
        readout->SetText(i % 2 ? "auto" : "mation");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  int rx = 0, ry = 0;
  Window ignored;
  XTranslateCoordinates(display, child, DefaultRootWindow(display), 35, 35, &rx, &ry, &ignored);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    for (int step = 1; step <= 5; ++step) {
      XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry - 3 * step, CurrentTime);
      XSync(display, False);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  stop = true;
  gui.join();
  automation.join();

  // Settle with idle calls alone, then compare the window with the back buffer.
  for (int i = 0; i < 10; ++i) {
    {
      std::lock_guard<IReentrantLock> hold(plugin.plugLock);
      editor->HostIdle();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(45));
  }
  {
    std::lock_guard<IReentrantLock> hold(plugin.plugLock);
    EXPECT_EQ(PixelsUnlikeTheBackBuffer(display, child, editor), 0);
    int open = 0, gestures = 0;
    for (const std::string& call : plugin.calls) {
      if (call.rfind("begin ", 0) == 0) {
        EXPECT_EQ(open, 0) << "a begin inside a gesture";
        ++open;
        ++gestures;
      } else if (call.rfind("end ", 0) == 0) {
        EXPECT_EQ(open, 1) << "an end without its begin";
        --open;
      } else if (call.rfind("automate ", 0) == 0) {
        EXPECT_EQ(open, 1) << "an automate outside a gesture";
      }
    }
    EXPECT_EQ(open, 0);
    EXPECT_GT(gestures, 5);
    EXPECT_GT(editor->TimerFrames(), 0);
    editor->PluginClosing();  // as effClose does: the window and its timer go first
  }
  XDestroyWindow(display, parent);
  XCloseDisplay(display);
}
