// The MIDI queue: offset order, a size fixed per block size, what it drops
// (too far ahead, or with no room) and carrying late events into the next block.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "instrument/IMidiEventQueue.h"

namespace {
IMidiEvent Event(int offset, uint8_t data1 = 0)
{
  IMidiEvent e;
  e.sampleOffset = offset;
  e.statusByte = 0x90;
  e.dataByte1 = data1;
  e.dataByte2 = 100;
  return e;
}

// Plays every pending event with offset <= frame for each frame of a block, the
// way RenderBlock walks the queue; answers (frame, dataByte1) pairs.
std::vector<std::pair<int, int>> PlayBlock(IMidiEventQueue& queue, int frames)
{
  std::vector<std::pair<int, int>> played;
  for (int f = 0; f < frames; ++f) {
    while (const IMidiEvent* e = queue.NextPending()) {
      if (e->sampleOffset > f)
        break;
      played.emplace_back(f, e->dataByte1);
      queue.MarkPlayed();
    }
  }
  queue.FinishBlock(frames);
  return played;
}

TEST(MidiQueue, EventsPlayInOffsetOrderAndArrivalOrderForTies)
{
  IMidiEventQueue queue;
  const int offsets[] = {40, 10, 25, 10, 40, 0, 25};
  for (int i = 0; i < 7; ++i)
    queue.Add(Event(offsets[i], static_cast<uint8_t>(i)));
  const std::vector<std::pair<int, int>> expected = {{0, 5}, {10, 1}, {10, 3}, {25, 2}, {25, 6}, {40, 0}, {40, 4}};
  EXPECT_EQ(PlayBlock(queue, 64), expected);
  EXPECT_EQ(queue.PendingCount(), 0);
}

TEST(MidiQueue, LateEventsMoveIntoTheNextBlock)
{
  IMidiEventQueue queue;
  queue.Add(Event(17, 1));
  queue.Add(Event(100, 2));
  queue.Add(Event(200, 3));
  EXPECT_EQ(PlayBlock(queue, 64), (std::vector<std::pair<int, int>>{{17, 1}}));
  queue.Add(Event(5, 4));  // delivered for the second block
  EXPECT_EQ(PlayBlock(queue, 64), (std::vector<std::pair<int, int>>{{5, 4}, {36, 2}}));
  EXPECT_EQ(PlayBlock(queue, 64), (std::vector<std::pair<int, int>>{}));
  EXPECT_EQ(PlayBlock(queue, 64), (std::vector<std::pair<int, int>>{{8, 3}}));
}

// Room for two blocks of one event per frame in whole pages of 512 events,
// four pages at least (a block size of 0 too), a bounded most.
TEST(MidiQueue, ResizeSizesTheStorageFromTheBlockSize)
{
  const struct
  {
    int frames, capacity;
  } cases[] = {{0, 2048}, {1, 2048}, {1024, 2048}, {1025, 2560}, {4096, 8192}, {INT32_MAX, 1048576}};
  for (const auto& c : cases) {
    IMidiEventQueue queue;
    queue.Resize(c.frames);
    EXPECT_EQ(queue.Capacity(), c.capacity) << c.frames;
  }
}

// A full queue never grows: the events already queued play, each later one
// is dropped and counted, and room left by played events is used again.
TEST(MidiQueue, AFullQueueKeepsTheOldestAndCountsTheNewestDropped)
{
  IMidiEventQueue queue(64);
  const int capacity = queue.Capacity();
  for (int i = 0; i < capacity + 10; ++i)
    queue.Add(Event(i % 64, static_cast<uint8_t>(i % 100)));
  EXPECT_EQ(queue.Capacity(), capacity);
  EXPECT_EQ(queue.PendingCount(), capacity);
  EXPECT_EQ(queue.DroppedWhenFull(), 10);
  EXPECT_EQ(queue.DroppedBeyondHorizon(), 0);
  queue.Add(Event(0, 99));  // offset 0 would sort first: still dropped
  EXPECT_EQ(queue.DroppedWhenFull(), 11);
  EXPECT_EQ(queue.NextPending()->dataByte1, 0);

  queue.MarkPlayed();
  queue.MarkPlayed();
  queue.Add(Event(63, 7));  // two played events made room for it
  EXPECT_EQ(queue.PendingCount(), capacity - 1);
  EXPECT_EQ(queue.DroppedWhenFull(), 11);
  EXPECT_EQ(queue.Capacity(), capacity);
}

// Beyond the horizon an event is dropped and counted; at it, and late (a
// negative offset), it is kept.
TEST(MidiQueue, EventsBeyondTheHorizonAreDroppedAndCounted)
{
  IMidiEventQueue queue;
  queue.SetHorizon(1000);
  for (int offset : {1000, -5, 1001, 10000000, INT32_MAX, 0})
    queue.Add(Event(offset));
  EXPECT_EQ(queue.PendingCount(), 3);
  EXPECT_EQ(queue.DroppedBeyondHorizon(), 3);
  EXPECT_EQ(queue.DroppedWhenFull(), 0);
}

// A new block size keeps the pending events in order; when they no longer
// fit, the latest ones go and are counted.
TEST(MidiQueue, ResizeKeepsPendingEvents)
{
  IMidiEventQueue queue(4096);
  for (int i = 0; i < 3005; ++i)
    queue.Add(Event(i, static_cast<uint8_t>(i % 100)));
  for (int i = 0; i < 5; ++i)
    queue.MarkPlayed();  // played ones are dropped first
  queue.Resize(1024);
  EXPECT_EQ(queue.Capacity(), 2048);
  EXPECT_EQ(queue.PendingCount(), 2048);
  EXPECT_EQ(queue.DroppedWhenFull(), 3000 - 2048);
  EXPECT_EQ(queue.NextPending()->sampleOffset, 5);
  queue.Resize(4096);
  EXPECT_EQ(queue.PendingCount(), 2048);
  EXPECT_EQ(queue.NextPending()->sampleOffset, 5);
}
}  // namespace
