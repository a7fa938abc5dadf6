#pragma once
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "graphics/IBounds.h"

class RasterBitmap;

// Copies regions of the editor's back buffer onto its X window: through a
// shared-memory image where the server offers MIT-SHM, otherwise through a
// plain XPutImage. The window's visual must be true colour with 8 bits each
// of red, green and blue at the positions of the back buffer's pixels.
// Used under the editor's window lock only.
class X11ImagePresenter
{
public:
  X11ImagePresenter(Display* display, Visual* visual, int depth, int width, int height);
  ~X11ImagePresenter();
  X11ImagePresenter(const X11ImagePresenter&) = delete;
  X11ImagePresenter& operator=(const X11ImagePresenter&) = delete;

  // Whether the image could be made; a presenter that failed presents nothing.
  bool Ready() const { return image != nullptr; }
  bool UsesSharedMemory() const { return shared; }
  // Copies region of source onto window at the same place; answers whether it did.
  bool Present(Window window, GC gc, const RasterBitmap& source, const IBounds& region);

  // Whether a visual carries the back buffer's pixels as they are.
  static bool VisualFits(const Visual* visual, int depth);

private:
  bool MakeSharedImage(Visual* visual, int depth);
  bool MakePlainImage(Visual* visual, int depth);
  void CopyRegion(const RasterBitmap& source, const IBounds& region);

  Display* display;
  int width;
  int height;
  XImage* image = nullptr;
  XShmSegmentInfo segment = {};
  bool shared = false;
};
