#pragma once
// A host's window for editor tests on X11, and real pointer motion over a
// window (XTest), as a user's mouse makes it. Test thread.
// Include after the editor's headers: Xlib defines KeyPress as a macro.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// A 400 x 560 top-level window at (x, y), shown before it returns: an editor
// is embedded in a window the server has mapped. events: what else the test
// wants to read from it. Waits on this window's events only, so what other
// windows of the test have queued stays queued.
inline Window MapHostWindow(Display* display, int x, int y, long events = 0)
{
  Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, 400, 560, 0, 0, 0);
  XSelectInput(display, w, StructureNotifyMask | events);
  XMapWindow(display, w);
  XEvent e;
  do
    XWindowEvent(display, w, StructureNotifyMask, &e);
  while (e.type != MapNotify);
  return w;
}

// Moves the server's pointer to (x, y) of window w.
inline void MovePointerTo(Display* display, Window w, int x, int y)
{
  int rx = 0, ry = 0;
  Window ignored;
  XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &ignored);
  XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
  XSync(display, False);
}
