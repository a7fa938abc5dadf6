#pragma once
#include <X11/Xlib.h>

// Xlib reports protocol errors through one process-wide handler, and its
// default ends the process. An editor's connection meets errors the host can
// cause at any moment (its window destroyed under ours), so errors on the
// connections watched here are counted and otherwise ignored.
//
// The trap is installed only while a Scope is alive, that is around our own
// requests: a host or toolkit that installs its handler at any other moment
// keeps it, and none of ours stays installed once the last scope ends. Errors
// of other connections (the host's) that arrive inside a scope go to the
// handler that was there before. Every call on a watched connection happens
// inside a Scope, so its errors are always read while the trap is in place.
// The same goes for the IO error handler: a watched connection that breaks
// returns to Xlib (which then calls that connection's exit handler) instead
// of reaching the default, which ends the process.
// Any thread.
namespace X11ErrorTrap {

// Before the first request on the connection.
void Watch(Display* display);
// Before the connection is closed.
void Unwatch(Display* display);
// Errors seen on a watched connection so far (after XSync, every error of
// the requests made before it).
unsigned long ErrorCount(Display* display);

// The trap is installed for the lifetime of a Scope; scopes nest and may be
// alive on several threads at once.
class Scope
{
public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

}  // namespace X11ErrorTrap
