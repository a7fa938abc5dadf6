/*
 * Turns the command line's choice of MIDI file or built-in demo into timeline events and render
 * settings. Unless the demo plays, ReadSong must succeed before LayOut and Settings, which use the
 * song it fills.
 */
#include "tools/host/RenderScore.h"

#include <cmath>
#include <cstdint>

#include "tools/host/PluginSession.h"

bool RenderScore::ReadSong()
{
  std::string error;
  if (!options.demo && !hostkit::ReadMidiFile(options.midiPath, &song, &error)) {
    ReportError(error);
    return false;
  }
  return true;
}

std::vector<std::string> RenderScore::LayOut(const ParameterFinder& findParameter)
{
  std::vector<std::string> skipped;
  if (options.demo) {
    events = BuildDemoPattern(findParameter, options.sampleRate, &skipped);
    // Microseconds per minute over beats per minute gives microseconds per beat: 120 would give
    // 500000.
    demoTempo.AddTempoChange(0, uint32_t(60e6 / kDemoTempo));
  } else {
    hostkit::AppendMidiFileEvents(song, options.sampleRate, &events);
    hostkit::SortTimeline(&events);
  }
  return skipped;
}

hostkit::RenderSettings RenderScore::Settings() const
{
  double seconds = options.demo ? kDemoSeconds : song.lengthSeconds + options.tailSeconds;
  // Zero counts as an explicit length; a negative value keeps the length chosen above.
  if (options.lengthSeconds >= 0.0)
    seconds = options.lengthSeconds;
  hostkit::RenderSettings settings;
  settings.totalFrames = int64_t(std::llround(seconds * options.sampleRate));
  settings.blockSizes = options.blockSizes;
  settings.doublePrecision = options.doublePrecision;
  settings.noiseFill = options.noiseFill;
  settings.processLevel = options.realtime ? kVstProcessLevelRealtime : kVstProcessLevelOffline;
  return settings;
}
