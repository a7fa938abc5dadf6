#include "instrument/IMidiEventQueue.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Storage goes in whole pages of 4096 bytes: 512 events of 8 bytes.
constexpr long long kEventsPerPage = 4096 / sizeof(IMidiEvent);
static_assert(sizeof(IMidiEvent) == 8, "events are stored as 8-byte records");

constexpr long long kMaxEvents = static_cast<long long>(SIZE_MAX / sizeof(IMidiEvent)) < INT32_MAX
                                     ? static_cast<long long>(SIZE_MAX / sizeof(IMidiEvent))
                                     : INT32_MAX;

long long RoundedToPages(long long events)
{
  return (events + kEventsPerPage - 1) / kEventsPerPage * kEventsPerPage;
}
}  // namespace

IMidiEventQueue::IMidiEventQueue(int step) : growStep(step > 0 ? step : 0)
{
  if (growStep > 0)
    Reallocate(growStep);
}

IMidiEventQueue::~IMidiEventQueue()
{
  std::free(events);
}

bool IMidiEventQueue::Reallocate(int newCapacity)
{
  if (newCapacity <= 0)
  {
    // Only reached with nothing stored: release rather than keep a
    // zero-sized block whose pointer the C library may already have freed.
    std::free(events);
    events = nullptr;
    capacity = 0;
    return true;
  }
  void* grown = std::realloc(events, static_cast<size_t>(newCapacity) * sizeof(IMidiEvent));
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
  if (count >= capacity)
  {
    if (readPosition > 0)
    {
      DropPlayed();
    }
    else
    {
      if (growStep == 0)
        return;
      const long long grown = (static_cast<long long>(capacity) / growStep + 1) * growStep;
      if (grown > kMaxEvents || !Reallocate(static_cast<int>(grown)))
        return;
    }
  }
  int slot = count;
  if (count > readPosition && event.sampleOffset < events[count - 1].sampleOffset)
  {
    // Behind the last stored event: after the latest one not later than it.
    slot = readPosition;
    for (int i = count - 2; i >= readPosition; --i)
    {
      if (events[i].sampleOffset <= event.sampleOffset)
      {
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
  DropPlayed();
  // At least one page at every block size: a host that announces 0 frames
  // still sends notes, and the queue may not grow on the audio thread.
  long long wanted = RoundedToPages(frames > 1 ? frames : 1);
  if (wanted > kMaxEvents)
    wanted = kMaxEvents / kEventsPerPage * kEventsPerPage;
  growStep = static_cast<int>(wanted);
  if (wanted < count)
    wanted = RoundedToPages(count);
  if (wanted > kMaxEvents)
    return;  // cannot happen: the pending events already fit in memory
  if (wanted != capacity)
    Reallocate(static_cast<int>(wanted));
}

void IMidiEventQueue::FinishBlock(int frames)
{
  DropPlayed();
  if (frames <= 0)
    return;
  for (int i = 0; i < count; ++i)
  {
    const long long moved = static_cast<long long>(events[i].sampleOffset) - frames;
    events[i].sampleOffset = moved < INT32_MIN ? INT32_MIN : static_cast<int32_t>(moved);
  }
}
