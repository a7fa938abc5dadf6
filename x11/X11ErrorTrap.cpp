/*
 * Routes Xlib's process-wide error callbacks by connection: errors on a watched one are counted or
 * swallowed, the rest passed to the handler found at installation. One registry, guarded by one
 * mutex, holds the watched connections, the number of live scopes and the displaced handlers. The
 * first scope swaps the handlers in and the last swaps them back. A caller detects failure by
 * reading the count before and after its requests, with an XSync before the second reading.
 */
#include "x11/X11ErrorTrap.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Registry
{
  std::mutex lock;
  std::vector<std::pair<Display*, unsigned long>> watched;  // connection, errors seen
  int scopes = 0;                                           // live scopes, any thread
  XErrorHandler previous = nullptr;                         // the handler the first scope replaced
  XIOErrorHandler previousIo = nullptr;
};

Registry& TheRegistry()
{
  static Registry registry;
  return registry;
}

int Trap(Display* display, XErrorEvent* error)
{
  Registry& r = TheRegistry();
  XErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto& entry : r.watched) {
      if (entry.first == display) {
        ++entry.second;
        return 0;
      }
    }
    previous = r.previous;
  }
  // The lock is released first: it is not recursive, so a handler that came back here would
  // deadlock.
  return previous ? previous(display, error) : 0;
}

bool IsWatched(Registry& r, Display* display)
{
  std::lock_guard<std::mutex> hold(r.lock);
  for (const auto& entry : r.watched)
    if (entry.first == display)
      return true;
  return false;
}

// A broken connection of ours returns to Xlib, which then calls the
// connection's exit handler instead of ending the process.
int TrapIo(Display* display)
{
  Registry& r = TheRegistry();
  if (IsWatched(r, display))
    return 0;
  XIOErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    previous = r.previousIo;
  }
  return previous ? previous(display) : 0;
}

}  // namespace

namespace X11ErrorTrap {

void Watch(Display* display)
{
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  r.watched.emplace_back(display, 0ul);
}

void Unwatch(Display* display)
{
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto found = std::find_if(r.watched.begin(), r.watched.end(), [&](const auto& e) { return e.first == display; });
  if (found != r.watched.end())
    r.watched.erase(found);
}

unsigned long ErrorCount(Display* display)
{
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const auto& entry : r.watched)
    if (entry.first == display)
      return entry.second;
  return 0;
}

Scope::Scope()
{
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  // Only the step from 0 to 1 installs. A nested scope that did so too would save Trap as the
  // previous handler, and Trap would then call itself without end.
  if (r.scopes++ != 0)
    return;
  r.previous = XSetErrorHandler(Trap);
  r.previousIo = XSetIOErrorHandler(TrapIo);
}

Scope::~Scope()
{
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  // With two scopes alive the count goes 2, 1, 0, and just the last one restores, whichever thread
  // ends it.
  if (--r.scopes != 0)
    return;
  // A handler someone installed while the scope was alive stays where it is.
  XErrorHandler current = XSetErrorHandler(r.previous);
  if (current != Trap)
    XSetErrorHandler(current);
  XIOErrorHandler currentIo = XSetIOErrorHandler(r.previousIo);
  if (currentIo != TrapIo)
    XSetIOErrorHandler(currentIo);
  r.previous = nullptr;
  r.previousIo = nullptr;
}

}  // namespace X11ErrorTrap
