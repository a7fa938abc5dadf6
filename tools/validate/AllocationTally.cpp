#include "tools/validate/AllocationTally.h"

#include <atomic>

#include "tools/validate/AllocationCounter.h"

namespace validate {
namespace {

std::atomic<long> allocationCount{0};
std::atomic<long> freeCount{0};

}  // namespace

void TallyAllocation() { allocationCount.fetch_add(1, std::memory_order_relaxed); }
void TallyFree() { freeCount.fetch_add(1, std::memory_order_relaxed); }

AllocationTally CurrentTally()
{
  AllocationTally tally;
  tally.allocations = allocationCount.load();
  tally.frees = freeCount.load();
  return tally;
}

void ResetTally()
{
  allocationCount = 0;
  freeCount = 0;
}

}  // namespace validate
