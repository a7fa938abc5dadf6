#pragma once
// A bounded queue from any number of threads to one: the editor's parameter
// notices wait here for the next process or flush call, which hands them to
// the host. Lock-free and wait-free for the consumer, storage in place: no
// allocation, no lock, so the audio thread may drain it.
#include <atomic>
#include <cstddef>
#include <cstdint>

template <typename Item, size_t Capacity>
class ClapNoticeQueue
{
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity is a power of two");

public:
  ClapNoticeQueue()
  {
    for (size_t i = 0; i < Capacity; ++i)
      cells[i].sequence.store(i, std::memory_order_relaxed);
  }
  ClapNoticeQueue(const ClapNoticeQueue&) = delete;
  ClapNoticeQueue& operator=(const ClapNoticeQueue&) = delete;

  // Any thread. False (nothing stored) when the queue is full.
  bool Push(const Item& item)
  {
    size_t position = tail.load(std::memory_order_relaxed);
    for (;;) {
      Cell& cell = cells[position & (Capacity - 1)];
      const size_t sequence = cell.sequence.load(std::memory_order_acquire);
      const intptr_t lag = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position);
      if (lag == 0) {
        if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          cell.item = item;
          cell.sequence.store(position + 1, std::memory_order_release);
          return true;
        }
      } else if (lag < 0) {
        return false;
      } else {
        position = tail.load(std::memory_order_relaxed);
      }
    }
  }

  // The one consumer thread at a time. False when nothing is waiting.
  bool Pop(Item* out)
  {
    Cell& cell = cells[head & (Capacity - 1)];
    const size_t sequence = cell.sequence.load(std::memory_order_acquire);
    if (sequence != head + 1)
      return false;
    *out = cell.item;
    cell.sequence.store(head + Capacity, std::memory_order_release);
    ++head;
    return true;
  }

private:
  struct Cell
  {
    std::atomic<size_t> sequence{0};
    Item item{};
  };
  Cell cells[Capacity];
  std::atomic<size_t> tail{0};
  size_t head = 0;  // consumer only
};
