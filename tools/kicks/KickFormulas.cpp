/*
 * Turns the knob texts of one table row into the pitch and decay its kick should have, and spells
 * a note number for people to read. Each knob is looked up by its column name and then parsed as a
 * number or as on/off. The first knob that fails leaves its message and stops the rest, so the
 * expectation is filled in only when all five could be read.
 */
#include "tools/kicks/KickFormulas.h"

#include <cmath>
#include <cstdlib>

namespace {

// Without MIDI Tune the drum sits at A1.
constexpr double kFixedNote = 33.0;

bool Cell(const hostkit::PresetTable& table, const hostkit::PresetTableRow& row, const char* column, std::string* out,
          std::string* error)
{
  const int at = table.ColumnOf(column);
  if (at < 0) {
    *error = std::string("the table has no column '") + column + "'";
    return false;
  }
  *out = row.values[size_t(at)];
  return true;
}

bool Number(const hostkit::PresetTable& table, const hostkit::PresetTableRow& row, const char* column, double* out,
            std::string* error)
{
  std::string text;
  if (!Cell(table, row, column, &text, error))
    return false;
  char* end = nullptr;
  *out = std::strtod(text.c_str(), &end);
  if (*end != 0) {
    *error = row.name + ": " + column + " is not a number: '" + text + "'";
    return false;
  }
  return true;
}

bool Switch(const hostkit::PresetTable& table, const hostkit::PresetTableRow& row, const char* column, bool* out,
            std::string* error)
{
  std::string text;
  if (!Cell(table, row, column, &text, error))
    return false;
  if (text != "on" && text != "off") {
    *error = row.name + ": " + column + " is neither on nor off: '" + text + "'";
    return false;
  }
  *out = text == "on";
  return true;
}

}  // namespace

bool ExpectedKick(const hostkit::PresetTable& table, const hostkit::PresetTableRow& row, int playedNote,
                  KickExpectation* out, std::string* error)
{
  double tune, fine, decay;
  bool midiTune, longDecay;
  if (!Number(table, row, "Tune", &tune, error) || !Number(table, row, "Fine", &fine, error) ||
      !Number(table, row, "Decay", &decay, error) || !Switch(table, row, "MIDI Tune", &midiTune, error) ||
      !Switch(table, row, "Long Decay", &longDecay, error))
    return false;
  out->followsNote = midiTune;
  // Fine counts in hundredths of a semitone: with MIDI Tune off, Tune 0 and Fine -30 give 33 - 0.3
  // = 32.7.
  out->note = (midiTune ? playedNote : kFixedNote) + tune + fine / 100.0;
  // Equal temperament from A4: note 33 lies 36 semitones below 69, so it gives 440 / 8 = 55 Hz.
  out->frequency = 440.0 * std::pow(2.0, (out->note - 69.0) / 12.0);
  // Decay 0.5 gives 0.1905 s, or 0.9525 s with Long Decay on.
  out->decayTime = (longDecay ? 5.0 : 1.0) * (0.359 * decay + 0.011);
  return true;
}

std::string NoteName(double note)
{
  static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int nearest = int(std::lround(note));
  // The cents count from the nearest note, so 29.7 becomes F#1 (note 30) and -30 ct.
  const int cents = int(std::lround((note - nearest) * 100.0));
  const int octave = nearest / 12 - 1;  // note 60 is C4
  std::string name = kNames[nearest % 12] + std::to_string(octave);
  if (cents != 0)
    name += (cents > 0 ? " +" : " ") + std::to_string(cents) + " ct";
  return name;
}
