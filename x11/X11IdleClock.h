#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

// The X11 editor's idle clock: what time it is for the editor (when the host
// last idled, whether a frame is due) and how its timer thread waits for the
// next tick. The product uses the steady clock; a test hands the editor a
// clock of its own to drive the timer tick by tick instead of sleeping.
class X11IdleClock
{
public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~X11IdleClock() = default;
  // Any thread.
  virtual TimePoint Now() { return std::chrono::steady_clock::now(); }
  // Timer thread, holding the editor's timerLock through hold: returns when
  // the next tick is due after period, or earlier once stopping is true
  // (whoever sets it notifies wake under the same lock).
  virtual void AwaitTick(std::unique_lock<std::mutex>& hold, std::condition_variable& wake, Duration period,
                         const bool& stopping)
  {
    wake.wait_for(hold, period, [&] { return stopping; });
  }
};
