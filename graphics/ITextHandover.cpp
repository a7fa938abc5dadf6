/*
 * Passes a fixed-size text between threads as 64-bit atomic words guarded by a sequence count.
 * Store makes the count odd, writes the words and makes it even again; Load copies the words and
 * starts over when the count was odd or has moved meanwhile. Equals compares a loaded copy with
 * its argument, cut the same way as in Store.
 */
#include "graphics/ITextHandover.h"

#include "core/BoundedText.h"

#include <cstring>
#include <thread>

namespace {
void Cut(const char* text, char (&out)[ITextHandover::kCapacity])
{
  // The whole buffer is copied as words, so the bytes behind the text are cleared first.
  std::memset(out, 0, sizeof out);
  CopyBounded(out, sizeof out, text);
}
}  // namespace

ITextHandover::ITextHandover(const char* text)
{
  char buffer[kCapacity];
  Cut(text, buffer);
  for (int i = 0; i < kWords; ++i) {
    uint64_t w;
    std::memcpy(&w, buffer + i * 8, 8);
    words[i].store(w, std::memory_order_relaxed);
  }
}

void ITextHandover::Store(const char* text)
{
  char buffer[kCapacity];
  Cut(text, buffer);
  uint32_t s = sequence.load(std::memory_order_relaxed);
  for (;;) {
    // Only one writer can turn an even count odd; a failed exchange refreshes s, and an even s is
    // simply tried again.
    if ((s & 1u) == 0 && sequence.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel, std::memory_order_relaxed))
      break;
    if (s & 1u) {
      Reached(Step::kWriteWaits);
      std::this_thread::yield();
      s = sequence.load(std::memory_order_relaxed);
    }
  }
  // Release stores keep the odd count ahead of them: a reader that sees a
  // new word also sees the count move.
  for (int i = 0; i < kWords; ++i) {
    uint64_t w;
    std::memcpy(&w, buffer + i * 8, 8);
    words[i].store(w, std::memory_order_release);
    if (i == kWords / 2 - 1)
      Reached(Step::kWriteHalfDone);
  }
  // Only the writer that made the count odd gets here, so a plain store is enough: 4 became 5 and
  // now becomes 6.
  sequence.store(s + 2, std::memory_order_release);
}

void ITextHandover::Load(char (&out)[kCapacity]) const
{
  for (;;) {
    const uint32_t before = sequence.load(std::memory_order_acquire);
    if (before & 1u) {
      Reached(Step::kReadWaits);
      std::this_thread::yield();
      continue;
    }
    for (int i = 0; i < kWords; ++i) {
      // Acquire loads keep the second look at the count behind them.
      const uint64_t w = words[i].load(std::memory_order_acquire);
      std::memcpy(out + i * 8, &w, 8);
      if (i == kWords / 2 - 1)
        Reached(Step::kReadHalfDone);
    }
    if (sequence.load(std::memory_order_relaxed) == before)
      break;
  }
  out[kCapacity - 1] = 0;
}

bool ITextHandover::Equals(const char* text) const
{
  char current[kCapacity];
  char wanted[kCapacity];
  Load(current);
  Cut(text, wanted);
  return std::strcmp(current, wanted) == 0;
}
