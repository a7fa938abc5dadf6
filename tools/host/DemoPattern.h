#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/hostkit/Timeline.h"

// Length of the built-in pattern: eight bars of 4/4 at 120 BPM.
constexpr double kDemoSeconds = 16.0;
constexpr double kDemoTempo = 120.0;

// The built-in demo: four-on-the-floor with ghost notes and velocity accents,
// a melodic line with MIDI Tune on, long-decay hits and fast retriggers.
// Parameters are found by name (findParameter answers an index or -1); a
// plugin without one simply skips its changes (each missing name is reported
// once in *skipped). Control thread.
using ParameterFinder = std::function<int(const std::string& name)>;
std::vector<hostkit::TimelineEvent> BuildDemoPattern(const ParameterFinder& findParameter, double sampleRate,
                                                     std::vector<std::string>* skipped);
