#pragma once
#include <string>
#include <vector>

#include "tools/host/CommandLine.h"
#include "tools/host/DemoPattern.h"
#include "tools/hostkit/MidiFile.h"
#include "tools/hostkit/Renderer.h"
#include "tools/hostkit/TempoMap.h"
#include "tools/hostkit/Timeline.h"

// What the render command plays, for either plugin format: the MIDI file's
// events and tempo or the built-in demo at its own, for as long as the command
// line or the score says, in the command line's blocks. Main thread.
class RenderScore
{
public:
  explicit RenderScore(const HostOptions& options) : options(options) {}
  RenderScore(const RenderScore&) = delete;
  RenderScore& operator=(const RenderScore&) = delete;

  // Reads the MIDI file unless the demo plays; called before the plugin is
  // opened, so a damaged file fails fast and writes nothing. False after
  // reporting the error.
  bool ReadSong();
  // The events in frames at the command line's rate. The demo finds the opened
  // plugin's parameters by name; answers the names it did not find.
  std::vector<std::string> LayOut(const ParameterFinder& findParameter);

  const std::vector<hostkit::TimelineEvent>& Events() const { return events; }
  // The tempo the host reports while it renders.
  const hostkit::TempoMap& Tempo() const { return options.demo ? demoTempo : song.tempoMap; }
  // Length in frames, block sizes, precision, noise fill and process level.
  hostkit::RenderSettings Settings() const;

private:
  const HostOptions& options;
  hostkit::MidiFile song;
  hostkit::TempoMap demoTempo{480};
  std::vector<hostkit::TimelineEvent> events;
};
