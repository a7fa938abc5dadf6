#pragma once
#include <atomic>
#include <cstdint>

// A short text handed from any thread to the painting thread without a lock
// and without allocation: a sequence counter guards fixed storage, so a
// reader never sees released memory and retries while a write is under way.
// Texts longer than kCapacity - 1 bytes are cut.
class ITextHandover
{
public:
  static constexpr int kCapacity = 128;

  explicit ITextHandover(const char* text = "");
  // Any thread. Concurrent writers take turns (the plugin's writers already
  // hold plugLock, so they never wait).
  void Store(const char* text);
  // Any thread. Copies the current text, always terminated.
  void Load(char (&out)[kCapacity]) const;
  // Any thread. Whether the current text equals text byte for byte (after cutting).
  bool Equals(const char* text) const;

  // The moments at which a write or a read can be overtaken by another thread.
  enum class Step
  {
    kWriteHalfDone,  // a writer has stored half the words of its text
    kWriteWaits,     // a writer found another write under way and waits for it
    kReadHalfDone,   // a reader has copied half the words
    kReadWaits,      // a reader found a write under way and waits for it
  };
  // Called at each Step on the thread that reached it, so that a test can let
  // another thread act at exactly that moment instead of hoping for an overlap.
  // Null in the product: each Store and Load then costs one load.
  using StepHook = void (*)(const ITextHandover* handover, Step step);
  // Any thread; set it only while no other thread stores or loads.
  static void SetStepHook(StepHook hook) { stepHook.store(hook); }

private:
  void Reached(Step step) const
  {
    if (const StepHook hook = stepHook.load(std::memory_order_acquire))
      hook(this, step);
  }

  static inline std::atomic<StepHook> stepHook{nullptr};
  static constexpr int kWords = kCapacity / 8;
  mutable std::atomic<uint32_t> sequence{0};
  std::atomic<uint64_t> words[kWords];
};
