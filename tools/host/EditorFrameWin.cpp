// The editor frame of the Windows builds: a top-level window whose client
// area holds the editor.
#include <windows.h>

#include <string>

#include "tools/host/EditorFrame.h"
#include "tools/host/PluginSession.h"

namespace {

constexpr const char* kWindowClass = "TamblorHostEditorFrame";
// With kIdleEveryMilliseconds this allows about 12 idle calls in one Pump (500 / 40), the first
// one 40 ms after the start.
constexpr DWORD kPumpMilliseconds = 500;
constexpr DWORD kIdleEveryMilliseconds = 40;

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  // The frame handles no message itself. Painting and mouse input inside the client area belong to
  // the editor's child window.
  return DefWindowProcA(window, message, wParam, lParam);
}

// Sizes the frame so that its client area matches the editor.
void FitFrame(HWND frame, int width, int height)
{
  // AdjustWindowRectEx grows the rectangle outwards, so left and top turn negative and the outer
  // size is a difference. With 8-pixel side borders a width of 400 becomes -8 to 408, or 416.
  RECT wanted = {0, 0, width, height};
  AdjustWindowRectEx(&wanted, DWORD(GetWindowLongPtrA(frame, GWL_STYLE)), FALSE,
                     DWORD(GetWindowLongPtrA(frame, GWL_EXSTYLE)));
  SetWindowPos(frame, nullptr, 0, 0, wanted.right - wanted.left, wanted.bottom - wanted.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PumpMessages(const EditorFrame::Idle& idle, DWORD milliseconds)
{
  // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from 0xFFFFFFF0
  // to 0x10 is still 32 ms.
  const DWORD start = GetTickCount();
  DWORD lastIdle = start;
  while (GetTickCount() - start < milliseconds) {
    MSG message;
    // The null window takes messages of every window on this thread, so those of an editor child
    // created here are dispatched too.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // The clock for idle starts with the pump, so a pump shorter than 40 ms, like the 20 ms ones
    // in DragPointer, normally ends without an idle call.
    if (GetTickCount() - lastIdle >= kIdleEveryMilliseconds) {
      idle();
      lastIdle = GetTickCount();
    }
    Sleep(5);
  }
}

// Client area as RGBA rows, read from the frame's device context (the
// editor's child window paints into the same screen area).
bool CaptureClient(HWND frame, int width, int height, std::vector<uint8_t>* rgba)
{
  HDC windowDc = GetDC(frame);
  if (!windowDc)
    return false;
  HDC memoryDc = CreateCompatibleDC(windowDc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel the rows need no padding, which lets the copy below run over one flat
  // index.
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (memoryDc && bitmap && bits) {
    HGDIOBJ previous = SelectObject(memoryDc, bitmap);
    ok = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
    // If the screen copy fails, the window is asked to draw its client area into the bitmap
    // instead.
    if (!ok)
      ok = PrintWindow(frame, memoryDc, PW_CLIENTONLY) != 0;
    // GDI may batch drawing calls; they must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    if (ok) {
      const uint8_t* source = static_cast<const uint8_t*>(bits);
      rgba->resize(size_t(width) * size_t(height) * 4);
      // The bitmap stores blue, green, red and an unused byte. Bytes 10 20 30 00 come out as 30 20
      // 10 FF, with alpha forced to opaque.
      for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        (*rgba)[i * 4 + 0] = source[i * 4 + 2];
        (*rgba)[i * 4 + 1] = source[i * 4 + 1];
        (*rgba)[i * 4 + 2] = source[i * 4 + 0];
        (*rgba)[i * 4 + 3] = 255;
      }
    }
    // A bitmap must not be deleted while it is selected into a device context, so the old one goes
    // back first. The pixels at bits vanish with the bitmap and are already copied by now.
    SelectObject(memoryDc, previous);
  }
  if (bitmap)
    DeleteObject(bitmap);
  if (memoryDc)
    DeleteDC(memoryDc);
  ReleaseDC(frame, windowDc);
  return ok;
}

// Real input, as a user's mouse gives it (SendInput): press at (x, y) of the
// frame's client area, move up dy pixels in two steps, release.
void DragPointer(const EditorFrame::Idle& idle, HWND frame, const PointerDrag& drag)
{
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
  auto send = [&](int x, int y, DWORD buttons) {
    POINT p = {x, y};
    ClientToScreen(frame, &p);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Absolute mouse coordinates run from 0 to 65535 across the primary screen, whatever its
    // resolution. Half the divisor is added to round to nearest: on a 1920-pixel screen x = 960
    // gives (62913600 + 959) / 1919 = 32785.
    input.mi.dx = LONG((p.x * 65535LL + (screenWidth - 1) / 2) / (screenWidth - 1));
    input.mi.dy = LONG((p.y * 65535LL + (screenHeight - 1) / 2) / (screenHeight - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    SendInput(1, &input, sizeof input);
    PumpMessages(idle, 20);
  };
  // The pointer has to be in place before the button goes down. With y = 100 and dy = 40 the moves
  // then go to 80 and 60, and the release happens at 60.
  send(drag.x, drag.y, 0);
  send(drag.x, drag.y, MOUSEEVENTF_LEFTDOWN);
  send(drag.x, drag.y - drag.dy / 2, 0);
  send(drag.x, drag.y - drag.dy, 0);
  send(drag.x, drag.y - drag.dy, MOUSEEVENTF_LEFTUP);
}

HWND CreateFrame(int width, int height)
{
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = FrameProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);
  // No WS_CLIPCHILDREN: the frame's device context must see the editor's pixels.
  HWND frame = CreateWindowExA(0, kWindowClass, "tamblor-host editor", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                               nullptr, windowClass.hInstance, nullptr);
  if (frame) {
    // The window starts at a placeholder size because FitFrame reads the styles from an existing
    // window.
    FitFrame(frame, width, height);
    ShowWindow(frame, SW_SHOWNORMAL);
    UpdateWindow(frame);
  }
  return frame;
}

class WinEditorFrame final : public EditorFrame
{
public:
  explicit WinEditorFrame(HWND frame) : frame_(frame) {}

  ~WinEditorFrame() override
  {
    // The window goes first, since a class cannot be unregistered while a window of it exists.
    DestroyWindow(frame_);
    UnregisterClassA(kWindowClass, GetModuleHandleA(nullptr));
  }

  void* ParentHandle() override { return frame_; }
  void Fit(int width, int height) override { FitFrame(frame_, width, height); }
  void Pump(const Idle& idle) override { PumpMessages(idle, kPumpMilliseconds); }
  void Drag(const Idle& idle, const PointerDrag& drag) override { DragPointer(idle, frame_, drag); }
  bool Capture(int width, int height, std::vector<uint8_t>* rgba) override
  {
    return CaptureClient(frame_, width, height, rgba);
  }

private:
  HWND frame_;
};

}  // namespace

std::unique_ptr<EditorFrame> OpenEditorFrame(int width, int height)
{
  HWND frame = CreateFrame(width, height);
  if (!frame) {
    ReportError("cannot create a window (error " + std::to_string(GetLastError()) + ")");
    return nullptr;
  }
  // From here the returned object owns the window and destroys it.
  return std::make_unique<WinEditorFrame>(frame);
}
