#pragma once
// Shows a test the moment another thread starts waiting for a lock, so the
// test can act inside that window (or prove the thread never waited) without
// guessing with a sleep. One watch at a time; it hooks every IReentrantLock.
#include <atomic>
#include <thread>

#include "core/IReentrantLock.h"

class LockWaitWatch
{
public:
  // Watches one lock, or every lock when given null.
  explicit LockWaitWatch(const IReentrantLock* lock)
  {
    watched.store(lock);
    waits.store(0);
    IReentrantLock::SetWaitHook(&Seen);
  }
  ~LockWaitWatch() { IReentrantLock::SetWaitHook(nullptr); }
  LockWaitWatch(const LockWaitWatch&) = delete;
  LockWaitWatch& operator=(const LockWaitWatch&) = delete;

  // Yields until a thread waits for the watched lock (true), or until
  // finished() holds with no such wait (false): a thread that never waits
  // cannot keep the test spinning.
  template <typename Finished>
  bool UntilWaiting(Finished finished) const
  {
    for (;;) {
      if (waits.load() > 0)
        return true;
      if (finished())
        return waits.load() > 0;
      std::this_thread::yield();
    }
  }

  int Waits() const { return waits.load(); }

private:
  static void Seen(const IReentrantLock* lock)
  {
    const IReentrantLock* target = watched.load();
    if (!target || lock == target)
      ++waits;
  }

  static inline std::atomic<const IReentrantLock*> watched{nullptr};
  static inline std::atomic<int> waits{0};
};
