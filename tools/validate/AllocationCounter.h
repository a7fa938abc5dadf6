#pragma once
// Counts heap allocations (every allocator entry point and its release) that
// a plugin makes between BeginCounting and EndCounting on each thread that
// called BeginCounting; any number of threads may count at once.
// Native builds: with AddressSanitizer through its allocator hooks, otherwise
// by replacing malloc and friends in the validator process (operator new ends
// in malloc); either way every allocation in the process is seen, so counting
// is limited to the threads that toggled it.
// Windows builds: the plugin module's import table entries for the C runtime
// and heap allocators are patched with counting versions.

#include <string>

namespace validate {

struct AllocationTally
{
  long allocations = 0;
  long frees = 0;
};

// Whose calls a counting thread makes: a host's audio thread (where an
// allocation is a fault) or another host thread, such as its GUI (where it is
// only worth a note). Each keeps its own tally.
enum class CountingRole
{
  AudioThread = 0,
  OtherThread = 1
};
constexpr int kCountingRoles = 2;

// Control thread: prepares counting for the module that contains `addressInModule`
// (any function of the plugin). Answers false with a reason when this build
// cannot count for it.
bool WatchModuleAllocations(const void* addressInModule, std::string* why);

// Control thread: the same for code linked into this program (tests).
bool WatchOwnAllocations(std::string* why);

// Any thread that calls the plugin: counting covers the calls between these
// two on this thread, in the tally of `role`.
void BeginCounting(CountingRole role = CountingRole::AudioThread);
void EndCounting();

// Stops counting on this thread for its scope (host-side work during a
// counted call), then restores what was there.
class PauseCounting
{
public:
  PauseCounting();
  ~PauseCounting();
  PauseCounting(const PauseCounting&) = delete;
  PauseCounting& operator=(const PauseCounting&) = delete;

private:
  int wasCounting;  // the role plus one, 0 for none
};

// Any thread, while no counting runs: the tally since the last reset, of
// every role or of one.
AllocationTally CurrentTally();
AllocationTally CurrentTally(CountingRole role);
void ResetTally();

// Which allocator entry points are watched, for the result line.
std::string WatchedAllocatorsDescription();

}  // namespace validate
