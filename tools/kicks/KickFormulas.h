#pragma once
#include <string>

#include "tools/hostkit/PresetTable.h"

// What the voice's formulas promise for one row of the kick table: the pitch
// after the glide and the resonator's decay time constant.
struct KickExpectation
{
  double note = 0.0;         // MIDI note number, fractional with Fine
  double frequency = 0.0;    // Hz
  double decayTime = 0.0;    // s, to 1/e
  bool followsNote = false;  // MIDI Tune on: the played note sets the pitch
};

// From the row's knob texts; playedNote matters only with MIDI Tune on.
// False with a message when a needed column is missing or unreadable. Any thread.
bool ExpectedKick(const hostkit::PresetTable& table, const hostkit::PresetTableRow& row, int playedNote,
                  KickExpectation* out, std::string* error);

// "F1", "A#0", "F#1 -30 ct": the nearest note and the remaining cents.
std::string NoteName(double note);
