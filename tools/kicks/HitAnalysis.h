#pragma once
#include <cstddef>
#include <vector>

// Measurements of one drum hit in a rendered channel. Any thread.

// The ringing part of a hit, measured as the decaying sinusoid that fits it.
struct RingMeasure
{
  bool fitted = false;
  double frequency = 0.0;  // Hz
  double decayTime = 0.0;  // s, to 1/e
  double residual = 1.0;   // misfit energy relative to the signal's, as a root
};

// Fits frames [first, first + count). Besides the ring, the signal may carry
// the slow real modes every hit leaves behind: the level and output
// high-passes (one repeated pole, 94 ms) and a retrigger's tail (100 ms).
// Those are removed exactly by their known poles, so the remaining signal
// obeys a two-term recurrence whose coefficients give the ring's pole.
RingMeasure MeasureRing(const std::vector<double>& samples, size_t first, size_t count, double sampleRate);

// First frame in [from, to) whose second difference stands out above the
// smooth signal before it (a hit starts with a kink, a ringing tone has
// none); to when there is none.
size_t FindOnset(const std::vector<double>& samples, size_t from, size_t to, double sampleRate);

// Largest magnitude in [first, first + count), clipped to the signal.
double PeakIn(const std::vector<double>& samples, size_t first, size_t count);

// The glide ends 1/16 s after the 6 ms attack; the ring is measured from
// here on, after the tone filter's own transient has died out too.
double RingStartSeconds();
