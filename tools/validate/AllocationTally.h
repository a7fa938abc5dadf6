#pragma once
// The process-wide tally both counting back ends add to (see
// AllocationCounter.h). Lock-free and allocation-free, so an allocator
// replacement may call it. Any thread; the caller decides whether its thread counts.

namespace validate {

void TallyAllocation();
void TallyFree();

}  // namespace validate
