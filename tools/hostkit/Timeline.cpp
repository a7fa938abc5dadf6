/*
 * Builds the frame-stamped events of a render, either one at a time or from a whole MIDI file
 * whose times are in seconds. Appending does not sort, so SortTimeline has to run after the last
 * event is added if the list is to be in frame order.
 */
#include "tools/hostkit/Timeline.h"

#include <algorithm>
#include <cmath>

namespace hostkit {

TimelineEvent TimelineEvent::Note(int64_t frame, uint8_t status, uint8_t data1, uint8_t data2)
{
  TimelineEvent event;
  event.frame = frame;
  event.kind = Midi;
  event.midi[0] = status;
  event.midi[1] = data1;
  event.midi[2] = data2;
  return event;
}

TimelineEvent TimelineEvent::ParameterChange(int64_t frame, int parameter, float value)
{
  TimelineEvent event;
  event.frame = frame;
  event.kind = Parameter;
  event.parameter = parameter;
  event.value = value;
  return event;
}

void AppendMidiFileEvents(const MidiFile& file, double sampleRate, std::vector<TimelineEvent>* out)
{
  for (const MidiFileEvent& source : file.events) {
    TimelineEvent event;
    // Rounds to the nearest frame, where truncation could land one early: 0.99999 becomes frame 1,
    // not 0.
    event.frame = int64_t(std::llround(source.seconds * sampleRate));
    if (source.size > 0) {
      event.kind = TimelineEvent::Midi;
      // The bound of 3 protects the fixed array; shorter messages leave the remaining bytes 0.
      for (int i = 0; i < source.size && i < 3; ++i)
        event.midi[i] = source.bytes[i];
    } else {
      event.kind = TimelineEvent::SysEx;
      event.sysex = source.sysex;
    }
    out->push_back(std::move(event));
  }
}

void SortTimeline(std::vector<TimelineEvent>* events)
{
  std::stable_sort(events->begin(), events->end(),
                   [](const TimelineEvent& a, const TimelineEvent& b) { return a.frame < b.frame; });
}

}  // namespace hostkit
