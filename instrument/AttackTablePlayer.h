#pragma once
#include "instrument/AttackTables.h"

// Plays the stored attack of one hit at the output rate, scaled and cross-faded
// by the hit's amplitude. Owned by DrumVoice; every call comes from the thread
// that holds plugLock.
class AttackTablePlayer
{
public:
  // Copies both tables to the heap (construction thread).
  AttackTablePlayer();
  ~AttackTablePlayer();
  AttackTablePlayer(const AttackTablePlayer&) = delete;
  AttackTablePlayer& operator=(const AttackTablePlayer&) = delete;

  // Picks the reading rule for the rate; rates that are not positive and
  // finite are ignored (plugLock held).
  void SetSampleRate(double fs);
  double SampleRate() const { return sampleRate; }

  // Index of the last sample of the attack at the current rate (570 at
  // 96 kHz, 285 at 48 kHz, 261 at 44.1 kHz).
  int LastIndex() const { return lastIndex; }

  // Rewinds to the first entry for a new hit (plugLock held).
  void Restart();

  // The next sample of the attack; 0.0 once it has ended (plugLock held).
  double NextSample();

  const double* lowAccentTable;   // attack for amplitude 4
  const double* highAccentTable;  // attack for amplitude 14
  int position = 0;               // samples produced since the hit started
  int finished = 0;               // 1 once the last sample has been produced
  double lastValue = 0.0;         // value of the last sample, for the hand-over
  double amplitude = 0.0;         // the hit's amplitude, 0 to 14

private:
  enum class Reading
  {
    EveryEntry,         // 96 kHz
    EverySecondEntry,   // 48 kHz
    Interpolated44k1,   // 44.1 kHz
    InterpolatedOther,  // any other rate, read at x = p * 96000 / fs
  };

  double Mix(double low, double high) const;
  double InterpolatedSample(double x) const;

  double sampleRate = 0.0;
  Reading reading = Reading::EverySecondEntry;
  int lastIndex = 285;
  double* ownedLow = nullptr;
  double* ownedHigh = nullptr;
};
