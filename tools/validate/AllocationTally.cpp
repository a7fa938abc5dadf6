/*
 * Keeps two arrays of atomic counters, one slot per role, that Tally calls add to and CurrentTally
 * copies out. Slots are read one by one, so a tally taken while other threads count need not show
 * a single instant.
 */
#include "tools/validate/AllocationTally.h"

#include <atomic>

#include "tools/validate/AllocationCounter.h"

namespace validate {
namespace {

std::atomic<long> allocationCount[kCountingRoles] = {};
std::atomic<long> freeCount[kCountingRoles] = {};

}  // namespace

void TallyAllocation(int role)
{
  allocationCount[role].fetch_add(1, std::memory_order_relaxed);
}
void TallyFree(int role)
{
  freeCount[role].fetch_add(1, std::memory_order_relaxed);
}

AllocationTally CurrentTally(CountingRole role)
{
  AllocationTally tally;
  tally.allocations = allocationCount[static_cast<int>(role)].load();
  tally.frees = freeCount[static_cast<int>(role)].load();
  return tally;
}

AllocationTally CurrentTally()
{
  // The sum relies on a new AllocationTally starting at zero, as nothing is assigned before the
  // first addition.
  AllocationTally total;
  for (int role = 0; role < kCountingRoles; ++role) {
    AllocationTally one = CurrentTally(static_cast<CountingRole>(role));
    total.allocations += one.allocations;
    total.frees += one.frees;
  }
  return total;
}

void ResetTally()
{
  for (int role = 0; role < kCountingRoles; ++role) {
    allocationCount[role] = 0;
    freeCount[role] = 0;
  }
}

}  // namespace validate
