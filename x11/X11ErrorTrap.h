#pragma once
#include <X11/Xlib.h>

// Xlib reports protocol errors through one process-wide handler, and its
// default ends the process. An editor's connection meets errors the host can
// cause at any moment (its window destroyed under ours), so errors on the
// connections watched here are counted and otherwise ignored; errors on every
// other connection (the host's) go to the handler that was there before.
// Any thread.
namespace X11ErrorTrap {

// Before the first request on the connection.
void Watch(Display* display);
// Before the connection is closed.
void Unwatch(Display* display);
// Errors seen on a watched connection so far (after XSync, every error of
// the requests made before it).
unsigned long ErrorCount(Display* display);

}  // namespace X11ErrorTrap
