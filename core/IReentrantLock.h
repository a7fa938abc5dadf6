#pragma once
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

private:
  static constexpr size_t kStorageSize = 64;
  alignas(16) unsigned char storage[kStorageSize];
};
