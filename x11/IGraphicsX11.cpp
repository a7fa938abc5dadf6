#include "x11/IGraphicsX11.h"

#include <cstdint>
#include <mutex>

#include "core/IAudioPlugin.h"
#include "graphics/IControl.h"
#include "graphics/RasterSysBitmap.h"
#include "x11/X11DoubleClick.h"
#include "x11/X11KeyTranslation.h"

// After the editor's headers: Xlib defines KeyPress, a control operation's name, as a macro.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x11/X11ErrorTrap.h"
#include "x11/X11ImagePresenter.h"

// One open editor window and its private connection.
struct X11EditorWindow
{
  Display* display = nullptr;
  Window parent = 0;
  Window window = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  Colormap colormap = 0;  // ours only when the parent's visual did not fit
  std::unique_ptr<X11ImagePresenter> presenter;
  IBounds pendingExpose;
  X11DoubleClick clicks;
  bool captured = false;            // a press of ours holds the pointer (X's implicit grab)
  bool leaveRequested = false;      // a hover asked to hear when the pointer leaves
  bool mapped = false;              // shown once the first paint is in the back buffer
  std::atomic<bool> broken{false};  // the connection failed: no request on it again
};

namespace {

constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask |
                            KeyPressMask | StructureNotifyMask;

// A host that sends no idle call for this long never idles: the timer handles input.
constexpr auto kHostSilenceForInput = std::chrono::seconds(1);

Window WindowIdOf(void* value)
{
  return static_cast<Window>(reinterpret_cast<uintptr_t>(value));
}

void* ValueOfWindowId(Window id)
{
  return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}

// Inside an error scope.
void CloseConnection(Display* display, bool broken)
{
  if (!broken)
    XSync(display, False);  // errors of the last requests still reach the trap
  X11ErrorTrap::Unwatch(display);
  XCloseDisplay(display);
}

// Xlib calls this when our connection breaks, instead of ending the process;
// the editor then lets go of the window at its next look.
void ConnectionBroke(Display*, void* window)
{
  static_cast<X11EditorWindow*>(window)->broken.store(true);
}

// Inside an error scope. Opens a connection of our own and creates the child
// window on it, not yet shown; null when the parent is not a window or the
// server refuses.
std::unique_ptr<X11EditorWindow> CreateChildWindow(Window parent, int x, int y, int w, int h, int bufferWidth,
                                                   int bufferHeight)
{
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return nullptr;
  X11ErrorTrap::Watch(display);
  auto made = std::make_unique<X11EditorWindow>();
  XSetIOErrorExitHandler(display, ConnectionBroke, made.get());
  made->display = display;
  made->parent = parent;

  XWindowAttributes parentAttributes;
  bool ok = XGetWindowAttributes(display, parent, &parentAttributes) != 0;
  Visual* visual = ok ? parentAttributes.visual : nullptr;
  int depth = ok ? parentAttributes.depth : 0;
  XSetWindowAttributes attributes = {};
  attributes.background_pixmap = None;  // the editor paints every pixel; no flash of background
  attributes.event_mask = kEventMask;
  unsigned long mask = CWBackPixmap | CWEventMask;
  if (ok && !X11ImagePresenter::VisualFits(visual, depth)) {
    XVisualInfo info;
    ok = XMatchVisualInfo(display, DefaultScreen(display), 24, TrueColor, &info) &&
         X11ImagePresenter::VisualFits(info.visual, 24);
    if (ok) {
      visual = info.visual;
      depth = 24;
      made->colormap = XCreateColormap(display, parent, visual, AllocNone);
      attributes.colormap = made->colormap;
      attributes.border_pixel = 0;
      mask |= CWColormap | CWBorderPixel;
    }
  }
  if (ok) {
    made->window = XCreateWindow(display, parent, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, depth,
                                 InputOutput, visual, mask, &attributes);
    made->gc = XCreateGC(display, made->window, 0, nullptr);
    // The host hiding its window mid-drag takes our pointer grab with it.
    XSelectInput(display, parent, StructureNotifyMask);
    XSync(display, False);
    ok = X11ErrorTrap::ErrorCount(display) == 0;
  }
  if (ok) {
    made->visual = visual;
    made->depth = depth;
    made->presenter = std::make_unique<X11ImagePresenter>(display, visual, depth, bufferWidth, bufferHeight);
    ok = made->presenter->Ready();
  }
  if (!ok) {
    made->presenter.reset();
    CloseConnection(display, made->broken);  // takes the window, GC and colormap with it
    return nullptr;
  }
  return made;
}

IPointerState PointerStateOf(unsigned int state)
{
  IPointerState s;
  s.left = (state & Button1Mask) != 0;
  s.right = (state & Button3Mask) != 0;
  s.shift = (state & ShiftMask) != 0;
  s.ctrl = (state & ControlMask) != 0;
  s.alt = (state & Mod1Mask) != 0;
  return s;
}

unsigned int MaskOfButton(unsigned int button)
{
  switch (button) {
    case 1:
      return Button1Mask;
    case 2:
      return Button2Mask;
    case 3:
      return Button3Mask;
    default:
      return 0;
  }
}

// The host's top-level window: the ancestor whose parent is the root.
Window TopLevelOf(Display* display, Window window)
{
  Window current = window;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count))
      return 0;
    if (children)
      XFree(children);
    if (parent == 0 || parent == root)
      return current;
    current = parent;
  }
}

}  // namespace

// The X events of the editor window, mapped to the core's routes by the rules
// the Windows window applies to its messages. Under editorLock. The keyboard
// focus is taken on a press inside the window only, never on a map: a host's
// window keeps its keys until the user clicks the editor.
struct IGraphicsX11Events
{
  static void Handle(IGraphicsX11& editor, const XEvent& event)
  {
    X11EditorWindow& w = *editor.window;
    if (editor.handlingOnTimer && IsInput(event.type))
      ++editor.timerInputEvents;
    switch (event.type) {
      case Expose: {
        const XExposeEvent& e = event.xexpose;
        w.pendingExpose = w.pendingExpose.Union(IBounds(e.x, e.y, e.x + e.width, e.y + e.height));
        break;
      }
      case ButtonPress:
        Press(editor, event.xbutton);
        break;
      case ButtonRelease:
        Release(editor, event.xbutton);
        break;
      case MotionNotify:
        Motion(editor, event.xmotion);
        break;
      case LeaveNotify:
        Leave(editor, event.xcrossing);
        break;
      case KeyPress:
        Key(editor, event.xkey);
        break;
      case UnmapNotify:
        // Unviewable, the window loses the pointer grab of a drag.
        if (w.captured)
          LoseCapture(editor);
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == w.window)
          editor.ForgetWindow();
        break;
      default:
        break;
    }
  }

  static bool IsInput(int type)
  {
    return type == ButtonPress || type == ButtonRelease || type == MotionNotify || type == KeyPress;
  }

  static void LoseCapture(IGraphicsX11& editor)
  {
    editor.window->captured = false;
    editor.RouteCaptureLost();
  }

  // A drag whose buttons are all up, with no release of ours seen: the grab
  // ended elsewhere (the release went to another window).
  static bool ButtonsStillHeld(X11EditorWindow& w)
  {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(w.display, w.window, &root, &child, &rootX, &rootY, &x, &y, &mask))
      return false;
    return (mask & (Button1Mask | Button2Mask | Button3Mask)) != 0;
  }

  static void Press(IGraphicsX11& editor, const XButtonEvent& e)
  {
    X11EditorWindow& w = *editor.window;
    if (IsWheelButton(e.button)) {
      const int notches = WheelNotchesOfButton(e.button);
      if (notches == 0)
        return;
      IPointerState state = PointerStateOf(e.state);
      const int index = editor.FindControlAt(e.x, e.y, false);
      if (index >= 0)
        editor.Control(index)->WheelTurn(e.x, e.y, &state, notches);
      return;
    }
    const unsigned int mask = MaskOfButton(e.button);
    if (mask == 0)
      return;
    IPointerState state = PointerStateOf(e.state | mask);
    XSetInputFocus(w.display, w.window, RevertToParent, e.time);
    if (w.clicks.Press(e.button, e.x, e.y, static_cast<uint32_t>(e.time))) {
      // Only the left button has double clicks; the second press of another is swallowed.
      w.captured = e.button == 1 && editor.RouteDoubleClick(e.x, e.y, &state);
      return;
    }
    w.captured = true;
    editor.RoutePointerDown(e.x, e.y, &state);
  }

  static void Release(IGraphicsX11& editor, const XButtonEvent& e)
  {
    const unsigned int mask = MaskOfButton(e.button);
    if (mask == 0)
      return;
    IPointerState state = PointerStateOf(e.state & ~mask);
    editor.window->captured = false;
    editor.RoutePointerUp(e.x, e.y, &state);
  }

  static void Motion(IGraphicsX11& editor, const XMotionEvent& e)
  {
    X11EditorWindow& w = *editor.window;
    IPointerState state = PointerStateOf(e.state);
    if (e.state & (Button1Mask | Button3Mask)) {
      if (w.captured)
        editor.RoutePointerDrag(e.x, e.y, &state);
    } else if (editor.RouteHover(e.x, e.y, &state)) {
      w.leaveRequested = true;
    }
  }

  static void Leave(IGraphicsX11& editor, const XCrossingEvent& e)
  {
    X11EditorWindow& w = *editor.window;
    if (e.mode == NotifyGrab && w.captured) {
      LoseCapture(editor);  // another client's grab took the pointer
    } else if (e.mode == NotifyNormal && w.leaveRequested && !w.captured) {
      w.leaveRequested = false;
      editor.RouteLeave();
    }
  }

  static void Key(IGraphicsX11& editor, XKeyEvent e)
  {
    X11EditorWindow& w = *editor.window;
    const int key = TranslateKeySym(XLookupKeysym(&e, 0));
    if (key >= 0 && editor.RouteKeyPress(e.x, e.y, key))
      return;
    // Keys the editor does not use belong to the host (transport, shortcuts).
    const Window top = TopLevelOf(w.display, w.window);
    if (top == 0 || top == w.window)
      return;
    e.window = top;
    XEvent forwarded;
    forwarded.xkey = e;
    XSendEvent(w.display, top, True, KeyPressMask, &forwarded);
    XFlush(w.display);
  }
};

IGraphicsX11::IGraphicsX11(IAudioPlugin* owner, int w, int h, int rate) : IGraphics(owner, w, h, rate) {}

IGraphicsX11::~IGraphicsX11()
{
  CloseEditorWindow();
}

RasterBitmap* IGraphicsX11::LoadImageResource(int id, const char* name)
{
  return imageSource ? imageSource(id, name) : nullptr;
}

// Construction thread (attach: no window yet), or under editorLock (a resize).
void IGraphicsX11::CreateBackBuffer()
{
  if (window)
    IGraphics::CreateBackBuffer();
}

X11IdleClock::Duration IGraphicsX11::FramePeriod() const
{
  return std::chrono::milliseconds(1000 / (FrameRate() > 0 ? FrameRate() : 1));
}

void* IGraphicsX11::OpenEditorWindow(void* parent)
{
  const Window parentId = WindowIdOf(parent);
  if (parentId == 0)
    return nullptr;
  StopTimer();
  std::lock_guard<std::recursive_mutex> hold(editorLock);
  X11ErrorTrap::Scope trap;
  int x = 0, y = 0, w = Width(), h = Height();
  if (window) {
    // Opened again without a close: the new window takes the old one's place
    // in the parent, unless the host has destroyed it meanwhile.
    Window root = 0;
    int ox = 0, oy = 0;
    unsigned int ow = 0, oh = 0, border = 0, depth = 0;
    const unsigned long errors = X11ErrorTrap::ErrorCount(window->display);
    if (!window->broken && XGetGeometry(window->display, window->window, &root, &ox, &oy, &ow, &oh, &border, &depth) &&
        X11ErrorTrap::ErrorCount(window->display) == errors) {
      x = ox;
      y = oy;
      w = static_cast<int>(ow);
      h = static_cast<int>(oh);
    }
    DestroyWindowLocked();
  }
  window = CreateChildWindow(parentId, x, y, w, h, Width(), Height());
  if (!window)
    return nullptr;
  if (!BackBuffer())
    IGraphics::CreateBackBuffer();
  // The first paint (fonts found, images composed) happens before the window
  // is shown, so its first exposure only copies pixels.
  MarkAllDirty();
  const IBounds all(0, 0, Width(), Height());
  PaintRegion(&all);
  XMapWindow(window->display, window->window);
  XFlush(window->display);
  window->mapped = true;
  lastFrame = idleClock->Now();
  if (!hostDrivesIdle)
    timer = std::thread(&IGraphicsX11::RunTimer, this);
  return ValueOfWindowId(window->window);
}

int IGraphicsX11::EventDescriptor()
{
  std::lock_guard<std::recursive_mutex> hold(editorLock);
  return window ? ConnectionNumber(window->display) : -1;
}

void IGraphicsX11::CloseEditorWindow()
{
  StopTimer();
  std::lock_guard<std::recursive_mutex> hold(editorLock);
  X11ErrorTrap::Scope trap;
  if (window)
    DestroyWindowLocked();
}

void IGraphicsX11::PluginClosing()
{
  CloseEditorWindow();
}

void IGraphicsX11::DestroyWindowLocked()
{
  RouteCaptureLost();  // closed mid-drag: the gesture still ends
  const bool broken = window->broken;
  window->presenter.reset();
  // On a broken connection these only free Xlib's memory; nothing is sent.
  XFreeGC(window->display, window->gc);
  if (!broken) {
    XDestroyWindow(window->display, window->window);
    if (window->colormap)
      XFreeColormap(window->display, window->colormap);
  }
  CloseConnection(window->display, broken);
  window.reset();
  ReleaseBackBuffer();
}

void IGraphicsX11::ForgetWindow()
{
  RouteCaptureLost();
  // The window is gone with its parent: nothing of it is touched again.
  const bool broken = window->broken;
  window->presenter.reset();
  XFreeGC(window->display, window->gc);
  CloseConnection(window->display, broken);
  window.reset();
  ReleaseBackBuffer();
}

bool IGraphicsX11::WindowStillUsable()
{
  if (window && window->broken)
    ForgetWindow();
  return window != nullptr;
}

bool IGraphicsX11::HasWindow()
{
  std::lock_guard<std::recursive_mutex> hold(editorLock);
  return window != nullptr;
}

void* IGraphicsX11::GetNativeWindow()
{
  std::lock_guard<std::recursive_mutex> hold(editorLock);
  return window ? ValueOfWindowId(window->window) : nullptr;
}

int IGraphicsX11::ConnectionDescriptor()
{
  std::lock_guard<std::recursive_mutex> hold(editorLock);
  return window ? ConnectionNumber(window->display) : -1;
}

bool IGraphicsX11::UsesSharedMemory()
{
  std::lock_guard<std::recursive_mutex> hold(editorLock);
  return window && window->presenter->UsesSharedMemory();
}

bool IGraphicsX11::PresentRegion(const IBounds* region)
{
  std::lock_guard<std::recursive_mutex> hold(editorLock);
  if (!window || window->broken || !window->mapped || !region || !BackBuffer())
    return true;
  X11ErrorTrap::Scope trap;
  window->presenter->Present(window->window, window->gc, *BackBuffer(), *region);
  return true;
}

void IGraphicsX11::SetEditorSize(int newWidth, int newHeight)
{
  if (newWidth == Width() && newHeight == Height())
    return;
  std::lock_guard<std::recursive_mutex> hold(editorLock);
  X11ErrorTrap::Scope trap;
  IGraphics::SetEditorSize(newWidth, newHeight);
  if (!window || window->broken)
    return;
  // The host learns the new size from effEditGetRect; its own windows are its own.
  window->presenter.reset();
  window->presenter =
      std::make_unique<X11ImagePresenter>(window->display, window->visual, window->depth, newWidth, newHeight);
  XResizeWindow(window->display, window->window, static_cast<unsigned>(newWidth), static_cast<unsigned>(newHeight));
  window->pendingExpose = IBounds(0, 0, newWidth, newHeight);
}

void IGraphicsX11::HostIdle()
{
  const X11IdleClock::TimePoint now = idleClock->Now();
  lastHostIdle = now.time_since_epoch().count();
  // The timer may be painting this moment: this call then leaves the window to it.
  std::unique_lock<std::recursive_mutex> hold(editorLock, std::try_to_lock);
  if (!hold.owns_lock())
    return;
  X11ErrorTrap::Scope trap;
  if (!WindowStillUsable())
    return;
  Pump(now - lastFrame >= FramePeriod());
  WindowStillUsable();
}

void IGraphicsX11::Pump(bool frameDue)
{
  HandlePendingEvents();
  if (window && !window->broken && window->captured && !IGraphicsX11Events::ButtonsStillHeld(*window)) {
    HandlePendingEvents();  // the release may be on its way
    if (window && window->captured)
      IGraphicsX11Events::LoseCapture(*this);
  }
  if (window)
    PaintPending(frameDue);
  if (window && !window->broken)
    XFlush(window->display);  // a handler's requests (focus) leave now
}

void IGraphicsX11::HandlePendingEvents()
{
  if (!window || window->broken)
    return;
  Display* display = window->display;
  // A round trip: every event the server produced before now is here.
  XSync(display, False);
  while (window && !window->broken && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    IGraphicsX11Events::Handle(*this, event);
  }
}

void IGraphicsX11::HandleExposures()
{
  if (!window || window->broken)
    return;
  XEvent event;
  while (window && !window->broken &&
         (XCheckTypedWindowEvent(window->display, window->window, Expose, &event) ||
          XCheckTypedWindowEvent(window->display, window->window, DestroyNotify, &event)))
    IGraphicsX11Events::Handle(*this, event);
}

void IGraphicsX11::PaintPending(bool frameDue)
{
  IBounds region = window->pendingExpose;
  window->pendingExpose = IBounds();
  // Painting marks every control painted, so an exposure takes the dirty ones along.
  if (frameDue || !region.Empty()) {
    IBounds dirty;
    if (CollectDirtyRegion(&dirty))
      region = region.Union(dirty);
  }
  if (frameDue)
    lastFrame = idleClock->Now();
  if (!region.Empty())
    PaintRegion(&region);
}

bool IGraphicsX11::TimerTick()
{
  const X11IdleClock::TimePoint now = idleClock->Now();
  const X11IdleClock::Duration sinceIdle = now - X11IdleClock::TimePoint(X11IdleClock::Duration(lastHostIdle.load()));
  if (sinceIdle < 2 * FramePeriod())
    return true;  // the host drives the window
  std::unique_lock<std::recursive_mutex> hold(editorLock, std::try_to_lock);
  if (!hold.owns_lock())
    return true;  // the host's idle call has it this moment
  X11ErrorTrap::Scope trap;
  if (!WindowStillUsable())
    return false;
  if (sinceIdle >= kHostSilenceForInput) {
    // A host that never idles: its input is handled here, or never. What it
    // tells the host waits for the host's next call into the plugin (its next
    // block, in a host that plays), so this thread calls the host never and
    // no lock of ours is held when the host hears it.
    handlingOnTimer = true;
    Pump(true);
    handlingOnTimer = false;
  } else {
    HandleExposures();
    if (window)
      PaintPending(true);
  }
  ++timerFrames;
  return WindowStillUsable();
}

void IGraphicsX11::RunTimer()
{
  // The parameters this thread moves reach the host from the host's next call, not from here.
  IHostNoticeQueue::PluginThread ours(Plugin()->HostNotices());
  std::unique_lock<std::mutex> hold(timerLock);
  while (!timerStop) {
    idleClock->AwaitTick(hold, timerWake, FramePeriod(), timerStop);
    if (timerStop)
      break;
    hold.unlock();
    const bool open = TimerTick();
    hold.lock();
    if (!open)
      break;  // the host destroyed the window
  }
}

void IGraphicsX11::StopTimer()
{
  {
    std::lock_guard<std::mutex> hold(timerLock);
    timerStop = true;
  }
  timerWake.notify_all();
  if (timer.joinable() && timer.get_id() != std::this_thread::get_id())
    timer.join();
  std::lock_guard<std::mutex> hold(timerLock);
  timerStop = false;
}
