#pragma once
#include "core/IMidiEvent.h"

// MIDI events waiting for their frame, kept in ascending sample offset (equal
// offsets in arrival order). Filled by HandleMidiMessage and drained by
// RenderBlock, both under plugLock; nothing here takes a lock itself. The
// storage is sized only by Resize: a delivery never allocates, so a storm of
// events is cut off instead of growing the queue on the audio thread.
class IMidiEventQueue
{
public:
  // Construction thread: sized as Resize(blockFrames) would.
  explicit IMidiEventQueue(int blockFrames = 1024);
  ~IMidiEventQueue();
  IMidiEventQueue(const IMidiEventQueue&) = delete;
  IMidiEventQueue& operator=(const IMidiEventQueue&) = delete;

  // Stores one event in offset order (MIDI delivery, plugLock held). Dropped
  // and counted when it lies beyond the horizon, or when the queue is full
  // (the events already queued are the ones that play).
  void Add(const IMidiEvent& event);

  // Control thread, plugLock held, never while rendering (it allocates). Room
  // for two blocks of one event per frame in whole 4096-byte pages, four pages
  // at least; pending events stay, the latest ones dropped if they no longer fit.
  void Resize(int frames);
  // Control thread, plugLock held: the furthest offset an arriving event may
  // have; later ones would wait in the queue for longer than any host means.
  void SetHorizon(int frames) { horizon = frames > 0 ? frames : 0; }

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

  // plugLock held.
  int PendingCount() const { return count - readPosition; }
  int Capacity() const { return capacity; }
  int Horizon() const { return horizon; }
  // Events refused since construction: too far ahead, and with the queue full.
  long long DroppedBeyondHorizon() const { return droppedBeyondHorizon; }
  long long DroppedWhenFull() const { return droppedWhenFull; }

private:
  bool Reallocate(int newCapacity);

  IMidiEvent* events = nullptr;
  int capacity = 0;
  int readPosition = 0;
  int count = 0;
  int horizon = 0x7FFFFFFF;
  long long droppedBeyondHorizon = 0;
  long long droppedWhenFull = 0;
};
