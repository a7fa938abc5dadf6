#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostkit/TempoMap.h"

namespace hostkit {

// One event of a Standard MIDI File, merged over all tracks and timed.
struct MidiFileEvent
{
  uint64_t tick = 0;
  double seconds = 0.0;
  uint8_t bytes[3] = {0, 0, 0};  // a channel message (status first)
  uint8_t size = 0;              // 1..3 for channel messages, 0 for system exclusive
  std::vector<uint8_t> sysex;    // complete message starting with F0 (F7 packets as they stand)
};

// A whole Standard MIDI File of type 0 or 1. Read on one thread, then read-only.
struct MidiFile
{
  int format = 0;
  int trackCount = 0;
  int division = 0;                   // the raw header field
  std::vector<MidiFileEvent> events;  // ordered by tick, then track, then file order
  TempoMap tempoMap{480};
  double lengthSeconds = 0.0;  // time of the last event of any kind, end-of-track included
};

// Parses the bytes of a file; false with a message naming the fault when the
// file is not a readable type 0 or 1 file. Any thread.
bool ParseMidiFile(const uint8_t* data, size_t size, MidiFile* out, std::string* error);
bool ReadMidiFile(const std::string& path, MidiFile* out, std::string* error);

}  // namespace hostkit
