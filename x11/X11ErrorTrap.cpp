#include "x11/X11ErrorTrap.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Registry {
  std::mutex lock;
  std::vector<std::pair<Display*, unsigned long>> watched;  // connection, errors seen
  XErrorHandler previous = nullptr;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

int Trap(Display* display, XErrorEvent* error) {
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
  return previous ? previous(display, error) : 0;
}

}  // namespace

namespace X11ErrorTrap {

void Watch(Display* display) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.watched.empty()) r.previous = XSetErrorHandler(Trap);
  r.watched.emplace_back(display, 0ul);
}

void Unwatch(Display* display) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto found = std::find_if(r.watched.begin(), r.watched.end(), [&](const auto& e) { return e.first == display; });
  if (found == r.watched.end()) return;
  r.watched.erase(found);
  if (!r.watched.empty()) return;
  // The library may be unloaded next: the trap must not stay installed. A
  // handler someone installed after ours stays where it is.
  XErrorHandler current = XSetErrorHandler(r.previous);
  if (current != Trap) XSetErrorHandler(current);
  r.previous = nullptr;
}

unsigned long ErrorCount(Display* display) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  for (const auto& entry : r.watched)
    if (entry.first == display) return entry.second;
  return 0;
}

}  // namespace X11ErrorTrap
