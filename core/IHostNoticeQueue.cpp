/*
 * Sorts each notice by the raising thread: a lock holder's goes into a fixed array, a plugin
 * thread's takes the lock to get there, and the rest go straight to the delivery callback. Release
 * then empties the array, so count and pending are touched only under the lock.
 */
#include "core/IHostNoticeQueue.h"

#include <algorithm>
#include <mutex>

IHostNoticeQueue::PluginThread::PluginThread(IHostNoticeQueue& queue) : queue(queue)
{
  // There is one tag per queue, so a second live marker would replace the first.
  queue.pluginThread = IReentrantLock::CurrentThreadTag();
}

IHostNoticeQueue::PluginThread::~PluginThread()
{
  queue.pluginThread = 0;
}

IHostNoticeQueue::IHostNoticeQueue(IReentrantLock& lock) : lock(lock)
{
  lock.SetReleaseHandler(this);
}

void IHostNoticeQueue::SetDelivery(Deliver newDeliver, void* newContext)
{
  deliver = newDeliver;
  context = newContext;
}

void IHostNoticeQueue::Raise(const IHostNotice& notice)
{
  if (lock.HeldByThisThread())
    Queue(notice);
  else if (OnPluginThread()) {
    std::lock_guard<IReentrantLock> hold(lock);  // the release leaves it queued
    Queue(notice);
  } else if (deliver)
    deliver(context, notice);
}

IHostNotice* IHostNoticeQueue::LatestAutomationOf(int index)
{
  // Searches newest first, so an overwritten value is the last one delivered for that parameter.
  for (int i = count - 1; i >= 0; --i)
    if (pending[i].kind == IHostNotice::Kind::Automate && pending[i].index == index)
      return &pending[i];
  return nullptr;
}

void IHostNoticeQueue::Queue(const IHostNotice& notice)
{
  if (count < kCapacity) {
    pending[count++] = notice;
    return;
  }
  const bool automation = notice.kind == IHostNotice::Kind::Automate;
  if (IHostNotice* earlier = automation ? LatestAutomationOf(notice.index) : nullptr) {
    earlier->value = notice.value;
    return;
  }
  ++dropped;
}

void IHostNoticeQueue::Release(IReentrantLock& released)
{
  if (count == 0 || !deliver || OnPluginThread()) {
    // Without a callback the backlog is discarded; on the plugin thread it stays for a later
    // release.
    if (!deliver)
      count = 0;
    released.ReleaseNow();
    return;
  }
  // Taken while the lock is still ours, so another thread that gets the lock
  // next cannot send (or reorder) what this thread raised.
  IHostNotice taken[kCapacity];
  const int n = count;
  std::copy(pending, pending + n, taken);
  count = 0;
  released.ReleaseNow();
  // Works from the local copy, so a callback that raises or locks again cannot disturb this loop.
  for (int i = 0; i < n; ++i)
    deliver(context, taken[i]);
}
