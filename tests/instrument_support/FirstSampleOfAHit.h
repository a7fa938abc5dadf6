#pragma once
// The first output sample of a hit on a voice with nothing ringing, written
// out from the voice's formulas: the first attack entry, scaled or blended by
// the amplitude, through the first step of the tone low-pass, the level
// high-pass and the output high-pass, divided by six. A yard stick for tests
// that set parameters, send a note and read the samples.
#include <algorithm>

#include "instrument/AttackTables.h"

struct HitSettings
{
  double level = 0.5, tone = 0.5, accent = 0.5;
  bool midiAccent = false;
  int velocity = 127;
};

inline double AmplitudeOfAHit(const HitSettings& s)
{
  const double fromAccent = 14.0 * s.accent * s.accent;
  return s.midiAccent ? std::min(14.0, fromAccent + 14.0 * s.velocity / 128.0) : fromAccent;
}

inline double FirstSampleOfAHit(const HitSettings& s, double sampleRate)
{
  const double a = AmplitudeOfAHit(s);
  const double low = kLowAccentAttack[0], high = kHighAccentAttack[0];
  const double attack = a < 4.0 ? low * a * 0.25 : low + (high - low) * (a - 4.0) / 10.0;

  const double t = 1.0 / sampleRate;
  const double c = (1.0 - s.tone) * (1.0 - s.tone);
  const double toneTime = 2e-7 * (1e8 * c / (1e4 * c + 1e4) + 220.0);
  const double toneWeight = t / (t + toneTime);
  const double levelWeight = s.level * s.level * 0.094 / (t + 0.094);
  const double outputWeight = 0.07708 / (t + 0.094);
  return attack * toneWeight * levelWeight * outputWeight / 6.0;
}
