#include "core/IReentrantLock.h"

void IReentrantLock::Lock()
{
  if (const WaitHook hook = waitHook.load(std::memory_order_acquire))
  {
    if (TryLock())
      return;
    hook(this);
  }
  WaitAndLock();
}
