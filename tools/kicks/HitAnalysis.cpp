#include "tools/kicks/HitAnalysis.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHighPassTime = 0.094;  // s, level and output sections
constexpr double kTailTime = 0.1;        // s, the retrigger tail
// The fit compares frames a stride apart. A first fit at a short stride
// finds the pitch; the second uses a quarter period, where the ring turns and
// decays far enough between the frames it compares that float rounding in a
// host's output cannot bias it.
constexpr size_t kCoarseStride = 16;     // up to 1.5 kHz at 48 kHz
constexpr size_t kFramesPerStride = 40;  // the stride leaves every phase this many frames

// Multiplies the signal by (1 - pole·z⁻¹) in place from the back, so each
// pass removes one real exponential mode exactly.
void RemoveMode(std::vector<double>* x, double pole)
{
  for (size_t n = x->size() - 1; n > 0; --n)
    (*x)[n] -= pole * (*x)[n - 1];
}

RingMeasure FitAtStride(const std::vector<double>& samples, size_t first, size_t count, double sampleRate,
                        size_t stride)
{
  RingMeasure result;
  const size_t warmUp = 3;  // frames consumed by the three removed modes
  if (first + count > samples.size() || count < stride * (warmUp + 16))
    return result;
  const double t = stride / sampleRate;
  const double highPassPole = std::pow((kHighPassTime - 1.0 / sampleRate) / (kHighPassTime + 1.0 / sampleRate), stride);
  const double tailPole = std::exp(-t / kTailTime);

  // Least squares for x[m] = c1·x[m-1] + c2·x[m-2], over every phase of the stride.
  double s11 = 0, s12 = 0, s22 = 0, b1 = 0, b2 = 0, energy = 0;
  std::vector<std::vector<double>> phases;
  for (size_t phase = 0; phase < stride; ++phase) {
    std::vector<double> x;
    for (size_t n = first + phase; n < first + count; n += stride)
      x.push_back(samples[n]);
    RemoveMode(&x, highPassPole);
    RemoveMode(&x, highPassPole);
    RemoveMode(&x, tailPole);
    for (size_t m = warmUp + 2; m < x.size(); ++m) {
      s11 += x[m - 1] * x[m - 1];
      s12 += x[m - 1] * x[m - 2];
      s22 += x[m - 2] * x[m - 2];
      b1 += x[m] * x[m - 1];
      b2 += x[m] * x[m - 2];
      energy += x[m] * x[m];
    }
    phases.push_back(std::move(x));
  }
  const double det = s11 * s22 - s12 * s12;
  if (!(det > 0.0) || !(energy > 0.0))
    return result;
  const double c1 = (b1 * s22 - b2 * s12) / det;
  const double c2 = (b2 * s11 - b1 * s12) / det;
  double misfit = 0.0;
  for (const std::vector<double>& x : phases)
    for (size_t m = warmUp + 2; m < x.size(); ++m) {
      const double e = x[m] - c1 * x[m - 1] - c2 * x[m - 2];
      misfit += e * e;
    }
  if (!(c2 < 0.0))
    return result;
  const double radius = std::sqrt(-c2);
  const double cosine = std::clamp(c1 / (2.0 * radius), -1.0, 1.0);
  result.fitted = radius < 1.0;
  result.frequency = std::acos(cosine) * sampleRate / (2.0 * M_PI * stride);
  result.decayTime = -t / std::log(radius);
  result.residual = std::sqrt(misfit / energy);
  return result;
}

}  // namespace

double RingStartSeconds()
{
  return 0.08;
}

RingMeasure MeasureRing(const std::vector<double>& samples, size_t first, size_t count, double sampleRate)
{
  const RingMeasure coarse = FitAtStride(samples, first, count, sampleRate, kCoarseStride);
  if (!coarse.fitted || !(coarse.frequency > 0.0))
    return coarse;
  const double quarterPeriod = std::floor(sampleRate / (4.0 * coarse.frequency));
  const size_t stride =
      std::clamp(size_t(quarterPeriod), kCoarseStride, std::max(kCoarseStride, count / kFramesPerStride));
  return FitAtStride(samples, first, count, sampleRate, stride);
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
