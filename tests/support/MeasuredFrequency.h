#pragma once
// The frequency of a ringing signal from its upward zero crossings, each
// placed between its two samples; 0 when fewer than two are found.
#include <cstddef>
#include <vector>

inline double MeasuredFrequency(const std::vector<double>& out, size_t first, double sampleRate)
{
  double firstCrossing = -1.0, lastCrossing = -1.0;
  int crossings = 0;
  for (size_t i = first + 1; i < out.size(); ++i) {
    if (out[i - 1] < 0.0 && out[i] >= 0.0) {
      const double at = (i - 1) + out[i - 1] / (out[i - 1] - out[i]);
      if (firstCrossing < 0.0)
        firstCrossing = at;
      else
        ++crossings;
      lastCrossing = at;
    }
  }
  return crossings > 0 ? crossings * sampleRate / (lastCrossing - firstCrossing) : 0.0;
}
