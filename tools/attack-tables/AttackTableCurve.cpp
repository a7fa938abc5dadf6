#include "tools/attack-tables/AttackTableCurve.h"

#include <cmath>

namespace AttackTableCurve {
namespace {
// Piecewise cubic Hermite through the anchors, with slopes chosen by the
// Fritsch-Carlson rule: monotone between anchors, so the extremes of the curve
// are exactly the anchors that are meant to be extremes.
std::vector<double> Interpolate(const std::vector<int>& xs, const std::vector<double>& ys)
{
  const int length = xs.back() + 1;
  const size_t n = xs.size();
  std::vector<double> widths(n - 1), secants(n - 1), slopes(n, 0.0);
  for (size_t k = 0; k + 1 < n; ++k) {
    widths[k] = xs[k + 1] - xs[k];
    secants[k] = (ys[k + 1] - ys[k]) / widths[k];
  }
  for (size_t k = 1; k + 1 < n; ++k) {
    if (secants[k - 1] * secants[k] <= 0.0)
      continue;  // local extreme or flat: zero slope keeps it in place
    const double w1 = 2.0 * widths[k] + widths[k - 1];
    const double w2 = widths[k] + 2.0 * widths[k - 1];
    slopes[k] = (w1 + w2) / (w1 / secants[k - 1] + w2 / secants[k]);
  }
  // End slopes: one-sided three-point estimate, clipped so the end segment
  // does not overshoot.
  auto endSlope = [](double h0, double h1, double s0, double s1) {
    double d = ((2.0 * h0 + h1) * s0 - h0 * s1) / (h0 + h1);
    if (d * s0 <= 0.0)
      d = 0.0;
    else if (s0 * s1 <= 0.0 && std::fabs(d) > std::fabs(3.0 * s0))
      d = 3.0 * s0;
    return d;
  };
  slopes[0] = endSlope(widths[0], widths[1], secants[0], secants[1]);
  slopes[n - 1] = endSlope(widths[n - 2], widths[n - 3], secants[n - 2], secants[n - 3]);

  std::vector<double> out(length);
  size_t k = 0;
  for (int i = 0; i < length; ++i) {
    while (k + 2 < n && i >= xs[k + 1])
      ++k;
    const double h = widths[k];
    const double t = (i - xs[k]) / h;
    const double t2 = t * t, t3 = t2 * t;
    const double value = (2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h * slopes[k] +
                         (-2 * t3 + 3 * t2) * ys[k + 1] + (t3 - t2) * h * slopes[k + 1];
    // Anchors are taken as they stand, not re-evaluated.
    out[i] = (i == xs[k]) ? ys[k] : (i == xs[k + 1]) ? ys[k + 1] : value;
  }
  return out;
}

std::vector<double> RoundedToSixDecimals(std::vector<double> values)
{
  for (double& v : values)
    v = std::round(v * 1e6) / 1e6;
  return values;
}

std::vector<double> Curve(bool high, int lastEntry)
{
  std::vector<int> xs;
  std::vector<double> ys;
  for (const AnchorPoint& a : Anchors()) {
    if (a.entry > lastEntry)
      break;
    xs.push_back(a.entry);
    ys.push_back(high ? a.high : a.low);
  }
  return Interpolate(xs, ys);
}

// Up to the drop at entry 96 the hard hit is the soft one scaled by a slowly
// changing factor (3.3 to 3.5); interpolating that factor rather than the hard
// curve keeps the two pieces in proportion between the anchors.
std::vector<double> HighAccentCurve()
{
  const int lastScaled = 95;
  std::vector<int> xs;
  std::vector<double> ratios;
  for (const AnchorPoint& a : Anchors()) {
    if (a.entry > lastScaled)
      break;
    xs.push_back(a.entry);
    ratios.push_back(a.high / a.low);
  }
  const std::vector<double> ratio = Interpolate(xs, ratios);
  const std::vector<double> low = Curve(false, kLength - 1);
  std::vector<double> high = Curve(true, kLength - 1);
  size_t anchor = 0;
  for (int i = 0; i <= lastScaled; ++i) {
    if (anchor < xs.size() && xs[anchor] == i)
      ++anchor;  // anchors keep their measured value
    else
      high[i] = low[i] * ratio[i];
  }
  return high;
}
}  // namespace

const std::vector<AnchorPoint>& Anchors()
{
  static const std::vector<AnchorPoint> anchors = {
      {0, 3.605452, 12.597807},     {1, 3.444296, 11.572910},    {15, 2.850023, 9.393908},
      {48, 3.155408, 10.597631},    {89, 3.341884, 11.459778},   {95, 3.337490, 11.477814},
      {96, 2.581878, 10.141939},    {128, 0.932969, 6.194808},   {159, -0.012142, 2.982598},
      {189, -0.806947, -0.013313},  {256, -2.254195, -6.237024}, {341, -3.006464, -11.020731},
      {373, -2.895536, -11.432480}, {450, -1.811002, -9.064642}, {527, 0.014892, -3.000701},
      {559, 0.847771, 0.051570},    {570, 1.141088, 1.117282},
  };
  return anchors;
}

std::vector<double> BuildLowAccent()
{
  return RoundedToSixDecimals(Curve(false, kLength - 1));
}
std::vector<double> BuildHighAccent()
{
  return RoundedToSixDecimals(HighAccentCurve());
}
}  // namespace AttackTableCurve
