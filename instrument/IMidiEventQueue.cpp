/*
 * Holds MIDI events in one heap array ordered by sample offset; those from readPosition up to
 * count are still pending. Add inserts in order, and FinishBlock makes the remaining offsets
 * relative to the next block. Played entries stay in place until room is needed, the size is set
 * or the block ends.
 */
#include "instrument/IMidiEventQueue.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Storage goes in whole pages of 4096 bytes: 512 events of 8 bytes.
constexpr long long kEventsPerPage = 4096 / sizeof(IMidiEvent);
static_assert(sizeof(IMidiEvent) == 8, "events are stored as 8-byte records");
constexpr long long kLeastEvents = 4 * kEventsPerPage;
// 8 MB: more than any host delivers between two blocks.
constexpr long long kMostEvents = 2048 * kEventsPerPage;

long long RoundedToPages(long long events)
{
  return (events + kEventsPerPage - 1) / kEventsPerPage * kEventsPerPage;
}

// Two events per frame, kept between 2048 and 1048576: 1500 frames want 3000, which rounds up to
// 3072.
int CapacityFor(int frames)
{
  long long wanted = RoundedToPages(2LL * (frames > 0 ? frames : 0));
  wanted = wanted < kLeastEvents ? kLeastEvents : wanted;
  return static_cast<int>(wanted > kMostEvents ? kMostEvents : wanted);
}
}  // namespace

IMidiEventQueue::IMidiEventQueue(int blockFrames)
{
  Resize(blockFrames);
}

IMidiEventQueue::~IMidiEventQueue()
{
  std::free(events);
}

bool IMidiEventQueue::Reallocate(int newCapacity)
{
  void* grown = std::realloc(events, static_cast<size_t>(newCapacity) * sizeof(IMidiEvent));
  // A failed realloc leaves the old block valid, so events and capacity stay unchanged.
  if (!grown)
    return false;
  events = static_cast<IMidiEvent*>(grown);
  capacity = newCapacity;
  return true;
}

void IMidiEventQueue::DropPlayed()
{
  if (readPosition == 0)
    return;
  const int pending = count - readPosition;
  if (pending > 0)
    std::memmove(events, events + readPosition, static_cast<size_t>(pending) * sizeof(IMidiEvent));
  count = pending;
  readPosition = 0;
}

void IMidiEventQueue::Add(const IMidiEvent& event)
{
  if (event.sampleOffset > horizon) {
    ++droppedBeyondHorizon;
    return;
  }
  if (count >= capacity)
    DropPlayed();
  if (count >= capacity) {
    ++droppedWhenFull;
    return;
  }
  int slot = count;
  // An equal offset never moves ahead of a stored one: adding 20 to 10, 20, 30 lands in slot 2,
  // after the first 20.
  if (count > readPosition && event.sampleOffset < events[count - 1].sampleOffset) {
    // Behind the last stored event: after the latest one not later than it.
    slot = readPosition;
    for (int i = count - 2; i >= readPosition; --i) {
      if (events[i].sampleOffset <= event.sampleOffset) {
        slot = i + 1;
        break;
      }
    }
    std::memmove(events + slot + 1, events + slot, static_cast<size_t>(count - slot) * sizeof(IMidiEvent));
  }
  events[slot] = event;
  ++count;
}

void IMidiEventQueue::Resize(int frames)
{
  // Moves pending events to the front first, so a shrink cuts only the latest ones.
  DropPlayed();
  const int wanted = CapacityFor(frames);
  if (wanted == capacity || !Reallocate(wanted))
    return;
  if (count > capacity) {
    droppedWhenFull += count - capacity;
    count = capacity;
  }
}

void IMidiEventQueue::FinishBlock(int frames)
{
  DropPlayed();
  if (frames <= 0)
    return;
  for (int i = 0; i < count; ++i) {
    // An offset of 700 becomes 188 after 512 frames; overdue events go negative, and the 64-bit
    // difference is clamped instead of wrapping.
    const long long moved = static_cast<long long>(events[i].sampleOffset) - frames;
    events[i].sampleOffset = moved < INT32_MIN ? INT32_MIN : static_cast<int32_t>(moved);
  }
}
