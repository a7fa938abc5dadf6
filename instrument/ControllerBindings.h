#pragma once
#include <atomic>

// The MIDI controller bound to each parameter, one table for the whole
// process, shared by every instance and never saved. -1 means no controller:
// starting at 0 would bind bank select (controller 0) to every parameter.
// Each entry is one atomic int, read and written whole from any thread.
constexpr int kBoundParameterCount = 11;
// Only parameters below this index can be moved by a controller.
constexpr int kLearnableParameterCount = 9;

extern std::atomic<int> controllerBindings[kBoundParameterCount];

// Any thread. Unbinds every parameter from controller cc.
void UnbindController(int cc);
// Any thread. Highest learnable parameter bound to cc, or -1.
int ParameterBoundTo(int cc);
// Any thread. Back to no bindings at all (tests and a fresh process).
void ResetControllerBindings();
