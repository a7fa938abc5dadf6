// The instrument's editor in a real X window, as a Linux host shows it: a
// child of the host's window that shows the back buffer, real pointer drags,
// double clicks, wheel turns and keys (XTest) reach the parameters framed by
// balanced edit requests, and the window survives a host that hides or
// destroys its own window first, opens it twice, or runs two instances.
// The host's GUI thread sends effEditIdle; one test sends none and relies on
// the editor's own timer.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <functional>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/RasterSysBitmap.h"
#include "graphics/ITextControl.h"
#include "tests/instrument_support/TamblorHarness.h"
#include "tests/support/PaintHold.h"
#include "x11/IGraphicsX11.h"

// After the editor's headers: Xlib defines KeyPress as a macro.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "tests/support/X11HostWindow.h"

namespace {
constexpr int kTuneX = 74, kTuneY = 111;     // centre of the TUNE knob
constexpr int kLevelX = 262, kLevelY = 201;  // centre of the LEVEL knob
constexpr int kEditorWidth = 336, kEditorHeight = 511;

using Clock = std::chrono::steady_clock;

void* AsPointer(Window w)
{
  return reinterpret_cast<void*>(static_cast<uintptr_t>(w));
}

Window AsWindow(void* p)
{
  return static_cast<Window>(reinterpret_cast<uintptr_t>(p));
}

// Every automate lies inside exactly one beginEdit / endEdit.
bool Balanced(const RecordedHost& host)
{
  bool open = false;
  for (int i = 0; i < host.sequenceLength; ++i) {
    const char c = host.sequence[i];
    if (c == 'b' && open)
      return false;
    if ((c == 'a' || c == 'e') && !open)
      return false;
    if (c == 'b')
      open = true;
    if (c == 'e')
      open = false;
  }
  return !open;
}

class EditorWindowX11 : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    // Xlib's default error handler stays, as in most hosts: an X error that
    // reaches it ends the program, so the editor's errors must never get there.
    display = XOpenDisplay(nullptr);
  }
  static void TearDownTestSuite()
  {
    if (display)
      XCloseDisplay(display);
    display = nullptr;
  }

  void SetUp() override
  {
    ASSERT_NE(display, nullptr) << "no X display: these tests run on the Xvfb of scripts/run-tests";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
    parent = MakeParent(40, 30);
    ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, AsPointer(parent)), 1);
    editor = static_cast<IGraphicsX11*>(h.plug->Editor());
    child = AsWindow(editor->GetNativeWindow());
    ASSERT_NE(child, 0u);
    IdleUntilPainted(h);
  }
  void TearDown() override
  {
    ReleaseAllButtons();
    h.Dispatch(effEditClose);
    if (parent)
      XDestroyWindow(display, parent);
    XSync(display, False);
  }

  Window MakeParent(int x, int y) { return MapHostWindow(display, x, y, KeyPressMask); }

  // effEditIdle as a host's GUI thread sends it, until every control is
  // painted (a frame is due once per 40 ms); gives up after a few seconds.
  static void IdleUntilPainted(TamblorHarness& harness)
  {
    IGraphics* e = harness.plug->Editor();
    const auto end = Clock::now() + std::chrono::seconds(5);
    do {
      harness.Dispatch(effEditIdle);
      bool dirty = false;
      for (int c = 0; c < e->ControlCount(); ++c)
        dirty = dirty || e->Control(c)->NeedsPaint() || e->Control(c)->RepaintAgain();
      if (!dirty)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < end);
  }

  // Real input: the server moves the pointer and presses buttons as a user would.
  void MoveTo(Window w, int x, int y) { MovePointerTo(display, w, x, y); }
  void Button(unsigned int button, bool down)
  {
    XTestFakeButtonEvent(display, button, down ? True : False, CurrentTime);
    XSync(display, False);
  }
  void Key(KeySym sym)
  {
    const KeyCode code = XKeysymToKeycode(display, sym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
  }
  void ReleaseAllButtons()
  {
    if (!display)
      return;
    Window root, childUnder;
    int rx, ry, x, y;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &childUnder, &rx, &ry, &x, &y, &mask);
    for (unsigned int b = 1; b <= 3; ++b)
      if (mask & (Button1Mask << (b - 1)))
        Button(b, false);
  }
  // Press at (x, y) of the editor, move up by dy in two steps, release: the
  // host's idle handles it all.
  void Drag(int x, int y, int dy)
  {
    MoveTo(child, x, y);
    Button(1, true);
    MoveTo(child, x, y - dy / 2);
    MoveTo(child, x, y - dy);
    Button(1, false);
    h.Dispatch(effEditIdle);
  }

  // The window's pixels as the server shows them, 0xRRGGBB.
  std::vector<uint32_t> WindowPixels(Window w, int width, int height)
  {
    std::vector<uint32_t> out;
    // A window not mapped yet answers BadMatch: no picture yet, not the end of the test.
    XSync(display, False);
    const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XImage* image = XGetImage(display, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    XSync(display, False);
    XSetErrorHandler(before);
    if (!image)
      return out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return out;
  }
  // Pixels of the window that differ from its editor's back buffer.
  static int PixelsUnlikeTheBackBuffer(EditorWindowX11& t, Window w, IGraphics* e)
  {
    const std::vector<uint32_t> shown = t.WindowPixels(w, kEditorWidth, kEditorHeight);
    if (shown.empty())
      return -1;
    // The editor paints (on the host's idle call or its own timer) under editorLock.
    std::lock_guard<std::recursive_mutex> hold(static_cast<IGraphicsX11*>(e)->EditorLock());
    RasterSysBitmap* b = e->BackBuffer();
    int differing = 0;
    for (int y = 0; y < kEditorHeight; ++y)
      for (int x = 0; x < kEditorWidth; ++x)
        differing += shown[size_t(y * kEditorWidth + x)] != (b->Pixels()[y * b->RowPixels() + x] & 0xFFFFFFu);
    return differing;
  }
  std::vector<Window> ChildrenOf(Window w)
  {
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, w, &root, &up, &children, &count))
      out.assign(children, children + count);
    if (children)
      XFree(children);
    return out;
  }
  XWindowAttributes Attributes(Window w)
  {
    XWindowAttributes a = {};
    XGetWindowAttributes(display, w, &a);
    return a;
  }
  double Normalized(int param) { return h.GetParameter(param); }

  static Display* display;
  TamblorHarness h{48000, 512};
  IGraphicsX11* editor = nullptr;
  Window parent = 0;
  Window child = 0;
};
Display* EditorWindowX11::display = nullptr;
}  // namespace

TEST_F(EditorWindowX11, TheWindowIsAChildOfTheHostsShowingTheBackBufferThroughSharedMemory)
{
  EXPECT_EQ(ChildrenOf(parent), std::vector<Window>{child});
  const XWindowAttributes a = Attributes(child);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.width, kEditorWidth);
  EXPECT_EQ(a.height, kEditorHeight);
  EXPECT_EQ(a.map_state, IsViewable);
  EXPECT_TRUE(editor->UsesSharedMemory());  // Xvfb offers MIT-SHM
  EXPECT_EQ(PixelsUnlikeTheBackBuffer(*this, child, editor), 0);
  // The background is there, not an empty back buffer: the title plate is not all one colour.
  const std::vector<uint32_t> shown = WindowPixels(child, kEditorWidth, 60);
  EXPECT_NE(std::count(shown.begin(), shown.end(), shown[0]), static_cast<long>(shown.size()));
}

TEST_F(EditorWindowX11, ARealPointerDragOnTuneMovesItAsOnWindowsInOneGesture)
{
  Drag(kTuneX, kTuneY, 50);  // 50 pixels up: a quarter of the range, as on Windows
  EXPECT_DOUBLE_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), 6.0);
  EXPECT_FLOAT_EQ(Normalized(Tamblor::kTune), 0.75f);
  const RecordedHost& host = h.Host();
  EXPECT_EQ(host.beginEditCount, 1);
  EXPECT_EQ(host.endEditCount, 1);
  EXPECT_GE(host.automateCount, 1);
  EXPECT_TRUE(Balanced(host)) << host.sequence;
  EXPECT_EQ(host.lastBeginIndex, Tamblor::kTune);
  EXPECT_EQ(host.lastAutomateIndex, Tamblor::kTune);
  EXPECT_FLOAT_EQ(host.lastAutomateValue, 0.75f);
  char text[ITextHandover::kCapacity];
  h.plug->ValueReadout()->Text(text);
  EXPECT_STREQ(text, "6 ");

  // Shift gives the fine mode, a tenth of the movement.
  MoveTo(child, kLevelX, kLevelY);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), True, CurrentTime);
  Drag(kLevelX, kLevelY, 50);
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), False, CurrentTime);
  XSync(display, False);
  EXPECT_NEAR(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.525, 1e-12);

  IdleUntilPainted(h);
  EXPECT_EQ(PixelsUnlikeTheBackBuffer(*this, child, editor), 0);  // the knobs' new frames are shown
}

TEST_F(EditorWindowX11, ADoubleClickRestoresTheDefaultAsOneGestureAndTheWheelNudges)
{
  Drag(kLevelX, kLevelY, 100);
  ASSERT_DOUBLE_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), 1.0);
  MoveTo(child, kLevelX, kLevelY);
  Button(1, true);
  Button(1, false);
  Button(1, true);
  Button(1, false);
  h.Dispatch(effEditIdle);
  EXPECT_DOUBLE_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.5);
  EXPECT_TRUE(Balanced(h.Host())) << h.Host().sequence;
  EXPECT_EQ(h.Host().beginEditCount, h.Host().endEditCount);

  Button(4, true);  // wheel up: one notch
  Button(4, false);
  Button(4, true);
  Button(4, false);
  Button(5, true);  // and one down
  Button(5, false);
  h.Dispatch(effEditIdle);
  EXPECT_NEAR(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.51, 1e-12);
  EXPECT_TRUE(Balanced(h.Host())) << h.Host().sequence;
}

TEST_F(EditorWindowX11, KeysNoControlTakesGoToTheHostsTopLevelWindow)
{
  MoveTo(child, kLevelX, kLevelY);
  Button(1, true);  // the press gives the editor the keyboard focus
  Button(1, false);
  h.Dispatch(effEditIdle);
  Key(XK_F5);
  Key(XK_a);
  h.Dispatch(effEditIdle);
  XSync(display, False);
  std::vector<KeySym> forwarded;
  XEvent e;
  while (XCheckTypedWindowEvent(display, parent, KeyPress, &e)) {
    EXPECT_TRUE(e.xkey.send_event);
    forwarded.push_back(XLookupKeysym(&e.xkey, 0));
  }
  EXPECT_EQ(forwarded, (std::vector<KeySym>{XK_F5, XK_a}));
}

TEST_F(EditorWindowX11, AHostThatHidesItsWindowMidDragEndsTheGestureAtOnce)
{
  MoveTo(child, kLevelX, kLevelY);
  Button(1, true);
  MoveTo(child, kLevelX, kLevelY - 20);
  h.Dispatch(effEditIdle);
  ASSERT_EQ(h.Host().beginEditCount, 1);
  ASSERT_EQ(h.Host().endEditCount, 0);
  XUnmapWindow(display, parent);
  XSync(display, False);
  h.Dispatch(effEditIdle);
  EXPECT_EQ(h.Host().endEditCount, 1);  // while the button is still down
  const double value = h.plug->Parameter(Tamblor::kLevel)->Value();
  MoveTo(child, kLevelX, kLevelY - 60);
  Button(1, false);
  h.Dispatch(effEditIdle);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), value);
  EXPECT_EQ(h.Host().endEditCount, 1);
  EXPECT_TRUE(Balanced(h.Host())) << h.Host().sequence;
}

TEST_F(EditorWindowX11, AHostThatDestroysItsWindowFirstFindsTheEditorReadyToOpenAgain)
{
  // Mid-drag, so the gesture must end with the window.
  MoveTo(child, kLevelX, kLevelY);
  Button(1, true);
  MoveTo(child, kLevelX, kLevelY - 20);
  h.Dispatch(effEditIdle);
  XDestroyWindow(display, parent);
  parent = 0;
  XSync(display, False);
  ReleaseAllButtons();
  h.Dispatch(effEditIdle);
  EXPECT_FALSE(editor->HasWindow());
  EXPECT_EQ(editor->GetNativeWindow(), nullptr);
  EXPECT_EQ(h.Host().endEditCount, 1);
  EXPECT_TRUE(Balanced(h.Host())) << h.Host().sequence;
  EXPECT_EQ(h.Dispatch(effEditClose), 1);  // touches nothing that is gone

  parent = MakeParent(60, 20);
  ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, AsPointer(parent)), 1);
  child = AsWindow(editor->GetNativeWindow());
  IdleUntilPainted(h);
  const XWindowAttributes a = Attributes(child);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.width, kEditorWidth);
  EXPECT_EQ(a.height, kEditorHeight);
  EXPECT_EQ(PixelsUnlikeTheBackBuffer(*this, child, editor), 0);
}

TEST_F(EditorWindowX11, AWindowDestroyedJustBeforeAnOpenOrACloseIsNoError)
{
  // No idle in between: the editor learns of the destruction from its own requests.
  XDestroyWindow(display, parent);
  XSync(display, False);
  parent = MakeParent(60, 20);
  ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, AsPointer(parent)), 1);
  child = AsWindow(editor->GetNativeWindow());
  const XWindowAttributes a = Attributes(child);
  EXPECT_EQ(a.x, 0);  // the old place went with the old window
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(a.width, kEditorWidth);
  EXPECT_EQ(a.height, kEditorHeight);

  XDestroyWindow(display, parent);
  parent = 0;
  XSync(display, False);
  EXPECT_EQ(h.Dispatch(effEditClose), 1);
  EXPECT_FALSE(editor->HasWindow());
}

TEST_F(EditorWindowX11, OpeningAgainWithoutCloseKeepsThePlaceAndLeavesOneWindow)
{
  XMoveWindow(display, child, 7, 9);  // the host placed the editor
  XSync(display, False);
  ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, AsPointer(parent)), 1);
  // A new window (a new connection may reuse the old id): the old one is gone.
  const Window again = AsWindow(editor->GetNativeWindow());
  EXPECT_EQ(ChildrenOf(parent), std::vector<Window>{again});
  const XWindowAttributes a = Attributes(again);
  EXPECT_EQ(a.x, 7);
  EXPECT_EQ(a.y, 9);
  EXPECT_EQ(a.width, kEditorWidth);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(h.Dispatch(effEditClose), 1);
    EXPECT_EQ(h.Dispatch(effEditOpen, 0, 0, AsPointer(parent)), 1);
  }
  child = AsWindow(editor->GetNativeWindow());
  EXPECT_EQ(ChildrenOf(parent).size(), 1u);
  IdleUntilPainted(h);
  EXPECT_EQ(PixelsUnlikeTheBackBuffer(*this, child, editor), 0);
}

TEST_F(EditorWindowX11, TwoInstancesEditorsWorkAtOnce)
{
  TamblorHarness second;
  Window otherParent = MakeParent(500, 30);
  ASSERT_EQ(second.Dispatch(effEditOpen, 0, 0, AsPointer(otherParent)), 1);
  const Window otherChild = AsWindow(second.plug->Editor()->GetNativeWindow());
  IdleUntilPainted(second);
  EXPECT_EQ(PixelsUnlikeTheBackBuffer(*this, otherChild, second.plug->Editor()), 0);

  Drag(kTuneX, kTuneY, 50);  // the first instance's window
  EXPECT_DOUBLE_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), 6.0);
  EXPECT_DOUBLE_EQ(second.plug->Parameter(Tamblor::kTune)->Value(), 0.0);
  second.Dispatch(effEditClose);
  XDestroyWindow(display, otherParent);
  IdleUntilPainted(h);
  EXPECT_EQ(PixelsUnlikeTheBackBuffer(*this, child, editor), 0);
}

TEST_F(EditorWindowX11, AnInstanceClosedOnAnotherThreadWhileItsEditorIsOpenLeavesNothing)
{
  auto second = std::make_unique<TamblorHarness>();
  Window otherParent = MakeParent(500, 30);
  ASSERT_EQ(second->Dispatch(effEditOpen, 0, 0, AsPointer(otherParent)), 1);
  ASSERT_EQ(ChildrenOf(otherParent).size(), 1u);
  const Window otherChild = AsWindow(second->plug->Editor()->GetNativeWindow());
  // Mid-drag: the gesture must still end, sent while the instance is whole.
  MoveTo(otherChild, kTuneX, kTuneY);
  Button(1, true);
  MoveTo(otherChild, kTuneX, kTuneY - 10);
  second->Dispatch(effEditIdle);
  ASSERT_EQ(second->Host().beginEditCount, 1);
  // From here no idle: the editor's timer is running when the instance goes.
  std::thread closer([&] {
    second->Dispatch(effClose);
    second->effect = nullptr;
  });
  closer.join();
  EXPECT_EQ(h.Host().endEditCount, 1);  // the harnesses share one recording host
  EXPECT_TRUE(Balanced(h.Host())) << h.Host().sequence;
  second.reset();
  ReleaseAllButtons();
  XSync(display, False);
  EXPECT_TRUE(ChildrenOf(otherParent).empty());
  XDestroyWindow(display, otherParent);
  Drag(kTuneX, kTuneY, 50);  // the first instance's editor still works
  EXPECT_DOUBLE_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), 6.0);
}

TEST_F(EditorWindowX11, WithoutIdleCallsTheEditorsTimerPaintsAndHandlesInput)
{
  // A fresh window, and from here on no effEditIdle at all.
  ASSERT_EQ(h.Dispatch(effEditClose), 1);
  ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, AsPointer(parent)), 1);
  child = AsWindow(editor->GetNativeWindow());
  const long ticksBefore = editor->TimerFrames();
  auto waitFor = [](auto condition) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!condition() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
  };
  EXPECT_TRUE(waitFor([&] { return PixelsUnlikeTheBackBuffer(*this, child, editor) == 0; }));
  EXPECT_GT(editor->TimerFrames(), ticksBefore);

  // The timer moves the knob but never calls the host: the gesture reaches it
  // from the host's own next calls (here getParameter), on the host's thread.
  struct Automations
  {
    std::thread::id host = std::this_thread::get_id();
    std::atomic<int> fromOtherThreads{0};
  } automations;
  TamblorHarness::SetAutomateHook(
      [](void* context, int, float) {
        auto& a = *static_cast<Automations*>(context);
        if (std::this_thread::get_id() != a.host)
          ++a.fromOtherThreads;
      },
      &automations);
  MoveTo(child, kTuneX, kTuneY);
  Button(1, true);
  MoveTo(child, kTuneX, kTuneY - 50);
  Button(1, false);
  EXPECT_TRUE(waitFor([&] { return h.GetParameter(Tamblor::kTune) == 0.75f && h.Host().endEditCount == 1; }));
  TamblorHarness::SetAutomateHook(nullptr, nullptr);
  EXPECT_GT(h.Host().automateCount, 0);
  EXPECT_EQ(automations.fromOtherThreads, 0);
  EXPECT_DOUBLE_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), 6.0);
  EXPECT_TRUE(Balanced(h.Host())) << h.Host().sequence;
}

// The audio thread never waits on the editor: with an idle call or an open
// held in the middle of a paint, a process call on another thread completes.
TEST_F(EditorWindowX11, AProcessCallCompletesWhileAnIdleOrAnOpenIsHeldInItsPaint)
{
  for (const bool opening : {false, true}) {
    SCOPED_TRACE(opening ? "effEditOpen" : "effEditIdle");
    if (opening)
      ASSERT_EQ(h.Dispatch(effEditClose), 1);
    else
      h.SetParameter(Tamblor::kTune, 0.8f);  // something to paint
    PaintHold hold;
    std::atomic<bool> go{false};
    std::thread gui([&] {
      while (!go)
        std::this_thread::yield();
      if (opening)
        h.Dispatch(effEditOpen, 0, 0, AsPointer(parent));
      else  // a frame falls due every 40 ms: idle as a host does until one paints
        for (int i = 0; i < 1000 && !hold.Painted(); ++i) {
          h.Dispatch(effEditIdle);
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    hold.HoldOnlyOn(gui.get_id());  // the host's GUI thread, not the editor's timer
    go = true;
    ASSERT_TRUE(hold.AwaitPaint()) << "no paint came";
    double left[64], right[64];
    h.Process64(64, left, right);
    hold.Release();
    gui.join();
    EXPECT_FALSE(hold.audioWaited) << "the process call waited for plugLock held by the painting editor";
  }
  child = AsWindow(editor->GetNativeWindow());
}

// Fonts and images are ready before the window is shown: the first paint
// happens while the window is still unmapped, and it has painted text.
TEST_F(EditorWindowX11, TheFirstPaintHappensBeforeTheWindowIsShown)
{
  ASSERT_EQ(h.Dispatch(effEditClose), 1);
  PaintHold hold;
  int mapStateAtFirstPaint = -1;
  hold.atPaint = [&](IGraphics* e) {
    Display* own = XOpenDisplay(nullptr);
    XWindowAttributes a = {};
    if (own && XGetWindowAttributes(own, AsWindow(e->GetNativeWindow()), &a))
      mapStateAtFirstPaint = a.map_state;
    if (own)
      XCloseDisplay(own);
  };
  std::thread gui([&] { h.Dispatch(effEditOpen, 0, 0, AsPointer(parent)); });
  hold.AwaitPaint();
  hold.Release();
  gui.join();
  EXPECT_EQ(mapStateAtFirstPaint, IsUnmapped);
  child = AsWindow(editor->GetNativeWindow());
  EXPECT_EQ(Attributes(child).map_state, IsViewable);
}

// The keyboard stays with the host's window until the user clicks the editor.
TEST_F(EditorWindowX11, TheEditorTakesTheFocusOnAClickNotWhenItIsShown)
{
  XSetInputFocus(display, parent, RevertToParent, CurrentTime);
  XSync(display, False);
  ASSERT_EQ(h.Dispatch(effEditClose), 1);
  ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, AsPointer(parent)), 1);
  child = AsWindow(editor->GetNativeWindow());
  IdleUntilPainted(h);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  EXPECT_EQ(focus, parent);
  MoveTo(child, 5, 5);  // on the backdrop: no control, no gesture
  Button(1, true);
  Button(1, false);
  h.Dispatch(effEditIdle);
  XGetInputFocus(display, &focus, &revert);
  EXPECT_EQ(focus, child);
}

namespace {
std::atomic<int> hostHandlerErrors{0};
std::atomic<Display*> hostHandlerDisplay{nullptr};
int HostErrorHandler(Display* d, XErrorEvent*)
{
  ++hostHandlerErrors;
  hostHandlerDisplay = d;
  return 0;
}
int ProbeErrorHandler(Display*, XErrorEvent*)
{
  return 0;
}
}  // namespace

// A host that installs its own X error handler while the editor is open keeps
// it: the editor's errors (its window destroyed under it) never reach it, the
// host's own errors do, and no handler of the editor's is left behind.
TEST_F(EditorWindowX11, AHostsErrorHandlerInstalledLaterSeesOnlyTheHostsErrors)
{
  XSync(display, False);
  const XErrorHandler before = XSetErrorHandler(HostErrorHandler);
  hostHandlerErrors = 0;
  for (int i = 0; i < 3; ++i)
    h.Dispatch(effEditIdle);
  // Between the editor's calls the host's handler is the one installed.
  EXPECT_EQ(XSetErrorHandler(HostErrorHandler), HostErrorHandler);
  // The host destroys its window and closes the editor before it has seen
  // that: the editor's requests on its window fail.
  XDestroyWindow(display, parent);
  parent = 0;
  XSync(display, False);
  h.Dispatch(effEditClose);
  EXPECT_EQ(hostHandlerErrors.load(), 0) << "the editor's errors reached the host's handler";
  XWindowAttributes a;
  XGetWindowAttributes(display, 0x7FFFFFF0, &a);  // the host's own failing request
  XSync(display, False);
  EXPECT_EQ(hostHandlerErrors.load(), 1);
  EXPECT_EQ(hostHandlerDisplay.load(), display);
  // Nothing of the editor's stays installed.
  EXPECT_EQ(XSetErrorHandler(ProbeErrorHandler), HostErrorHandler);
  XSetErrorHandler(before);
}

// A connection of the editor's that breaks (the server went away for it)
// never ends the host: the editor lets go of the window and can open again.
TEST_F(EditorWindowX11, ABrokenConnectionOfTheEditorsNeverEndsTheHost)
{
#ifdef __SANITIZE_THREAD__
  // libX11 1.8's IO error path unlocks the display's mutex twice once the exit
  // handler returns; ThreadSanitizer stops there inside Xlib. The native and
  // linux trees run this test.
  GTEST_SKIP() << "libX11's IO error path under ThreadSanitizer";
#endif
  const int fd = editor->ConnectionDescriptor();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(shutdown(fd, SHUT_RDWR), 0);
  h.SetParameter(Tamblor::kTune, 0.3f);
  for (int i = 0; i < 3; ++i)
    h.Dispatch(effEditIdle);
  EXPECT_FALSE(editor->HasWindow());
  EXPECT_EQ(editor->BackBuffer(), nullptr);
  ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, AsPointer(parent)), 1);
  child = AsWindow(editor->GetNativeWindow());
  IdleUntilPainted(h);
  EXPECT_EQ(PixelsUnlikeTheBackBuffer(*this, child, editor), 0);
}
