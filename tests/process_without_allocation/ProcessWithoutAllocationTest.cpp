// Everything a host does while playing (MIDI delivery, automation, parameter
// reads, all three process forms, long blocks, editor values and the hit lamp)
// allocates nothing: a counting operator new watches every call.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/instrument_support/TamblorHarness.h"

namespace
{
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void* Allocate(std::size_t size)
{
  if (counting.load())
    allocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  if (counting.load())
    allocations.fetch_add(1);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

TEST(ProcessWithoutAllocation, PlayingAllocatesNothing)
{
  TamblorHarness h(44100, 512);
  std::vector<double> l64(4096), r64(4096);
  std::vector<float> l32(4096), r32(4096);

  // The counter itself works: one allocation is seen.
  counting = true;
  int* volatile probe = new int(1);
  delete probe;
  ASSERT_EQ(allocations.exchange(0), 1);

  for (int block = 0; block < 200; ++block)
  {
    h.NoteOn(block % 512, 36 + block % 40, 1 + block % 127);
    h.Controller(7, block % 128);
    h.SetParameter(block % 9, static_cast<float>((block % 10) / 10.0));
    (void)h.GetParameter(block % 11);
    switch (block % 4)
    {
    case 0: h.Process64(512, l64.data(), r64.data()); break;
    case 1: h.Process32(512, l32.data(), r32.data()); break;
    case 2: h.Process32(512, l32.data(), r32.data(), true); break;
    case 3: h.Process64(3000, l64.data(), r64.data()); break;  // longer than announced
    }
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
}
