// The X11 editor's threads, driven tick by tick through its idle clock: the
// timer repaints while the host sends no idle call and leaves input for the
// host's next one, handles input itself only once the host has been silent
// for a second, and stays out of the way while the host idles. Then every
// thread a Linux host uses at once on one window (GUI idle calls, automation
// under plugLock, the timer), which ThreadSanitizer must find quiet.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graphics/IKnobMultiControl.h"
#include "graphics/ITextControl.h"
#include "graphics/RasterSysBitmap.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "x11/IGraphicsX11.h"
#include "x11/X11IdleClock.h"

// After the editor's headers: Xlib defines KeyPress as a macro.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int kWidth = 120, kHeight = 100;
using std::chrono::milliseconds;

// A clock the test moves by hand; the timer thread runs exactly one tick
// for every Tick and nothing in between.
class SteppedClock : public X11IdleClock
{
public:
  TimePoint Now() override { return TimePoint(Duration(now.load())); }

  void AwaitTick(std::unique_lock<std::mutex>& hold, std::condition_variable& wake, Duration,
                 const bool& stopping) override
  {
    timerMutex.store(hold.mutex());
    timerWake.store(&wake);
    parked = true;
    ++parks;
    wake.notify_all();
    wake.wait(hold, [&] { return stopping || granted; });
    granted = false;
    parked = false;
  }

  // Test thread: the clock moves on by step without a tick (host idle calls see it).
  void Advance(Duration step) { now += step.count(); }

  // Test thread: the clock moves on by step, the timer runs one tick, and
  // this returns once the tick is over (the timer waits for the next).
  void Tick(Duration step)
  {
    while (timerMutex.load() == nullptr)
      std::this_thread::yield();  // the timer's first wait
    std::unique_lock<std::mutex> hold(*timerMutex.load());
    std::condition_variable& wake = *timerWake.load();
    wake.wait(hold, [&] { return parked; });
    const long before = parks;
    now += step.count();
    granted = true;
    wake.notify_all();
    wake.wait(hold, [&] { return parks > before; });
  }

private:
  std::atomic<Duration::rep> now{Duration(std::chrono::hours(1)).count()};
  std::atomic<std::mutex*> timerMutex{nullptr};
  std::atomic<std::condition_variable*> timerWake{nullptr};
  // Under the timer's mutex.
  bool parked = false;
  bool granted = false;
  long parks = 0;
};

// A knob drawn as a bar of its value, so the picture changes with it.
class BarKnob : public IKnobMultiControl
{
public:
  BarKnob(IAudioPlugin* plugin, int param) : IKnobMultiControl(plugin, 0, 0, param, IImageStrip())
  {
    bounds = IBounds(10, 10, 60, 60);
    SetHitBounds(bounds);
  }
  bool Paint(IGraphics* graphics) override
  {
    RasterSysBitmap* b = graphics->BackBuffer();
    const int filled = static_cast<int>(Value() * 50.0);
    for (int y = bounds.top; y < bounds.bottom; ++y)
      for (int x = bounds.left; x < bounds.right; ++x)
        b->Pixels()[y * b->RowPixels() + x] = (bounds.bottom - y) <= filled ? 0xFFFF8000u : 0xFF202020u;
    return true;
  }
};

class EditorThreadsX11 : public ::testing::Test
{
protected:
  void SetUp() override
  {
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "no X display: this test runs on the Xvfb of scripts/run-tests";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 20, 20, 200, 200, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    editor = new IGraphicsX11(&plugin, kWidth, kHeight, 25);
    editor->SetBackdrop(0, "none.png");  // no image: an empty strip
    knob = new BarKnob(&plugin, 0);
    ITextStyle style;
    style.SetFace("Verdana");
    style.color = IArgbColor(255, 255, 255, 255);
    readout = new ITextControl(&plugin, IBounds(10, 70, 110, 95), style, "0");
    knob->SetValueReadout(readout);
    editor->AddControl(knob);
    editor->AddControl(readout);
    plugin.AttachEditor(editor);
    editor->SetIdleClock(&clock);
    ASSERT_NE(editor->OpenEditorWindow(reinterpret_cast<void*>(static_cast<uintptr_t>(parent))), nullptr);
    child = static_cast<Window>(reinterpret_cast<uintptr_t>(editor->GetNativeWindow()));
    editor->HostIdle();  // the host idles once; the window is shown and painted
  }
  void TearDown() override
  {
    if (!display)
      return;
    editor->PluginClosing();  // as effClose does: the window and its timer go first
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
  }

  // A real drag on the knob from (x, y), up by 15 pixels; the server has
  // sent every event when this returns. Drags follow each other within a
  // double click's time: each starts where the last one's press was not.
  void DragKnob(int x, int y)
  {
    int rx = 0, ry = 0;
    Window ignored;
    XTranslateCoordinates(display, child, DefaultRootWindow(display), x, y, &rx, &ry, &ignored);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    for (int step = 1; step <= 3; ++step)
      XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry - 5 * step, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
  }

  unsigned long WindowPixel(int x, int y)
  {
    XImage* image = XGetImage(display, child, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
      return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFu;
    XDestroyImage(image);
    return pixel;
  }

  int PixelsUnlikeTheBackBuffer()
  {
    XImage* image = XGetImage(display, child, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image)
      return -1;
    RasterSysBitmap* b = editor->BackBuffer();
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        differing += (XGetPixel(image, x, y) & 0xFFFFFFu) != (b->Pixels()[y * b->RowPixels() + x] & 0xFFFFFFu);
    XDestroyImage(image);
    return differing;
  }

  size_t CallCount()
  {
    std::lock_guard<IReentrantLock> hold(plugin.plugLock);
    return plugin.calls.size();
  }

  // Every automate inside one begin / end, and every begin ended.
  ::testing::AssertionResult GesturesBalanced(int* gestures)
  {
    std::lock_guard<IReentrantLock> hold(plugin.plugLock);
    int open = 0;
    *gestures = 0;
    for (const std::string& call : plugin.calls) {
      if (call.rfind("begin ", 0) == 0) {
        if (open++ != 0)
          return ::testing::AssertionFailure() << "a begin inside a gesture";
        ++*gestures;
      } else if (call.rfind("end ", 0) == 0) {
        if (--open != 0)
          return ::testing::AssertionFailure() << "an end without its begin";
      } else if (call.rfind("automate ", 0) == 0 && open != 1) {
        return ::testing::AssertionFailure() << "an automate outside a gesture";
      }
    }
    if (open != 0)
      return ::testing::AssertionFailure() << "a gesture never ended";
    return ::testing::AssertionSuccess();
  }

  GraphicsTestPlugin plugin;
  SteppedClock clock;
  IGraphicsX11* editor = nullptr;
  BarKnob* knob = nullptr;
  ITextControl* readout = nullptr;
  Display* display = nullptr;
  Window parent = 0;
  Window child = 0;
};

}  // namespace

TEST_F(EditorThreadsX11, TheTimerRepaintsWhileTheHostIsAwayAndLeavesInputToTheHostForASecond)
{
  // The host idled just now: the timer leaves the window to it.
  clock.Tick(milliseconds(40));
  EXPECT_EQ(editor->TimerFrames(), 0);

  // Two frames without an idle call: the timer paints what automation changed.
  {
    std::lock_guard<IReentrantLock> hold(plugin.plugLock);
    editor->ApplyParameterFromPlug(0, 0.7, true);
  }
  clock.Tick(milliseconds(60));
  EXPECT_EQ(editor->TimerFrames(), 1);
  EXPECT_EQ(WindowPixel(35, 30), 0xFF8000u) << "the bar of 0.7 is not on screen";
  EXPECT_EQ(PixelsUnlikeTheBackBuffer(), 0);

  // Input while the host is away for less than a second waits for its next idle call.
  const double before = knob->Value();
  DragKnob(25, 50);
  for (int i = 0; i < 8; ++i)
    clock.Tick(milliseconds(100));  // 0.9 s without an idle call
  EXPECT_EQ(editor->TimerInputEvents(), 0);
  EXPECT_EQ(CallCount(), 0u) << "the timer thread called the host";
  EXPECT_EQ(knob->Value(), before);
  editor->HostIdle();
  int gestures = 0;
  EXPECT_TRUE(GesturesBalanced(&gestures));
  EXPECT_EQ(gestures, 1);
  EXPECT_GT(knob->Value(), before);

  // A host silent for a whole second never idles: the timer handles input itself.
  const double later = knob->Value();
  DragKnob(45, 30);
  clock.Tick(milliseconds(900));
  EXPECT_EQ(editor->TimerInputEvents(), 0);
  clock.Tick(milliseconds(200));
  EXPECT_GT(editor->TimerInputEvents(), 0);
  EXPECT_TRUE(GesturesBalanced(&gestures));
  EXPECT_EQ(gestures, 2);
  EXPECT_GT(knob->Value(), later);
}

TEST_F(EditorThreadsX11, IdleCallsAutomationAndTheTimerAtOnceStayConsistent)
{
  constexpr int kRounds = 150;
  std::thread gui([&] {
    for (int i = 0; i < kRounds; ++i) {
      clock.Advance(milliseconds(40));
      editor->HostIdle();
    }
  });
  std::thread automation([&] {
    for (int i = 0; i < kRounds; ++i) {
      std::lock_guard<IReentrantLock> hold(plugin.plugLock);
      editor->ApplyParameterFromPlug(0, (i % 10) / 10.0, true);
      readout->SetText(i % 2 ? "auto" : "mation");
    }
  });
  DragKnob(35, 35);
  for (int i = 0; i < kRounds; ++i)
    clock.Tick(milliseconds(50));
  gui.join();
  automation.join();

  // Settled by the timer alone (the host away), the window shows the back buffer.
  for (int i = 0; i < 3; ++i)
    clock.Tick(milliseconds(100));
  EXPECT_EQ(PixelsUnlikeTheBackBuffer(), 0);
  int gestures = 0;
  EXPECT_TRUE(GesturesBalanced(&gestures));
}
