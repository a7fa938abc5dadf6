// Tamblor.clap's editor in a host's window, as a CLAP host opens it: created,
// embedded in the host's window, driven by the host's main loop, edits coming
// back as balanced gestures (through params flush while the host does not
// process, inside process while it does), destroyed, also after the host has
// destroyed its own window first.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "instrument/TamblorSetup.h"
#include "tests/clap_plugin/ClapTestHost.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "tests/support/X11HostWindow.h"
#endif

namespace {
const char* const kClapFile = TAMBLOR_CLAP_FILE;
constexpr clap_id kTune = TamblorParameters::kTune;
constexpr clap_id kLongDecay = TamblorParameters::kLongDecay;
constexpr int kTuneX = 74, kTuneY = 111;             // centre of the TUNE knob
constexpr int kLongDecayX = 156, kLongDecayY = 288;  // inside the LONG DECAY switch

using Clock = std::chrono::steady_clock;

// Every value inside one begin / end of its parameter, every begin ended.
bool Balanced(const std::vector<OutEvent>& events, clap_id param)
{
  bool open = false;
  int values = 0;
  for (const OutEvent& e : events) {
    if (e.param != param)
      continue;
    if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) {
      if (open)
        return false;
      open = true;
    } else if (e.type == CLAP_EVENT_PARAM_GESTURE_END) {
      if (!open)
        return false;
      open = false;
    } else if (e.type == CLAP_EVENT_PARAM_VALUE) {
      if (!open)
        return false;
      ++values;
    }
  }
  return !open && values > 0;
}

class ClapEditor : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string error;
    ASSERT_TRUE(library.Load(kClapFile, &error)) << error;
    ASSERT_TRUE(host.Create(library, &error)) << error;
    gui = host.Extension<clap_plugin_gui>(CLAP_EXT_GUI);
    params = host.Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
    ASSERT_TRUE(gui && params);
    OpenPlatform();
  }
  void TearDown() override
  {
    host.Destroy();
    ClosePlatform();
  }

  // Opens the editor in a new host window; true when it is shown.
  bool Open()
  {
    parent = MakeParent();
    if (!gui->is_api_supported(host.Plugin(), Api(), false) || !gui->create(host.Plugin(), Api(), false))
      return false;
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(gui->get_size(host.Plugin(), &w, &h));
    EXPECT_EQ(w, 336u);
    EXPECT_EQ(h, 511u);
    EXPECT_FALSE(gui->can_resize(host.Plugin()));
    clap_window window = Window(parent);
    return gui->set_parent(host.Plugin(), &window) && gui->show(host.Plugin());
  }
  // The host's main loop for a while: window messages or X events, and our timer.
  void RunMainLoop(int milliseconds)
  {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    do {
      PumpPlatform();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (Clock::now() < end);
  }
  // Main loop until the plugin asks for a flush (it has edits to hand over).
  bool RunUntilFlushRequested(int before)
  {
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < end) {
      PumpPlatform();
      double v = 0.0;
      params->get_value(host.Plugin(), kTune, &v);  // hosts read values from their main loop
      if (host.flushRequests.load() > before)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  std::vector<OutEvent> Flush()
  {
    EventList none;
    OutputList out;
    params->flush(host.Plugin(), none.List(), out.List());
    return out.events;
  }
  double Value(clap_id id)
  {
    double v = -99.0;
    params->get_value(host.Plugin(), id, &v);
    return v;
  }

  // Platform parts.
  void OpenPlatform();
  void ClosePlatform();
  const char* Api();
  clap_window Window(uintptr_t w);
  uintptr_t MakeParent();
  void DestroyParent();
  void PumpPlatform();
  void Drag(int x, int y, int dy);
  void Click(int x, int y);

  ClapLibrary library;
#ifdef _WIN32
  ClapTestHost host;
#else
  ClapTestHost host{ClapTestHost::Options{true, true}};
#endif
  const clap_plugin_gui* gui = nullptr;
  const clap_plugin_params* params = nullptr;
  uintptr_t parent = 0;
#ifndef _WIN32
  Display* display = nullptr;
#endif
};

#ifdef _WIN32
LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
  return DefWindowProcA(w, m, wp, lp);
}

void ClapEditor::OpenPlatform()
{
  WNDCLASSA wc = {};
  wc.lpfnWndProc = &ParentProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ClapTestParent";
  RegisterClassA(&wc);
}
void ClapEditor::ClosePlatform()
{
  DestroyParent();
}
const char* ClapEditor::Api()
{
  return CLAP_WINDOW_API_WIN32;
}
clap_window ClapEditor::Window(uintptr_t w)
{
  clap_window window;
  window.api = CLAP_WINDOW_API_WIN32;
  window.win32 = reinterpret_cast<void*>(w);
  return window;
}
uintptr_t ClapEditor::MakeParent()
{
  HWND w = CreateWindowExA(0, "ClapTestParent", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 420, 600, nullptr,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
  return reinterpret_cast<uintptr_t>(w);
}
void ClapEditor::DestroyParent()
{
  if (parent)
    DestroyWindow(reinterpret_cast<HWND>(parent));
  parent = 0;
}
void ClapEditor::PumpPlatform()
{
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}
HWND EditorWindowOf(uintptr_t parent)
{
  return FindWindowExA(reinterpret_cast<HWND>(parent), nullptr, nullptr, nullptr);
}
void ClapEditor::Drag(int x, int y, int dy)
{
  HWND child = EditorWindowOf(parent);
  SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - dy / 2));
  SendMessageA(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - dy));
  SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(x, y - dy));
}
void ClapEditor::Click(int x, int y)
{
  HWND child = EditorWindowOf(parent);
  SendMessageA(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(child, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}
#else
int ThreadCount()
{
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks))
      count += entry->d_name[0] != '.' ? 1 : 0;
    closedir(tasks);
  }
  return count;
}

void ClapEditor::OpenPlatform()
{
  display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr) << "no X display: these tests run on the Xvfb of scripts/run-tests";
}
void ClapEditor::ClosePlatform()
{
  DestroyParent();
  if (display)
    XCloseDisplay(display);
  display = nullptr;
}
const char* ClapEditor::Api()
{
  return CLAP_WINDOW_API_X11;
}
clap_window ClapEditor::Window(uintptr_t w)
{
  clap_window window;
  window.api = CLAP_WINDOW_API_X11;
  window.x11 = static_cast<clap_xwnd>(w);
  return window;
}
uintptr_t ClapEditor::MakeParent()
{
  return MapHostWindow(display, 40, 30);
}
void ClapEditor::DestroyParent()
{
  if (parent && display) {
    XDestroyWindow(display, parent);
    XSync(display, False);
  }
  parent = 0;
}
// The host's main loop: our descriptor when it is readable, and our timer.
void ClapEditor::PumpPlatform()
{
  const auto* timers = host.Extension<clap_plugin_timer_support>(CLAP_EXT_TIMER_SUPPORT);
  const auto* fds = host.Extension<clap_plugin_posix_fd_support>(CLAP_EXT_POSIX_FD_SUPPORT);
  if (host.descriptor.load() >= 0)
    fds->on_fd(host.Plugin(), host.descriptor.load(), CLAP_POSIX_FD_READ);
  if (host.timersRegistered.load() > host.timersUnregistered.load())
    timers->on_timer(host.Plugin(), host.timerId);
}
::Window EditorWindowOf(Display* display, uintptr_t parent)
{
  ::Window root = 0, up = 0, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, parent, &root, &up, &children, &count);
  const ::Window child = count > 0 ? children[0] : 0;
  if (children)
    XFree(children);
  return child;
}
void ClapEditor::Drag(int x, int y, int dy)
{
  const ::Window child = EditorWindowOf(display, parent);
  MovePointerTo(display, child, x, y);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  RunMainLoop(50);
  MovePointerTo(display, child, x, y - dy / 2);
  RunMainLoop(50);
  MovePointerTo(display, child, x, y - dy);
  RunMainLoop(50);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}
void ClapEditor::Click(int x, int y)
{
  MovePointerTo(display, EditorWindowOf(display, parent), x, y);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
}
#endif
}  // namespace

TEST_F(ClapEditor, EditsReachTheHostAsBalancedGesturesThroughFlushAndProcess)
{
  // Every request the editor's edits cause comes with our lock free.
  host.probeLockFree = true;
#ifndef _WIN32
  const int threadsBefore = ThreadCount();
#endif
  ASSERT_TRUE(Open());
#ifndef _WIN32
  // The host drives the editor: a timer and the X connection, no thread of ours.
  EXPECT_EQ(host.timersRegistered.load(), 1);
  EXPECT_EQ(host.descriptorsRegistered.load(), 1);
  EXPECT_GE(host.descriptor.load(), 0);
  host.JoinProbes();  // the test's own readers
  EXPECT_EQ(ThreadCount(), threadsBefore);
#endif
  RunMainLoop(200);

  // Stopped host: a drag on TUNE asks for a flush, which hands over one gesture.
  const double tuneBefore = Value(kTune);
  Drag(kTuneX, kTuneY, 40);
  ASSERT_TRUE(RunUntilFlushRequested(0));
  RunMainLoop(100);
  const std::vector<OutEvent> flushed = Flush();
  EXPECT_TRUE(Balanced(flushed, kTune));
  ASSERT_FALSE(flushed.empty());
  EXPECT_NE(Value(kTune), tuneBefore);
  double lastValue = 0.0;
  for (const OutEvent& e : flushed) {
    if (e.type == CLAP_EVENT_PARAM_VALUE)
      lastValue = e.value;
    EXPECT_EQ(e.time, 0u);
    EXPECT_EQ(e.flags & CLAP_EVENT_DONT_RECORD, 0u);
  }
  EXPECT_EQ(lastValue, Value(kTune));
  EXPECT_TRUE(Flush().empty());  // handed over once

  // Processing host: a click on LONG DECAY comes out of the next block, no flush asked.
  ASSERT_TRUE(host.Activate(48000.0, 256));
  const int requests = host.flushRequests.load();
  Click(kLongDecayX, kLongDecayY);
  RunMainLoop(200);
  EventList none;
  OutputList out;
  std::vector<float> l, r;
  host.Process(256, none, &out, &l, &r);
  EXPECT_TRUE(Balanced(out.events, kLongDecay));
  EXPECT_EQ(Value(kLongDecay), 1.0);
  EXPECT_EQ(host.flushRequests.load(), requests);
  host.Deactivate();

  gui->destroy(host.Plugin());
#ifndef _WIN32
  EXPECT_EQ(host.timersUnregistered.load(), 1);
  EXPECT_EQ(host.descriptorsUnregistered.load(), 1);
#endif
  EXPECT_EQ(host.callsFromOtherThreads.load(), 0);
  host.JoinProbes();
  EXPECT_GT(host.probedCalls.load(), 0);
  EXPECT_EQ(host.probesAnswered.load(), host.probedCalls.load());
}

TEST_F(ClapEditor, AHostThatDestroysItsWindowFirstCanOpenTheEditorAgain)
{
  ASSERT_TRUE(Open());
  RunMainLoop(100);
  DestroyParent();
  RunMainLoop(100);
  gui->destroy(host.Plugin());
  ASSERT_TRUE(Open());
  RunMainLoop(100);
  Click(kLongDecayX, kLongDecayY);
  ASSERT_TRUE(RunUntilFlushRequested(0));
  RunMainLoop(100);
  EXPECT_TRUE(Balanced(Flush(), kLongDecay));
  gui->destroy(host.Plugin());
}

#ifndef _WIN32
// A host without timers: the editor runs on a thread of its own, and that
// thread never calls the host; the edit is asked for from the host's thread.
TEST_F(ClapEditor, WithoutTheHostsTimersTheEditorsOwnThreadNeverCallsTheHost)
{
  host.Destroy();
  ClapTestHost::Options none;
  ClapTestHost plain(none);
  std::string error;
  ASSERT_TRUE(plain.Create(library, &error)) << error;
  const auto* plainGui = plain.Extension<clap_plugin_gui>(CLAP_EXT_GUI);
  const auto* plainParams = plain.Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  parent = MakeParent();
  ASSERT_TRUE(plainGui->create(plain.Plugin(), Api(), false));
  clap_window window = Window(parent);
  ASSERT_TRUE(plainGui->set_parent(plain.Plugin(), &window));
  EXPECT_EQ(plain.timersRegistered.load(), 0);
  Click(kLongDecayX, kLongDecayY);
  // Only the editor's thread sees the click; the host's thread only reads values.
  const auto end = Clock::now() + std::chrono::seconds(10);
  double v = 0.0;
  while (plain.flushRequests.load() == 0 && Clock::now() < end) {
    plainParams->get_value(plain.Plugin(), kLongDecay, &v);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(plain.flushRequests.load(), 0);
  EventList noEvents;
  OutputList out;
  plainParams->flush(plain.Plugin(), noEvents.List(), out.List());
  EXPECT_TRUE(Balanced(out.events, kLongDecay));
  plainGui->destroy(plain.Plugin());
  EXPECT_EQ(plain.callsFromOtherThreads.load(), 0);
}
#endif

TEST_F(ClapEditor, OnlyTheEmbeddedWindowOfThisSystemAtItsOwnSize)
{
  EXPECT_FALSE(gui->is_api_supported(host.Plugin(), Api(), true));
  EXPECT_FALSE(gui->is_api_supported(host.Plugin(), CLAP_WINDOW_API_COCOA, false));
  EXPECT_FALSE(gui->create(host.Plugin(), Api(), true));
  uint32_t w = 0, h = 0;
  EXPECT_FALSE(gui->get_size(host.Plugin(), &w, &h));  // nothing before create
  ASSERT_TRUE(gui->create(host.Plugin(), Api(), false));
  EXPECT_TRUE(gui->set_size(host.Plugin(), 336, 511));
  EXPECT_FALSE(gui->set_size(host.Plugin(), 400, 511));
  gui->destroy(host.Plugin());
}
