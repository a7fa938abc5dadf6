#pragma once
// A test's hold on an editor's paint, through the paint hook and plugLock's
// wait hook.
#include <condition_variable>
#include <functional>
#include <mutex>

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
  void AwaitPaint()
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return inPaint; });
  }
  void Release()
  {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
    changed.notify_all();
  }
  bool audioWaited = false;  // read after Release and the painter's join
  std::function<void(IGraphics*)> atPaint;  // runs on the painting thread, inside the held paint

private:
  static void Hook(IGraphics* editor)
  {
    PaintHold& h = *current;
    std::unique_lock<std::mutex> hold(h.lock);
    if (h.inPaint)
      return;  // only the first paint is held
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
    if (h.inPaint && !h.released)
    {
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
};
