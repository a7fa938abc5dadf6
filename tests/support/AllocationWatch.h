#pragma once
// Counts the heap allocations and releases made on the threads that watch,
// through every allocator entry point (the validator's counter: sanitizer
// hooks natively, the program's import table under Windows). Tests that use
// it link tamblor_allocation_counter.
#include <gtest/gtest.h>

#include <string>

#include "tools/validate/AllocationCounter.h"

// Test thread: answers whether this build can count; a gtest failure says why not.
inline bool AllocationCountingReady()
{
  static std::string why;
  static const bool ready = validate::WatchOwnAllocations(&why);
  if (!ready)
    ADD_FAILURE() << "allocations cannot be counted: " << why;
  return ready;
}

// Any thread: counts what this thread allocates for the watch's scope. The
// tally is shared by every thread that watches at the time.
class AllocationWatch
{
public:
  explicit AllocationWatch(bool resetTally = true)
  {
    AllocationCountingReady();
    if (resetTally)
      validate::ResetTally();
    validate::BeginCounting();
  }
  ~AllocationWatch() { validate::EndCounting(); }
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  // Allocations plus releases seen so far, on every watching thread.
  static long Seen()
  {
    const validate::AllocationTally tally = validate::CurrentTally();
    return tally.allocations + tally.frees;
  }
};
