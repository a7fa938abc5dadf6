#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostkit/MidiFile.h"

namespace hostkit {

// Something that happens to the plugin at a sample frame of a render.
struct TimelineEvent
{
  enum Kind
  {
    Midi,
    SysEx,
    Parameter,
  };
  int64_t frame = 0;
  Kind kind = Midi;
  uint8_t midi[3] = {0, 0, 0};
  std::vector<uint8_t> sysex;
  int parameter = -1;
  float value = 0.0f;  // normalized

  static TimelineEvent Note(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2);
  static TimelineEvent ParameterChange(int64_t frame, int parameter, float value);
};

// Appends the MIDI file's channel and system-exclusive messages at their
// sample frames. Any thread.
void AppendMidiFileEvents(const MidiFile& file, double sampleRate, std::vector<TimelineEvent>* out);
// Stable by frame: events at one frame keep the order they were added in.
void SortTimeline(std::vector<TimelineEvent>* events);

}  // namespace hostkit
