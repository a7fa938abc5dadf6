#pragma once
#include "core/IHostNotice.h"
#include "core/IReentrantLock.h"

#include <atomic>
#include <cstdint>

// Holds back the host notices raised while plugLock is held and sends them,
// in the order raised, once the raising thread has released the lock: a host
// that takes its own lock in a notification, or hands it to another thread
// and waits there for a call into us, must never find us holding plugLock.
// Fixed capacity, so raising never allocates (the audio thread raises too).
class IHostNoticeQueue : private IReentrantLock::ReleaseHandler
{
public:
  // Sends one notice to the host; the adapter's own translation.
  using Deliver = void (*)(void* context, const IHostNotice& notice);

  static constexpr int kCapacity = 64;

  // Construction thread. Becomes the lock's release handler.
  explicit IHostNoticeQueue(IReentrantLock& lock);
  IHostNoticeQueue(const IHostNoticeQueue&) = delete;
  IHostNoticeQueue& operator=(const IHostNoticeQueue&) = delete;

  // Construction thread: where the notices go. Until set they are dropped.
  void SetDelivery(Deliver deliver, void* context);

  // Any thread. Sent at once when this thread does not hold the lock, else
  // queued for its outermost release. When the queue is full an automation
  // updates the latest queued one of its parameter (the host still ends on
  // the last value); anything else is dropped and counted.
  void Raise(const IHostNotice& notice);

  // A thread the plugin starts itself (the X11 editor's timer, one per
  // instance) holds one for its whole life: what it raises waits under the
  // lock for the next release by one of the host's threads, which sends it.
  // Our own threads never call the host, so every notice comes from a host's.
  class PluginThread
  {
  public:
    explicit PluginThread(IHostNoticeQueue& queue);
    ~PluginThread();
    PluginThread(const PluginThread&) = delete;
    PluginThread& operator=(const PluginThread&) = delete;

  private:
    IHostNoticeQueue& queue;
  };

  // Any thread holding the lock.
  int DroppedCount() const { return dropped; }
  int PendingCount() const { return count; }

private:
  void Release(IReentrantLock& lock) override;
  void Queue(const IHostNotice& notice);
  IHostNotice* LatestAutomationOf(int index);
  bool OnPluginThread() const { return pluginThread.load() == IReentrantLock::CurrentThreadTag(); }

  IReentrantLock& lock;
  Deliver deliver = nullptr;
  void* context = nullptr;
  IHostNotice pending[kCapacity];
  int count = 0;
  int dropped = 0;
  // A thread id, not a thread_local: a library with TLS would need the
  // dynamic loader's TLS entry, which a plugin need not import.
  std::atomic<uintptr_t> pluginThread{0};
};
