#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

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
  // The thread that holds the lock. The outermost release goes through the
  // release handler when one is set.
  void Unlock();
  // Any thread: whether the calling thread holds the lock (at any depth).
  bool HeldByThisThread() const;
  // Any thread: the calling thread's identity, never 0, allocation-free on
  // every platform (mingw's std::this_thread::get_id allocates on a thread
  // it did not create, which a host's audio thread may be).
  static uintptr_t CurrentThreadTag();

  // Work that must happen after the lock is free but belongs to the thread
  // that held it (host notifications raised under the lock). On the owner's
  // outermost Unlock the lock calls Release instead of releasing itself;
  // Release must call ReleaseNow exactly once, and may work after it.
  class ReleaseHandler
  {
  public:
    virtual void Release(IReentrantLock& lock) = 0;

  protected:
    ~ReleaseHandler() = default;
  };
  // Construction thread, before any other thread uses the lock.
  void SetReleaseHandler(ReleaseHandler* handler) { releaseHandler = handler; }
  // The owner, from ReleaseHandler::Release only: the outermost release itself.
  void ReleaseNow();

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
  // The platform primitives.
  void WaitAndLock();
  bool TryAcquire();
  void Release();
  void NoteAcquired();

  // Written only by the owner while it holds the lock; another thread can
  // never read its own tag here unless it holds the lock.
  std::atomic<uintptr_t> owner{0};
  int depth = 0;
  ReleaseHandler* releaseHandler = nullptr;

  static inline std::atomic<WaitHook> waitHook{nullptr};
  static constexpr size_t kStorageSize = 64;
  alignas(16) unsigned char storage[kStorageSize];
};
