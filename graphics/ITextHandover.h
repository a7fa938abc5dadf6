#pragma once
#include <atomic>
#include <cstdint>

// A short text handed from any thread to the painting thread without a lock
// and without allocation: a sequence counter guards fixed storage, so a
// reader never sees released memory and retries while a write is under way.
// Texts longer than kCapacity - 1 bytes are cut.
class ITextHandover {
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

private:
  static constexpr int kWords = kCapacity / 8;
  mutable std::atomic<uint32_t> sequence{0};
  std::atomic<uint64_t> words[kWords];
};
