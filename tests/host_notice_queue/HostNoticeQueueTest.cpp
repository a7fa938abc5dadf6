// Notices raised under the lock wait for its outermost release and then go
// out in the order raised; a full queue keeps the host's last automated
// value and counts what it drops.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/IHostNoticeQueue.h"
#include "core/IReentrantLock.h"

namespace {
struct Sent
{
  IReentrantLock* lock = nullptr;
  std::string log;  // one entry per notice: kind letter, index, '=' value when automated
  bool underLock = false;
};

void Deliver(void* context, const IHostNotice& n)
{
  Sent& sent = *static_cast<Sent*>(context);
  sent.underLock = sent.underLock || sent.lock->HeldByThisThread();
  const char kind = n.kind == IHostNotice::Kind::BeginEdit ? 'b' : n.kind == IHostNotice::Kind::EndEdit ? 'e' : 'a';
  sent.log += kind + std::to_string(n.index);
  if (n.kind == IHostNotice::Kind::Automate)
    sent.log += "=" + std::to_string(static_cast<int>(n.value * 100));
  sent.log += ' ';
}

IHostNotice Notice(IHostNotice::Kind kind, int index, double value = 0.0)
{
  return IHostNotice{kind, index, value};
}
}  // namespace

TEST(HostNoticeQueue, NoticesWaitForTheOutermostReleaseAndKeepTheirOrder)
{
  IReentrantLock lock;
  IHostNoticeQueue queue(lock);
  Sent sent;
  sent.lock = &lock;
  queue.SetDelivery(&Deliver, &sent);

  queue.Raise(Notice(IHostNotice::Kind::Automate, 9, 0.5));  // no lock held: at once
  EXPECT_EQ(sent.log, "a9=50 ");
  lock.Lock();
  queue.Raise(Notice(IHostNotice::Kind::BeginEdit, 1));
  lock.Lock();
  queue.Raise(Notice(IHostNotice::Kind::Automate, 1, 0.25));
  lock.Unlock();  // still held once
  queue.Raise(Notice(IHostNotice::Kind::Automate, 1, 0.75));
  queue.Raise(Notice(IHostNotice::Kind::EndEdit, 1));
  EXPECT_EQ(sent.log, "a9=50 ");
  lock.Unlock();
  EXPECT_EQ(sent.log, "a9=50 b1 a1=25 a1=75 e1 ");
  EXPECT_FALSE(sent.underLock);
  EXPECT_FALSE(lock.HeldByThisThread());
  EXPECT_EQ(queue.PendingCount(), 0);
}

TEST(HostNoticeQueue, AFullQueueKeepsTheLastAutomatedValueAndCountsWhatItDrops)
{
  IReentrantLock lock;
  IHostNoticeQueue queue(lock);
  Sent sent;
  sent.lock = &lock;
  queue.SetDelivery(&Deliver, &sent);
  lock.Lock();
  std::string expected;
  for (int i = 0; i < IHostNoticeQueue::kCapacity; ++i) {
    queue.Raise(Notice(IHostNotice::Kind::Automate, i % 4, 0.1));
    expected += "a" + std::to_string(i % 4) + "=" + (i == IHostNoticeQueue::kCapacity - 3 ? "90" : "10") + " ";
  }
  queue.Raise(Notice(IHostNotice::Kind::Automate, (IHostNoticeQueue::kCapacity - 3) % 4, 0.9));
  queue.Raise(Notice(IHostNotice::Kind::EndEdit, 2));
  queue.Raise(Notice(IHostNotice::Kind::Automate, 7, 0.5));  // nothing of 7 queued
  EXPECT_EQ(queue.DroppedCount(), 2);
  lock.Unlock();
  EXPECT_EQ(sent.log, expected);
}

// A thread of the plugin's own never calls the host: what it raises, with or
// without the lock, goes out with the next release by a host's thread.
TEST(HostNoticeQueue, APluginThreadsNoticesGoOutFromTheHostsNextRelease)
{
  IReentrantLock lock;
  IHostNoticeQueue queue(lock);
  Sent sent;
  sent.lock = &lock;
  queue.SetDelivery(&Deliver, &sent);
  std::thread ours([&] {
    IHostNoticeQueue::PluginThread mark(queue);
    queue.Raise(Notice(IHostNotice::Kind::BeginEdit, 2));
    lock.Lock();
    queue.Raise(Notice(IHostNotice::Kind::Automate, 2, 0.5));
    lock.Unlock();
    queue.Raise(Notice(IHostNotice::Kind::EndEdit, 2));
  });
  ours.join();
  EXPECT_EQ(sent.log, "");
  lock.Lock();
  queue.Raise(Notice(IHostNotice::Kind::Automate, 3, 0.25));
  lock.Unlock();
  EXPECT_EQ(sent.log, "b2 a2=50 e2 a3=25 ");
  EXPECT_FALSE(sent.underLock);
}
