#pragma once
#include <atomic>
#include <cstddef>

// The instance's re-entrant lock: the same thread may take it again while it
// holds it (a state restore nests SerializeParams inside a dispatcher call).
// Windows builds use a critical section, native builds a recursive mutex; the
// platform object lives in place so locking never allocates.
class IReentrantLock
{
public:
  IReentrantLock();
  ~IReentrantLock();
  IReentrantLock(const IReentrantLock&) = delete;
  IReentrantLock& operator=(const IReentrantLock&) = delete;

  // Any thread.
  void Lock();
  // Any thread. Takes the lock only if that needs no wait; answers whether it did.
  bool TryLock();
  // The thread that holds the lock.
  void Unlock();

  // Spelling that std::lock_guard / std::unique_lock expect.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

  // Called on a thread that finds the lock held by another thread, just
  // before it waits, so that a test can act at exactly that moment instead of
  // guessing it with a sleep. Null in the product: Lock then costs one load.
  using WaitHook = void (*)(const IReentrantLock* lock);
  // Any thread; set it only while no other thread is locking.
  static void SetWaitHook(WaitHook hook) { waitHook.store(hook); }

private:
  void WaitAndLock();

  static inline std::atomic<WaitHook> waitHook{nullptr};
  static constexpr size_t kStorageSize = 64;
  alignas(16) unsigned char storage[kStorageSize];
};
