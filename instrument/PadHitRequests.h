#pragma once
#include <atomic>

// Hits the TRIGGER pad asks for, handed from the editor's thread to the audio
// thread without a lock: the editor never touches the voice, and the audio
// thread never waits for the editor. Presses between two blocks would all
// start on the same frame, so they sound as one hit.
class PadHitRequests
{
public:
  // Any thread; never blocks.
  void Post() { requested.store(true, std::memory_order_release); }
  // Audio thread, at the start of a block: whether a hit was asked for since
  // the last call.
  bool Take() { return requested.exchange(false, std::memory_order_acquire); }

private:
  std::atomic<bool> requested{false};
};
