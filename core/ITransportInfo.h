#pragma once

// Host tempo and position for one block. Each field is written only when the
// host vouches for it, so callers preset the values they want as fallbacks.
struct ITransportInfo
{
  double tempo = 120.0;
  double samplePosition = 0.0;
  double quarterNotePosition = 0.0;
  double barStartQuarterNotes = 0.0;
  double loopStartQuarterNotes = 0.0;
  double loopEndQuarterNotes = 0.0;
  int timeSigNumerator = 4;
  int timeSigDenominator = 4;
  bool isPlaying = false;
  bool isLooping = false;
};
