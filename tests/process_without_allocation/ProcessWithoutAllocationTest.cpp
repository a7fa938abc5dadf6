// Everything a host does while playing (MIDI delivery, automation, parameter
// reads, all three process forms, long blocks, editor values and the hit lamp)
// allocates nothing, on the audio thread and on a second host thread that
// automates meanwhile. The counter sees every allocator entry point.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "tests/instrument_support/TamblorHarness.h"
#include "tests/support/AllocationWatch.h"

namespace {
// Called through volatile pointers, so no call can be folded away.
void* (*volatile mallocCall)(std::size_t) = std::malloc;
void* (*volatile callocCall)(std::size_t, std::size_t) = std::calloc;
void* (*volatile reallocCall)(void*, std::size_t) = std::realloc;
void (*volatile freeCall)(void*) = std::free;
void* (*volatile newCall)(std::size_t) = &::operator new;
void* (*volatile newArrayCall)(std::size_t) = &::operator new[];
void* (*volatile nothrowNewCall)(std::size_t, const std::nothrow_t&) noexcept = &::operator new;
void* (*volatile alignedNewCall)(std::size_t, std::align_val_t) = &::operator new;
void (*volatile deleteCall)(void*) noexcept = &::operator delete;
void (*volatile deleteArrayCall)(void*) noexcept = &::operator delete[];
void (*volatile alignedDeleteCall)(void*, std::align_val_t) noexcept = &::operator delete;

struct EntryPoint
{
  const char* name;
  void (*allocateAndRelease)();
};

const EntryPoint kEntryPoints[] = {
    {"malloc", [] { freeCall(mallocCall(24)); }},
    {"calloc", [] { freeCall(callocCall(3, 8)); }},
    {"realloc", [] { freeCall(reallocCall(nullptr, 40)); }},
    {"operator new", [] { deleteCall(newCall(24)); }},
    {"operator new[]", [] { deleteArrayCall(newArrayCall(24)); }},
    {"nothrow operator new", [] { deleteCall(nothrowNewCall(24, std::nothrow)); }},
    {"aligned operator new", [] { alignedDeleteCall(alignedNewCall(64, std::align_val_t(64)), std::align_val_t(64)); }},
};
}  // namespace

// The counter sees an allocation and its release through each entry point,
// on the test's thread and on another one.
TEST(ProcessWithoutAllocation, TheCounterSeesEveryEntryPointOnEveryThread)
{
  ASSERT_TRUE(AllocationCountingReady());
  for (const EntryPoint& entry : kEntryPoints) {
    for (bool otherThread : {false, true}) {
      validate::ResetTally();
      if (otherThread) {
        std::thread worker([&] {
          AllocationWatch watch(false);
          entry.allocateAndRelease();
        });
        worker.join();
      } else {
        AllocationWatch watch(false);
        entry.allocateAndRelease();
      }
      const validate::AllocationTally tally = validate::CurrentTally();
      EXPECT_GE(tally.allocations, 1) << entry.name << (otherThread ? " on another thread" : "");
      EXPECT_GE(tally.frees, 1) << entry.name << (otherThread ? " on another thread" : "");
    }
  }
  // Unwatched threads are not counted.
  validate::ResetTally();
  kEntryPoints[0].allocateAndRelease();
  EXPECT_EQ(AllocationWatch::Seen(), 0);
}

TEST(ProcessWithoutAllocation, PlayingAllocatesNothing)
{
  TamblorHarness h(44100, 512);
  std::vector<double> l64(4096), r64(4096);
  std::vector<float> l32(4096), r32(4096);
  ASSERT_TRUE(AllocationCountingReady());

  // A host's automation thread moves and reads parameters while the audio
  // thread plays; it counts from before the first block to after the last.
  std::atomic<bool> automationCounting{false}, stop{false};
  std::atomic<long> automationCalls{0};
  validate::ResetTally();
  std::thread automation([&] {
    AllocationWatch watch(false);
    automationCounting = true;
    for (int i = 0; !stop.load(); ++i) {
      h.SetParameter(i % 9, static_cast<float>((i % 10) / 10.0));
      (void)h.GetParameter(i % 11);
      automationCalls.fetch_add(1);
    }
  });
  while (!automationCounting.load())
    std::this_thread::yield();
  {
    AllocationWatch watch(false);
    for (int block = 0; block < 200; ++block) {
      h.NoteOn(block % 512, 36 + block % 40, 1 + block % 127);
      h.Controller(7, block % 128);
      h.SetParameter(block % 9, static_cast<float>((block % 10) / 10.0));
      (void)h.GetParameter(block % 11);
      switch (block % 4) {
        case 0:
          h.Process64(512, l64.data(), r64.data());
          break;
        case 1:
          h.Process32(512, l32.data(), r32.data());
          break;
        case 2:
          h.Process32(512, l32.data(), r32.data(), true);
          break;
        case 3:
          h.Process64(3000, l64.data(), r64.data());
          break;  // longer than announced
      }
    }
    // Until the automation thread has made calls while the blocks played.
    while (automationCalls.load() == 0)
      std::this_thread::yield();
    stop = true;
  }
  automation.join();
  EXPECT_EQ(AllocationWatch::Seen(), 0);
}

// MIDI input never grows the queue: not for one delivery of 600 events (more
// than the queue's first page), nor for 200 blocks of events so far ahead
// that they would never play (they are dropped and counted instead).
TEST(ProcessWithoutAllocation, LargeDeliveriesAndFarFutureEventsAllocateNothing)
{
  TamblorHarness h(44100, 512);
  std::vector<double> l(512), r(512);
  EventDelivery large;
  for (int i = 0; i < 600; ++i)
    large.Add(i % 512, i % 2 ? 0x90 : 0xB0, static_cast<uint8_t>(36 + i % 40), static_cast<uint8_t>(1 + i % 127));
  VstEvents* largeList = large.List();
  EventDelivery farAhead;
  for (int i = 0; i < 16; ++i)
    farAhead.Add(i % 2 ? 10000000 : INT32_MAX, 0x90, 36, 100);
  VstEvents* farList = farAhead.List();
  ASSERT_TRUE(AllocationCountingReady());
  {
    AllocationWatch watch;
    h.Deliver(largeList);
    h.Process64(512, l.data(), r.data());
    EXPECT_EQ(AllocationWatch::Seen(), 0) << "600-event delivery";
    for (int block = 0; block < 200; ++block) {
      h.Deliver(farList);
      h.Process64(512, l.data(), r.data());
    }
    EXPECT_EQ(AllocationWatch::Seen(), 0) << "far-future events";
  }
  EXPECT_EQ(h.plug->MidiQueue().DroppedBeyondHorizon(), 200 * 16);
  EXPECT_EQ(h.plug->MidiQueue().PendingCount(), 0);
}
