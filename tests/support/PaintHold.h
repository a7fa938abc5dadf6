#pragma once
// A test's hold on an editor's paint, through the paint hook and plugLock's
// wait hook.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "core/IReentrantLock.h"
#include "graphics/IGraphics.h"

// Holds the next paint of any editor in the middle (between painting and
// presenting) until Release, so another thread can act while it is held. If
// the audio thread finds plugLock taken meanwhile, the hold ends at once and
// the wait is recorded: the test fails instead of hanging.
class PaintHold
{
public:
  PaintHold()
  {
    current = this;
    IGraphics::SetPaintHook(&PaintHold::Hook);
    IReentrantLock::SetWaitHook(&PaintHold::LockWaited);
  }
  ~PaintHold()
  {
    IGraphics::SetPaintHook(nullptr);
    IReentrantLock::SetWaitHook(nullptr);
    current = nullptr;
  }
  // Whether a paint came (and is held) within a generous bound.
  bool AwaitPaint()
  {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(20), [&] { return inPaint; });
  }
  bool Painted()
  {
    std::lock_guard<std::mutex> hold(lock);
    return inPaint;
  }
  void Release()
  {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
    changed.notify_all();
  }
  // Only paints on this thread are held (an editor's own timer may paint too).
  void HoldOnlyOn(std::thread::id painter)
  {
    std::lock_guard<std::mutex> hold(lock);
    only = painter;
  }
  bool audioWaited = false;                 // read after Release and the painter's join
  std::function<void(IGraphics*)> atPaint;  // runs on the painting thread, inside the held paint

private:
  static void Hook(IGraphics* editor)
  {
    PaintHold& h = *current;
    std::unique_lock<std::mutex> hold(h.lock);
    if (h.inPaint || (h.only != std::thread::id() && h.only != std::this_thread::get_id()))
      return;  // only the first paint (of the chosen thread) is held
    if (h.atPaint)
      h.atPaint(editor);
    h.inPaint = true;
    h.changed.notify_all();
    h.changed.wait(hold, [&] { return h.released; });
  }
  static void LockWaited(const IReentrantLock*)
  {
    PaintHold& h = *current;
    std::lock_guard<std::mutex> hold(h.lock);
    if (h.inPaint && !h.released) {
      h.audioWaited = true;
      h.released = true;
      h.changed.notify_all();
    }
  }
  static inline PaintHold* current = nullptr;
  std::mutex lock;
  std::condition_variable changed;
  bool inPaint = false;
  bool released = false;
  std::thread::id only;
};
