/*
 * Tracks owner and nesting depth on top of the platform primitives, and lets a release handler
 * take over the outermost unlock.
 */
#include "core/IReentrantLock.h"

void IReentrantLock::NoteAcquired()
{
  owner.store(CurrentThreadTag(), std::memory_order_relaxed);
  ++depth;
}

void IReentrantLock::Lock()
{
  if (const WaitHook hook = waitHook.load(std::memory_order_acquire)) {
    if (TryLock())
      return;
    hook(this);
  }
  WaitAndLock();
  NoteAcquired();
}

bool IReentrantLock::TryLock()
{
  if (!TryAcquire())
    return false;
  NoteAcquired();
  return true;
}

void IReentrantLock::Unlock()
{
  if (depth == 1 && releaseHandler) {
    releaseHandler->Release(*this);
    return;
  }
  ReleaseNow();
}

void IReentrantLock::ReleaseNow()
{
  // The owner is cleared while the lock is still held; later, the store could erase the next
  // owner's tag.
  if (--depth == 0)
    owner.store(0, std::memory_order_relaxed);
  Release();
}

bool IReentrantLock::HeldByThisThread() const
{
  return owner.load(std::memory_order_relaxed) == CurrentThreadTag();
}
