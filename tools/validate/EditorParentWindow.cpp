/*
 * Provides a real top-level window for editor tests to open plugin editors in, with one of three
 * implementations picked at build time: Win32, Xlib, or a stub that refuses. Create must succeed
 * first; it stores the window in handle, and on X11 the display in connection, and the other
 * methods work from those. A failed Create leaves them null, which makes ChildCount answer 0 and
 * the destructor do nothing. The caller pumps between editor calls so that window events are taken
 * off the queue.
 */
#include "tools/validate/EditorParentWindow.h"

#ifdef _WIN32
#include <windows.h>

namespace validate {
namespace {

const char kClassName[] = "TamblorValidateParent";

bool RegisterParentClass()
{
  // The static runs the registration once per process, and later calls repeat its answer, a
  // failure included.
  static const bool registered = [] {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Win32 accepts a system colour index plus one in place of a brush handle; the plus one keeps
    // index 0 apart from a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    // GetLastError is read only when RegisterClassA answered 0. A class that is already there
    // serves as well as a new one.
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

BOOL CALLBACK CountChild(HWND, LPARAM counter)
{
  // The LPARAM carries the address of ChildCount's local counter, which outlives the enumeration.
  // Returning FALSE below would end it after the first child.
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

}  // namespace

bool EditorParentWindow::Supported()
{
  return true;
}

bool EditorParentWindow::Create(std::string* why)
{
  if (!RegisterParentClass()) {
    *why = "the parent window class could not be registered";
    return false;
  }
  HWND window = CreateWindowExA(0, kClassName, "tamblor-validate", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, 900, 700, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!window) {
    *why = "CreateWindowEx failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  handle = window;
  // Lets the messages posted by creating and showing the window be handled before an editor is put
  // in it.
  Pump(20);
  return true;
}

EditorParentWindow::~EditorParentWindow()
{
  if (handle)
    DestroyWindow(static_cast<HWND>(handle));
}

void EditorParentWindow::Pump(int milliseconds)
{
  // The tick count is 32 bits and wraps, so the loop tests the signed difference instead of
  // comparing times. With until at 10 just after a wrap and the clock 10 ticks before it, the
  // difference is 20 and the loop goes on.
  DWORD until = GetTickCount() + static_cast<DWORD>(milliseconds);
  do {
    MSG message;
    // The null window takes messages for all windows of this thread, so an editor's child windows
    // created on it are served too.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(5);
  } while (static_cast<LONG>(until - GetTickCount()) > 0);
}

int EditorParentWindow::ChildCount() const
{
  int count = 0;
  // EnumChildWindows descends into grandchildren by itself, so no recursion is needed as on X11.
  if (handle)
    EnumChildWindows(static_cast<HWND>(handle), CountChild, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace validate

#elif defined(TAMBLOR_VALIDATE_X11)
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

// Linux: a top-level X window on the display DISPLAY names, on a connection of
// its own (Linux hosts hand plugins an X window id).
namespace validate {
namespace {

Display* DisplayOf(void* connection)
{
  return static_cast<Display*>(connection);
}

// An X window id is an integer, not an address; this undoes the cast Create makes when it fills
// handle.
Window WindowOf(void* handle)
{
  return static_cast<Window>(reinterpret_cast<uintptr_t>(handle));
}

int CountBelow(Display* display, Window window)
{
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  // XQueryTree lists direct children only, hence the recursion: a child that holds two windows
  // gives 1 + 2 = 3. A query that fails counts as no children.
  if (!XQueryTree(display, window, &root, &parent, &children, &count))
    return 0;
  int total = static_cast<int>(count);
  for (unsigned int i = 0; i < count; ++i)
    total += CountBelow(display, children[i]);
  // Xlib allocates the list and the caller must free it; it is null for a window without children.
  if (children)
    XFree(children);
  return total;
}

}  // namespace

bool EditorParentWindow::Supported()
{
  return true;
}

bool EditorParentWindow::Create(std::string* why)
{
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    *why = "no X display (DISPLAY is \"" + std::string(XDisplayName(nullptr)) + "\")";
    return false;
  }
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 900, 700, 0, 0, 0);
  // Must come before XMapWindow: without this mask the MapNotify would not be delivered and the
  // loop below would block for good.
  XSelectInput(display, window, StructureNotifyMask);
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.window == window)
      break;
  }
  // Stored only once the window is mapped. Both members are set together, so testing connection is
  // enough in the other methods.
  connection = display;
  handle = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
  return true;
}

EditorParentWindow::~EditorParentWindow()
{
  if (!connection)
    return;
  // The window goes first because destroying it needs the connection that the next line closes.
  XDestroyWindow(DisplayOf(connection), WindowOf(handle));
  XCloseDisplay(DisplayOf(connection));
}

void EditorParentWindow::Pump(int milliseconds)
{
  if (!connection)
    return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  do {
    // Events are taken off the queue and dropped. XPending also flushes requests still waiting in
    // the output buffer. The loop body runs at least once, even for 0 milliseconds.
    while (XPending(DisplayOf(connection)) > 0) {
      XEvent event;
      XNextEvent(DisplayOf(connection), &event);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < until);
}

int EditorParentWindow::ChildCount() const
{
  if (!connection)
    return 0;
  // Sends waiting requests and waits until the server has handled them; False keeps the queued
  // events for Pump.
  XSync(DisplayOf(connection), False);
  return CountBelow(DisplayOf(connection), WindowOf(handle));
}

}  // namespace validate

#else

namespace validate {

bool EditorParentWindow::Supported()
{
  return false;
}

// Leaves handle null. RunEditor asks Supported first and skips, so it does not get here in such a
// build.
bool EditorParentWindow::Create(std::string* why)
{
  *why = "this build has no window system (no X11)";
  return false;
}

EditorParentWindow::~EditorParentWindow() = default;
void EditorParentWindow::Pump(int) {}
int EditorParentWindow::ChildCount() const
{
  return 0;
}

}  // namespace validate
#endif
