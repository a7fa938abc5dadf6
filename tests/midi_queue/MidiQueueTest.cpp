// The MIDI queue: offset order, growth in whole pages, dropping played events
// and carrying late events into the next block.
#include <gtest/gtest.h>

#include <vector>

#include "instrument/IMidiEventQueue.h"

namespace
{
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
  for (int f = 0; f < frames; ++f)
  {
    while (const IMidiEvent* e = queue.NextPending())
    {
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
  const std::vector<std::pair<int, int>> expected = {{0, 5},  {10, 1}, {10, 3}, {25, 2},
                                                     {25, 6}, {40, 0}, {40, 4}};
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

TEST(MidiQueue, GrowsByItsStepAndReusesPlayedRoom)
{
  IMidiEventQueue queue;
  EXPECT_EQ(queue.Capacity(), 1024);
  EXPECT_EQ(queue.GrowStep(), 1024);
  for (int i = 0; i < 1025; ++i)
    queue.Add(Event(i));
  EXPECT_EQ(queue.Capacity(), 2048);
  EXPECT_EQ(queue.PendingCount(), 1025);

  // When full with played events at the front, those make room instead.
  IMidiEventQueue full;
  for (int i = 0; i < 1024; ++i)
    full.Add(Event(i, static_cast<uint8_t>(i)));
  full.MarkPlayed();
  full.MarkPlayed();
  full.Add(Event(5000, 7));
  EXPECT_EQ(full.Capacity(), 1024);
  EXPECT_EQ(full.PendingCount(), 1023);
  EXPECT_EQ(full.NextPending()->sampleOffset, 2);
}

TEST(MidiQueue, ResizeRoundsToWholePagesAndKeepsPendingEvents)
{
  const struct
  {
    int frames;
    int pending;
    int capacity;
    int growStep;
  } cases[] = {{1, 0, 512, 512},      {512, 0, 512, 512},      {513, 0, 1024, 1024}, {1024, 0, 1024, 1024},
               {4096, 3, 4096, 4096}, {1024, 2000, 2048, 1024}, {0, 0, 512, 512},     {0, 3, 512, 512}};
  for (const auto& c : cases)
  {
    IMidiEventQueue queue;
    for (int i = 0; i < c.pending + 5; ++i)
      queue.Add(Event(i, static_cast<uint8_t>(i)));
    for (int i = 0; i < 5; ++i)
      queue.MarkPlayed();  // played ones are dropped first
    queue.Resize(c.frames);
    EXPECT_EQ(queue.Capacity(), c.capacity) << c.frames << "/" << c.pending;
    EXPECT_EQ(queue.GrowStep(), c.growStep) << c.frames << "/" << c.pending;
    ASSERT_EQ(queue.PendingCount(), c.pending);
    if (c.pending > 0)
    {
      EXPECT_EQ(queue.NextPending()->sampleOffset, 5);
    }
  }
}

// A block size of 0 still leaves a page of room: events wait for real blocks
// instead of being dropped, and growth keeps a step.
TEST(MidiQueue, ZeroBlockSizeKeepsRoomForEvents)
{
  IMidiEventQueue queue;
  queue.Resize(0);
  queue.Add(Event(3, 7));
  EXPECT_EQ(queue.PendingCount(), 1);
  queue.Resize(64);
  queue.Add(Event(5, 9));
  EXPECT_EQ(PlayBlock(queue, 64), (std::vector<std::pair<int, int>>{{3, 7}, {5, 9}}));
}

// A queue made without a grow step has no storage: events are dropped, and
// nothing points at released memory (the sanitizers would see it).
TEST(MidiQueue, QueueWithoutStorageDropsEventsSafely)
{
  IMidiEventQueue queue(0);
  queue.Add(Event(3));
  EXPECT_EQ(queue.PendingCount(), 0);
  EXPECT_EQ(queue.NextPending(), nullptr);
  queue.Resize(64);
  queue.Add(Event(3, 9));
  EXPECT_EQ(PlayBlock(queue, 64), (std::vector<std::pair<int, int>>{{3, 9}}));
}
}  // namespace
