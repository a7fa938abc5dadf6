/*
 * Renders one drum hit a sample at a time. Trigger turns the knob values into coefficients, so a
 * knob moved later waits for the next hit, while ApplySampleRate also acts on a hit already
 * sounding. RenderSample first plays the attack tables, then hands over to a decaying rotating
 * vector. Both sources run through the tone, level and output filters in turn, and the fading
 * remainder of the previous hit is added after them.
 */
#pragma once
// The drum voice computed the plain way: every factor evaluated every sample,
// the attack's reading rule chosen every sample, no shortcuts. It is the yard
// stick for the shipped DrumVoice (which must match it bit for bit) and the
// baseline of the benchmarks. With flushTiny false it also shows what the
// flush-to-zero rule changes.
#include <climits>
#include <cmath>

#include "instrument/AttackTables.h"

class ReferenceDrumVoice
{
public:
  explicit ReferenceDrumVoice(bool flushTiny = true) : flush(flushTiny) { ApplySampleRate(48000.0); }

  double tone = 0.0, tune = 0.0, fineSemitones = 0.0, level = 0.0, decay = 0.0, accent = 0.0;
  int midiTune = 0, midiAccent = 0, note = 0, longDecay = 0;
  double velocity = 0.0;

  double baseFrequency = 0.0, decayTime = 0.0, amplitude = 0.0, sampleRate = 0.0;
  int phase = 0, ringSamples = 0;
  double ringX = 0.0, ringY = 0.0, currentFrequency = 0.0, tailLevel = 0.0, tailTime = 0.1, lastOutput = 0.0;
  const double pi = 3.14159265358979323846;

  struct Section
  {
    double b0 = 0.0, b1 = 0.0, a1 = 0.0, x1 = 0.0, y1 = 0.0;
  };
  Section toneFilter, levelFilter, outputFilter;

  int position = 0, finished = 0;
  double lastValue = 0.0;

  void ApplySampleRate(double fs)
  {
    // The negated comparison also refuses NaN. A refused rate leaves the old rate and coefficients
    // in place.
    if (!(fs > 0.0) || !std::isfinite(fs))
      return;
    sampleRate = fs;
    const double t = 1.0 / fs;
    outputFilter.b0 = 0.07708 / (t + 0.094);
    outputFilter.b1 = -0.07708 / (t + 0.094);
    outputFilter.a1 = (t - 0.094) / (t + 0.094);
  }

  void Trigger()
  {
    position = 0;
    finished = 0;
    lastValue = 0.0;
    ringX = 0.0;
    ringY = 0.0;
    ringSamples = 0;
    for (Section* s : {&toneFilter, &levelFilter, &outputFilter}) {
      s->x1 = 0.0;
      s->y1 = 0.0;
    }
    phase = 0;
    const double t = 1.0 / sampleRate;
    const double c = (1.0 - tone) * (1.0 - tone);
    // With tone at 0 this gives 2e-7 * (5000 + 220) = 1.044 ms, with tone at 1 only 0.044 ms.
    const double tauT = 2e-7 * (1e8 * c / (1e4 * c + 1e4) + 220.0);
    toneFilter.b0 = t / (t + tauT);
    toneFilter.b1 = t / (t + tauT);
    toneFilter.a1 = (t - tauT) / (t + tauT);
    if (midiTune == 0)
      baseFrequency = 440.0 * std::pow(2.0, (tune + 33.0 + fineSemitones - 69.0) / 12.0);
    else
      baseFrequency = 440.0 * std::pow(2.0, (note + tune + fineSemitones - 69.0) / 12.0);
    const double g = level * level;
    const double tauH = 0.094;
    levelFilter.b0 = g * tauH / (t + tauH);
    levelFilter.b1 = -(g * tauH / (t + tauH));
    levelFilter.a1 = (t - tauH) / (t + tauH);
    // The long switch multiplies the time by five: decay 1 gives 0.37 s without it and 1.85 s with
    // it.
    decayTime = (4 * longDecay + 1) * (0.359 * decay + 0.011);
    if (midiAccent == 0)
      amplitude = 14.0 * (accent * accent);
    else
      amplitude = std::fmin(14.0, 14.0 * (accent * accent) + 14.0 * velocity);
    // The filters were just cleared, so the old sound lives on only here. Starting the tail from
    // the last output avoids a jump at a retrigger.
    tailLevel = lastOutput;
  }

  double RenderSample()
  {
    const double fs = sampleRate;
    double s;
    if (phase == 0) {
      s = PlayerSample();
      phase = finished;
      ringY = lastValue;
      // Repeated for each attack sample, but the last one counts: lastValue is then set, and the
      // vector gets length amplitude with ringY continuing from the table.
      ringX = std::sqrt(amplitude * amplitude - ringY * ringY);
    } else {
      const int n = ringSamples;
      double f;
      // The pitch starts 15 Hz high and falls linearly for a sixteenth of a second, which is 3000
      // samples at 48 kHz.
      if (n < fs / 16.0)
        f = baseFrequency + 15.0 - 15.0 * n / (fs / 16.0);
      else
        f = baseFrequency;
      currentFrequency = f;
      if (n < INT_MAX)
        ringSamples = n + 1;
      const double r = std::exp(-1.0 / (decayTime * fs));
      const double w = 2.0 * pi * f / fs;
      const double c = r * std::cos(w);
      const double d = r * std::sin(w);
      // Both new coordinates need the old pair, so neither is stored until both are computed.
      const double newY = d * ringX + c * ringY;
      const double newX = c * ringX - d * ringY;
      ringY = Flush(newY);
      ringX = Flush(newX);
      s = ringY;
    }
    const double y = Filter(outputFilter, Filter(levelFilter, Filter(toneFilter, s)));
    tailLevel = Flush(tailLevel * std::exp(-1.0 / (fs * tailTime)));
    lastOutput = y + tailLevel;
    return lastOutput;
  }

private:
  double Flush(double v) const { return (flush && std::fabs(v) < 1e-15) ? 0.0 : v; }

  double Filter(Section& s, double x) const
  {
    const double y = Flush(s.b0 * x + s.b1 * s.x1 - s.a1 * s.y1);
    s.x1 = x;
    s.y1 = y;
    return y;
  }

  // Below 4 the low table is scaled, so amplitude 2 halves it. From 4 to 14 the result moves from
  // the low table to the high one, and 9 lies halfway.
  double Mix(double low, double high) const
  {
    if (amplitude < 4.0)
      return low * amplitude * 0.25;
    return low + (high - low) * (amplitude - 4.0) / 10.0;
  }

  double Interpolated(double x) const
  {
    const int i = static_cast<int>(x);
    // Entry 570 is the last one, so interpolating from it would read past the table.
    if (i >= 570)
      return Mix(kLowAccentAttack[570], kHighAccentAttack[570]);
    const double phi = x - i;
    return Mix(kLowAccentAttack[i] + phi * (kLowAccentAttack[i + 1] - kLowAccentAttack[i]),
               kHighAccentAttack[i] + phi * (kHighAccentAttack[i + 1] - kHighAccentAttack[i]));
  }

  // The attack's next sample, reading rule picked from the truncated rate.
  double PlayerSample()
  {
    int p = position;
    if (position < INT_MAX)
      ++position;
    // A rate of 44100.5 therefore steps through the table as 44100 does.
    const double whole = std::floor(sampleRate);
    int last;
    if (whole == 96000.0)
      last = 570;
    else if (whole == 48000.0)
      last = 285;
    else if (whole == 44100.0)
      last = 261;
    else {
      // The last p whose table position p * 96000 / fs is inside the table.
      last = p;
      // Searching down and then up finds the same end from any starting p. At 32 kHz the step is 3
      // entries, so last is 190, landing exactly on 570.
      while (last > 0 && last * 96000.0 / sampleRate > 570.0)
        --last;
      while ((last + 1) * 96000.0 / sampleRate <= 570.0)
        ++last;
    }
    // After 400 samples at 96 kHz, a change to 48 kHz leaves p at 400 but last at 285, so entry
    // 570 is read and the attack ends.
    if (p > last) {
      if (finished)
        return 0.0;
      p = last;  // a lower rate set during the attack: end it now
    }
    double v;
    if (whole == 96000.0)
      v = Mix(kLowAccentAttack[p], kHighAccentAttack[p]);
    else if (whole == 48000.0)
      v = Mix(kLowAccentAttack[2 * p], kHighAccentAttack[2 * p]);
    else if (whole == 44100.0)
      v = Interpolated(p * 96.0 / 44.1);
    else
      v = Interpolated(p * 96000.0 / sampleRate);
    if (p == last) {
      lastValue = v;
      finished = 1;
    }
    return v;
  }

  bool flush;
};
