#include "tools/kicks/HitAnalysis.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kHighPassTime = 0.094;  // s, level and output sections
constexpr double kTailTime = 0.1;        // s, the retrigger tail

// Multiplies the signal by (1 - pole·z⁻¹) in place from the back, so each
// pass removes one real exponential mode exactly.
void RemoveMode(std::vector<double>* x, double pole)
{
  for (size_t n = x->size() - 1; n > 0; --n)
    (*x)[n] -= pole * (*x)[n - 1];
}

}  // namespace

double RingStartSeconds()
{
  return 0.08;
}

RingMeasure MeasureRing(const std::vector<double>& samples, size_t first, size_t count, double sampleRate)
{
  RingMeasure result;
  const size_t warmUp = 3;  // frames consumed by the three removed modes
  if (first + count > samples.size() || count < 64)
    return result;
  std::vector<double> x(samples.begin() + long(first), samples.begin() + long(first + count));
  const double t = 1.0 / sampleRate;
  const double highPassPole = (kHighPassTime - t) / (kHighPassTime + t);
  RemoveMode(&x, highPassPole);
  RemoveMode(&x, highPassPole);
  RemoveMode(&x, std::exp(-t / kTailTime));

  // Least squares for x[n] = c1·x[n-1] + c2·x[n-2].
  double s11 = 0, s12 = 0, s22 = 0, b1 = 0, b2 = 0, energy = 0;
  for (size_t n = warmUp + 2; n < x.size(); ++n)
  {
    s11 += x[n - 1] * x[n - 1];
    s12 += x[n - 1] * x[n - 2];
    s22 += x[n - 2] * x[n - 2];
    b1 += x[n] * x[n - 1];
    b2 += x[n] * x[n - 2];
    energy += x[n] * x[n];
  }
  const double det = s11 * s22 - s12 * s12;
  if (!(det > 0.0) || !(energy > 0.0))
    return result;
  const double c1 = (b1 * s22 - b2 * s12) / det;
  const double c2 = (b2 * s11 - b1 * s12) / det;
  double misfit = 0.0;
  for (size_t n = warmUp + 2; n < x.size(); ++n)
  {
    const double e = x[n] - c1 * x[n - 1] - c2 * x[n - 2];
    misfit += e * e;
  }
  if (!(c2 < 0.0))
    return result;
  const double radius = std::sqrt(-c2);
  const double cosine = std::clamp(c1 / (2.0 * radius), -1.0, 1.0);
  result.fitted = radius < 1.0;
  result.frequency = std::acos(cosine) * sampleRate / (2.0 * M_PI);
  result.decayTime = -1.0 / (sampleRate * std::log(radius));
  result.residual = std::sqrt(misfit / energy);
  return result;
}

size_t FindOnset(const std::vector<double>& samples, size_t from, size_t to, double sampleRate)
{
  to = std::min(to, samples.size());
  const size_t history = size_t(0.02 * sampleRate);
  if (from < history + 2 || from >= to)
    return to;
  auto kink = [&](size_t n) { return std::fabs(samples[n] - 2.0 * samples[n - 1] + samples[n - 2]); };
  double before = 0.0;
  for (size_t n = from - history; n < from; ++n)
    before = std::max(before, kink(n));
  const double threshold = std::max(20.0 * before, 1e-6);
  for (size_t n = from; n < to; ++n)
    if (kink(n) > threshold)
      return n;
  return to;
}

double PeakIn(const std::vector<double>& samples, size_t first, size_t count)
{
  double peak = 0.0;
  for (size_t n = first; n < samples.size() && n < first + count; ++n)
    peak = std::max(peak, std::fabs(samples[n]));
  return peak;
}
