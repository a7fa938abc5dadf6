#pragma once
#include "core/IMidiEvent.h"

// MIDI events waiting for their frame, kept in ascending sample offset (equal
// offsets in arrival order). Filled by HandleMidiMessage and drained by
// RenderBlock, both under plugLock; nothing here takes a lock itself.
class IMidiEventQueue
{
public:
  // Reserves room for growStep events (construction thread).
  explicit IMidiEventQueue(int growStep = 1024);
  ~IMidiEventQueue();
  IMidiEventQueue(const IMidiEventQueue&) = delete;
  IMidiEventQueue& operator=(const IMidiEventQueue&) = delete;

  // Stores one event in offset order; dropped when no room can be made
  // (MIDI delivery, plugLock held).
  void Add(const IMidiEvent& event);

  // Fits the storage to a block size: room for at least the pending events,
  // in whole 4096-byte pages, one page at least (also for a block size of 0);
  // growth then goes in steps of that size
  // (control thread, plugLock held).
  void Resize(int frames);

  // The first event not yet played, or null; valid until the next Add or
  // Resize (audio thread, plugLock held).
  const IMidiEvent* NextPending() const { return readPosition < count ? &events[readPosition] : nullptr; }

  // Marks the event returned by NextPending as played (audio thread, plugLock held).
  void MarkPlayed()
  {
    if (readPosition < count)
      ++readPosition;
  }

  // After a block of frames: forgets the played events and moves the rest
  // into the next block's time (audio thread, plugLock held).
  void FinishBlock(int frames);

  // Forgets the played events, keeping the pending ones in order (plugLock held).
  void DropPlayed();

  int PendingCount() const { return count - readPosition; }
  int Capacity() const { return capacity; }
  int GrowStep() const { return growStep; }

private:
  bool Reallocate(int newCapacity);

  IMidiEvent* events = nullptr;
  int capacity = 0;
  int growStep = 0;
  int readPosition = 0;
  int count = 0;
};
