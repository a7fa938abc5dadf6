#include "win/IGraphicsWinProcs.h"

#include <windowsx.h>

#include <atomic>

#include "core/IAudioPlugin.h"
#include "graphics/IControl.h"
#include "graphics/IImageResource.h"
#include "graphics/RasterSysBitmap.h"
#include "win/EditorWindowLink.h"
#include "win/KeyTranslation.h"

const char kEditorWindowClass[] = "IAudioPluginWndClass";

namespace {

constexpr UINT_PTR kRepaintTimer = 2;
// Posted to a window closed from another thread: its own thread destroys it.
constexpr UINT kDestroyOnOwnThread = WM_APP + 0x2B1;

// Shared by every editor of the library; touched on the GUI thread, and by an
// editor destroyed from another thread.
std::atomic<int> windowClassUsers{0};
double editorFrameRate = 25.0;

IPointerState PointerStateFromKeys(WPARAM keys)
{
  IPointerState state;
  state.left = (keys & MK_LBUTTON) != 0;
  state.right = (keys & MK_RBUTTON) != 0;
  state.shift = (keys & MK_SHIFT) != 0;
  state.ctrl = (keys & MK_CONTROL) != 0;
  state.alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  return state;
}

// A child window that is not an MDI child: the host's own frame around us.
bool IsPlainChildWindow(HWND hwnd)
{
  return (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) != 0 && (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD) == 0;
}

void GrowWindow(HWND hwnd, const RECT& outer, int dw, int dh)
{
  SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left + dw, outer.bottom - outer.top + dh,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT ToRect(const IBounds& b)
{
  RECT r = {b.left, b.top, b.right, b.bottom};
  return r;
}

bool OnThreadOf(HWND hwnd)
{
  return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// A window closed from another thread lives on until its own thread handles
// the posted destruction, maybe after the host has unloaded the library: the
// library is pinned so the window's procedure stays where it is. Pinned for
// the process's life: nothing can safely drop the last reference from inside
// the procedure it keeps alive.
void KeepLibraryLoaded()
{
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                     reinterpret_cast<LPCSTR>(&IGraphicsWinProcs::EditorWindowProc), &self);
}

// The window's share of its link, kept in its user data.
std::shared_ptr<IEditorWindowLink>* HeldLink(HWND hwnd)
{
  return reinterpret_cast<std::shared_ptr<IEditorWindowLink>*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// By procedure, not class name: another library may register the same name.
bool IsEditorWindow(HWND hwnd)
{
  return hwnd != nullptr &&
         GetWindowLongPtrA(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(IGraphicsWinProcs::EditorWindowProc);
}

}  // namespace

IGraphicsWin::IGraphicsWin(IAudioPlugin* plugin, int width, int height, int frameRate)
    : IGraphics(plugin, width, height, frameRate)
{}

IGraphicsWin::~IGraphicsWin()
{
  if (window != nullptr) {
    ReleaseCapture();
    const bool ownThread = OnThreadOf(window);
    HWND letGo = LetGoOfWindow(!ownThread);
    DestroyLetGoWindow(letGo);
  }
  delete[] customColours;
  customColours = nullptr;
}

int IGraphicsWin::WindowClassUsers()
{
  return windowClassUsers;
}

void IGraphicsWin::CreateBackBuffer()
{
  if (window != nullptr)
    IGraphics::CreateBackBuffer();
}

// A window still being destroyed keeps the class registered; the next open
// then finds it registered and the next close unregisters it.
void IGraphicsWin::ReleaseWindowClass(void* module)
{
  if (windowClassUsers > 0 && --windowClassUsers == 0) {
    UnregisterClassA(kEditorWindowClass, static_cast<HINSTANCE>(module));
  }
}

// DestroyWindow refuses windows of other threads: those are handed to their
// own thread, which destroys them and gives up the class there.
void IGraphicsWin::DestroyLetGoWindow(HWND__* letGo)
{
  if (OnThreadOf(letGo)) {
    DestroyWindow(letGo);  // takes its timer and any entry box with it
    ReleaseWindowClass(moduleHandle);
  } else {
    KeepLibraryLoaded();
    PostMessageA(letGo, kDestroyOnOwnThread, 0, 0);
  }
}

HWND__* IGraphicsWin::LetGoOfWindow(bool waitForMessage)
{
  HWND letGo = window;
  std::shared_ptr<IEditorWindowLink> link = std::move(windowLink);
  if (link) {
    std::unique_lock<std::recursive_mutex> message(link->inMessage, std::defer_lock);
    if (waitForMessage)
      message.lock();
    link->editor = nullptr;
    // The box goes with the window, after this; its font must outlive it.
    if (entryWindow != nullptr) {
      link->orphanFont = entryFont;
      entryFont = nullptr;
    }
  }
  // The box gets its own procedure back first.
  if (entryWindow != nullptr)
    SetWindowLongPtrA(entryWindow, GWLP_WNDPROC, entryOldProc);
  window = nullptr;
  ClearEntryMembers();
  ReleaseBackBuffer();
  return letGo;
}

void IGraphicsWin::WindowDestroyedFromOutside()
{
  ReleaseCapture();
  LetGoOfWindow(false);
  ReleaseWindowClass(moduleHandle);
}

void* IGraphicsWin::OpenEditorWindow(void* parent)
{
  HWND parentHwnd = static_cast<HWND>(parent);
  int x = 0, y = 0, w = Width(), h = Height();
  parentWindow = parentHwnd;

  // Opened again without a close: the new window takes the old one's place,
  // measured in the parent's client area (where child positions live, inside
  // any border and caption of the parent).
  if (window != nullptr) {
    RECT oldRect = {0, 0, 0, 0};
    GetWindowRect(window, &oldRect);
    POINT corner = {oldRect.left, oldRect.top};
    ScreenToClient(parentHwnd, &corner);
    CloseEditorWindow();
    x = corner.x;
    y = corner.y;
    w = oldRect.right - oldRect.left;
    h = oldRect.bottom - oldRect.top;
  }

  if (windowClassUsers++ == 0) {
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = IGraphicsWinProcs::EditorWindowProc;
    wc.hInstance = static_cast<HINSTANCE>(moduleHandle);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kEditorWindowClass;
    RegisterClassA(&wc);
  }

  editorFrameRate = FrameRate();
  if (BackBuffer() == nullptr)
    IGraphics::CreateBackBuffer();
  std::shared_ptr<IEditorWindowLink> link = std::make_shared<IEditorWindowLink>();
  link->editor = this;
  HWND created = CreateWindowExA(0, kEditorWindowClass, "Tamblor editor", WS_CHILD | WS_VISIBLE, x, y, w, h, parentHwnd,
                                 nullptr, static_cast<HINSTANCE>(moduleHandle), link.get());
  if (created == nullptr) {
    link->editor = nullptr;
    ReleaseWindowClass(moduleHandle);
    ReleaseBackBuffer();
    return nullptr;
  }
  window = created;
  windowLink = std::move(link);
  MarkAllDirty();
  // The first paint (fonts found, images composed) before the host goes on.
  UpdateWindow(window);
  return window;
}

// From another thread it waits for a message the window is handling (that
// message may paint from the back buffer this releases); the host calls this
// without plugLock, which such a message may take for a moment.
void IGraphicsWin::CloseEditorWindow()
{
  if (window == nullptr)
    return;
  ReleaseCapture();  // a drag in progress ends with its endEdit
  // Messages sent while the window goes away belong to no open editor.
  const bool ownThread = OnThreadOf(window);
  HWND closing = LetGoOfWindow(!ownThread);
  DestroyLetGoWindow(closing);
}

void* IGraphicsWin::GetNativeWindow()
{
  return window;
}

bool IGraphicsWin::HasWindow()
{
  return window != nullptr;
}

bool IGraphicsWin::PresentRegion(const IBounds* region)
{
  if (window == nullptr || region == nullptr)
    return true;
  PAINTSTRUCT ps;
  HDC target = BeginPaint(window, &ps);
  RasterSysBitmap* buffer = BackBuffer();
  HDC source = buffer != nullptr ? static_cast<HDC>(buffer->DrawingContext()) : nullptr;
  if (target != nullptr && source != nullptr) {
    BitBlt(target, region->left, region->top, region->Width(), region->Height(), source, region->left, region->top,
           SRCCOPY);
  }
  EndPaint(window, &ps);
  return true;
}

void IGraphicsWin::SetEditorSize(int newWidth, int newHeight)
{
  if (newWidth == Width() && newHeight == Height())
    return;
  const int dw = newWidth - Width();
  const int dh = newHeight - Height();
  // The box belongs to a control the core is about to delete.
  CloseTextEntry();
  IGraphics::SetEditorSize(newWidth, newHeight);
  if (window == nullptr)
    return;

  RECT own, parentRect, grandRect;
  GetWindowRect(window, &own);
  HWND parent = nullptr, grandparent = nullptr;
  if (IsPlainChildWindow(window)) {
    parent = GetParent(window);
    if (parent != nullptr) {
      GetWindowRect(parent, &parentRect);
      if (IsPlainChildWindow(parent)) {
        grandparent = GetParent(parent);
        if (grandparent != nullptr)
          GetWindowRect(grandparent, &grandRect);
      }
    }
  }

  GrowWindow(window, own, dw, dh);
  const int api = Plugin() != nullptr ? Plugin()->PluginApi() : 0;
  if (api != 1 && api != 3) {
    if (parent != nullptr)
      GrowWindow(parent, parentRect, dw, dh);
    if (grandparent != nullptr)
      GrowWindow(grandparent, grandRect, dw, dh);
  }
  RECT all = {0, 0, newWidth, newHeight};
  InvalidateRect(window, &all, FALSE);
}

void IGraphicsWin::HidePointer()
{
  if (pointerHidden)
    return;
  POINT p;
  GetCursorPos(&p);
  hiddenPointerX = p.x;
  hiddenPointerY = p.y;
  ShowCursor(FALSE);
  pointerHidden = true;
}

void IGraphicsWin::ShowPointer()
{
  if (!pointerHidden)
    return;
  SetCursorPos(hiddenPointerX, hiddenPointerY);
  ShowCursor(TRUE);
  pointerHidden = false;
}

RasterBitmap* IGraphicsWin::LoadImageResource(int id, const char* name)
{
  if (!ImageNameIsPng(name))
    return nullptr;
  HMODULE module = static_cast<HMODULE>(moduleHandle);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "PNG");
  if (resource == nullptr)
    return nullptr;
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr)
    return nullptr;
  return DecodeImageResource(static_cast<const uint8_t*>(bytes), size);
}

void IGraphicsWin::RepaintDirtyRegion()
{
  IBounds dirty;
  if (!CollectDirtyRegion(&dirty))
    return;
  RECT r = ToRect(dirty);
  InvalidateRect(window, &r, FALSE);
  UpdateWindow(window);
}

intptr_t IGraphicsWin::HandleWindowMessage(unsigned int message, uintptr_t wParam, intptr_t lParam)
{
  if (entryWindow != nullptr) {
    bool consumed = false;
    const intptr_t answer = HandleEntryWindowMessage(message, wParam, lParam, &consumed);
    if (consumed)
      return answer;
  }

  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      return 0;

    case WM_PAINT: {
      RECT update;
      if (GetUpdateRect(window, &update, FALSE)) {
        IBounds region(update.left, update.top, update.right, update.bottom);
        PaintRegion(&region);
        // PaintRegion presents nothing for an empty editor; the region must
        // still be validated or Windows asks again for ever.
        ValidateRect(window, &update);
      }
      return 0;
    }

    case WM_CLOSE:
      CloseEditorWindow();
      return 0;

    case WM_TIMER:
      if (wParam == kRepaintTimer)
        RepaintDirtyRegion();
      return 0;

    case WM_MOUSEMOVE: {
      IPointerState state = PointerStateFromKeys(wParam);
      if (wParam & (MK_LBUTTON | MK_RBUTTON)) {
        if (GetCapture() == window && entryWindow == nullptr)
          RoutePointerDrag(x, y, &state);
      } else if (RouteHover(x, y, &state)) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = window;
        track.dwHoverTime = HOVER_DEFAULT;
        TrackMouseEvent(&track);
      }
      return 0;
    }

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      IPointerState state = PointerStateFromKeys(wParam);
      SetFocus(window);
      SetCapture(window);
      RoutePointerDown(x, y, &state);
      return 0;
    }

    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      IPointerState state = PointerStateFromKeys(wParam);
      // Released after the release is routed, so its capture change finds no drag to end.
      RoutePointerUp(x, y, &state);
      ::ReleaseCapture();
      return 0;
    }

    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != window)
        RouteCaptureLost();
      return 0;

    case WM_LBUTTONDBLCLK: {
      IPointerState state = PointerStateFromKeys(wParam);
      if (RouteDoubleClick(x, y, &state))
        SetCapture(window);
      return 0;
    }

    case WM_MOUSEWHEEL: {
      // The wheel reports screen coordinates.
      RECT outer;
      GetWindowRect(window, &outer);
      const int wx = x - outer.left;
      const int wy = y - outer.top;
      IPointerState state = PointerStateFromKeys(GET_KEYSTATE_WPARAM(wParam));
      const int notches = WheelNotches(GET_WHEEL_DELTA_WPARAM(wParam));
      const int index = FindControlAt(wx, wy, false);
      if (index >= 0)
        Control(index)->WheelTurn(wx, wy, &state, notches);
      return 0;
    }

    case WM_MOUSELEAVE:
      RouteLeave();
      return 0;

    case WM_KEYDOWN: {
      const int key = TranslateVirtualKey(static_cast<unsigned int>(wParam));
      if (key >= 0) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        if (RouteKeyPress(p.x, p.y, key))
          return 0;
      }
      // Keys the editor does not use belong to the host (transport, shortcuts).
      HWND root = GetAncestor(window, GA_ROOT);
      if (root != nullptr && root != window)
        SendMessageA(root, WM_KEYDOWN, wParam, lParam);
      return DefWindowProcA(window, message, wParam, lParam);
    }

    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

std::shared_ptr<IEditorWindowLink> IGraphicsWinProcs::LinkOf(HWND hwnd)
{
  std::shared_ptr<IEditorWindowLink>* held = IsEditorWindow(hwnd) ? HeldLink(hwnd) : nullptr;
  return held != nullptr ? *held : nullptr;
}

LRESULT CALLBACK IGraphicsWinProcs::EditorWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_NCCREATE) {
    IEditorWindowLink* link =
        static_cast<IEditorWindowLink*>(reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
    if (link != nullptr) {
      SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(new std::shared_ptr<IEditorWindowLink>(link->shared_from_this())));
    }
  } else if (message == kDestroyOnOwnThread) {
    // Closed from another thread: destroyed here, where DestroyWindow works,
    // and the class given up once the window is gone.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
    DestroyWindow(hwnd);
    IGraphicsWin::ReleaseWindowClass(module);
    return 0;
  } else if (message == WM_CREATE) {
    const double rate = editorFrameRate > 0.0 ? editorFrameRate : 1.0;
    SetTimer(hwnd, kRepaintTimer, static_cast<UINT>(1000.0 / rate), nullptr);
    SetFocus(hwnd);
    return 0;
  }
  std::shared_ptr<IEditorWindowLink>* held = HeldLink(hwnd);
  if (held == nullptr)
    return DefWindowProcA(hwnd, message, wParam, lParam);
  // A copy: the window's own share goes at WM_NCDESTROY, maybe inside this message.
  std::shared_ptr<IEditorWindowLink> link = *held;
  LRESULT answer = 0;
  {
    std::lock_guard<std::recursive_mutex> inMessage(link->inMessage);
    IGraphicsWin* editor = link->editor;
    if (editor == nullptr || editor->window != hwnd) {
      answer = DefWindowProcA(hwnd, message, wParam, lParam);
    } else if (message == WM_DESTROY) {
      // The editor's own closes let go first, so this destruction came from outside.
      editor->WindowDestroyedFromOutside();
      answer = DefWindowProcA(hwnd, message, wParam, lParam);
    } else {
      answer = editor->HandleWindowMessage(message, wParam, lParam);
    }
  }
  if (message == WM_NCDESTROY) {
    // The children (an entry box) are gone by now: their font may go too.
    if (void* font = link->orphanFont.exchange(nullptr))
      DeleteObject(static_cast<HFONT>(font));
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    delete held;
  }
  return answer;
}
