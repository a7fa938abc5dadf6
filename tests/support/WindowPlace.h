#pragma once
// Where a window stands inside its parent's client area and how large it is
// outside, compared whole so that a test names the place it expects in one line.
#include <windows.h>

#include <ostream>

struct WindowPlace
{
  long x, y, width, height;
  bool operator==(const WindowPlace& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

inline std::ostream& operator<<(std::ostream& out, const WindowPlace& p)
{
  return out << "(" << p.x << ", " << p.y << ") " << p.width << " x " << p.height;
}

// Main thread (the window's).
inline WindowPlace PlaceInParent(HWND window, HWND parent)
{
  RECT r;
  GetWindowRect(window, &r);
  POINT corner = {r.left, r.top};
  ScreenToClient(parent, &corner);
  return {corner.x, corner.y, r.right - r.left, r.bottom - r.top};
}
