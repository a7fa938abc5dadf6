#pragma once
#include <array>
#include <atomic>

#include "instrument/TamblorSetup.h"

// The MIDI controller bound to each parameter, one table for the whole
// process, shared by every instance and never saved. -1 means no controller:
// starting at 0 would bind bank select (controller 0) to every parameter.
// Each entry is one atomic int, read and written whole from any thread.
constexpr int kBoundParameterCount = TamblorParameters::kParameterCount;
// Only the parameters the list marks learnable are moved by their controller.
extern std::array<std::atomic<int>, kBoundParameterCount> controllerBindings;

// Any thread. Unbinds every parameter from controller cc.
void UnbindController(int cc);
// Any thread. Highest learnable parameter bound to cc, or -1.
int ParameterBoundTo(int cc);
// Any thread. Back to no bindings at all (tests and a fresh process).
void ResetControllerBindings();
