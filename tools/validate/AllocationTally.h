#pragma once
// The process-wide tally both counting back ends add to (see
// AllocationCounter.h). Lock-free and allocation-free, so an allocator
// replacement may call it. Any thread; the caller decides whether its thread counts.

namespace validate {

// `role` is a CountingRole's number.
void TallyAllocation(int role);
void TallyFree(int role);

}  // namespace validate
