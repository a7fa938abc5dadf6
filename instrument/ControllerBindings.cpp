/*
 * Searches and clears the process-wide controller table one atomic entry at a time, without a
 * lock, so a pass is no snapshot of the whole.
 */
#include "instrument/ControllerBindings.h"

#include <utility>

namespace {
// Every entry unbound, as a constant: the table is right before any code runs.
template <size_t... I>
constexpr std::array<std::atomic<int>, sizeof...(I)> Unbound(std::index_sequence<I...>)
{
  return {{((void)I, -1)...}};
}
}  // namespace

std::array<std::atomic<int>, kBoundParameterCount> controllerBindings =
    Unbound(std::make_index_sequence<kBoundParameterCount>());

void UnbindController(int cc)
{
  for (auto& binding : controllerBindings) {
    // Set afresh for each entry because a failed exchange overwrites it; an entry rebound
    // meanwhile keeps its new controller.
    int expected = cc;
    binding.compare_exchange_strong(expected, -1);
  }
}

int ParameterBoundTo(int cc)
{
  for (int i = kBoundParameterCount - 1; i >= 0; --i)
    if (IsTamblorParameterLearnable(i) && controllerBindings[i].load() == cc)
      return i;
  return -1;
}

void ResetControllerBindings()
{
  for (auto& binding : controllerBindings)
    binding.store(-1);
}
