#pragma once
#include "core/IHostNotice.h"
#include "core/IReentrantLock.h"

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

  // Any thread holding the lock.
  int DroppedCount() const { return dropped; }
  int PendingCount() const { return count; }

private:
  void Release(IReentrantLock& lock) override;
  void Queue(const IHostNotice& notice);
  IHostNotice* LatestAutomationOf(int index);

  IReentrantLock& lock;
  Deliver deliver = nullptr;
  void* context = nullptr;
  IHostNotice pending[kCapacity];
  int count = 0;
  int dropped = 0;
};
