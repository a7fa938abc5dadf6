#include "tools/validate/EditorParentWindow.h"

#ifdef _WIN32
#include <windows.h>

namespace validate {
namespace {

const char kClassName[] = "TamblorValidateParent";

bool RegisterParentClass()
{
  static const bool registered = [] {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

BOOL CALLBACK CountChild(HWND, LPARAM counter)
{
  ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

}  // namespace

bool EditorParentWindow::Supported() { return true; }

bool EditorParentWindow::Create(std::string* why)
{
  if (!RegisterParentClass()) {
    *why = "the parent window class could not be registered";
    return false;
  }
  HWND window = CreateWindowExA(0, kClassName, "tamblor-validate", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                CW_USEDEFAULT, CW_USEDEFAULT, 900, 700, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) {
    *why = "CreateWindowEx failed (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  handle = window;
  Pump(20);
  return true;
}

EditorParentWindow::~EditorParentWindow()
{
  if (handle) DestroyWindow(static_cast<HWND>(handle));
}

void EditorParentWindow::Pump(int milliseconds)
{
  DWORD until = GetTickCount() + static_cast<DWORD>(milliseconds);
  do {
    MSG message;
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
  if (handle) EnumChildWindows(static_cast<HWND>(handle), CountChild, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace validate

#else

namespace validate {

bool EditorParentWindow::Supported() { return false; }

bool EditorParentWindow::Create(std::string* why)
{
  *why = "editors are only opened in Windows builds";
  return false;
}

EditorParentWindow::~EditorParentWindow() = default;
void EditorParentWindow::Pump(int) {}
int EditorParentWindow::ChildCount() const { return 0; }

}  // namespace validate
#endif
