#include "instrument/ControllerBindings.h"

std::atomic<int> controllerBindings[kBoundParameterCount] = {
  {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1}, {-1},
};

void UnbindController(int cc)
{
  for (auto& binding : controllerBindings)
  {
    int expected = cc;
    binding.compare_exchange_strong(expected, -1);
  }
}

int ParameterBoundTo(int cc)
{
  for (int i = kLearnableParameterCount - 1; i >= 0; --i)
    if (controllerBindings[i].load() == cc)
      return i;
  return -1;
}

void ResetControllerBindings()
{
  for (auto& binding : controllerBindings)
    binding.store(-1);
}
