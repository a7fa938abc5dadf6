#pragma once

// One thing the plugin tells its host rather than asks it: an edit gesture's
// begin and end, an automated value, a changed program list, the wish for
// MIDI. Each adapter turns it into its own host call or output event.
struct IHostNotice
{
  enum class Kind
  {
    BeginEdit,
    Automate,
    EndEdit,
    PresetsChanged,
    WantMidi,
  };

  Kind kind = Kind::Automate;
  int index = 0;       // the parameter, for the edit kinds
  double value = 0.0;  // the normalized value, for Automate
};
