#pragma once
#include <cmath>

// Values of the voice that decay below this are set to zero: 300 dB under the
// drum's full level, far below anything audible or even representable in a
// 24-bit output, and far above the subnormal range that would slow the CPU.
constexpr double kFlushBelow = 1e-15;

// Zero for a value too small to matter (also turns -0.0 into +0.0).
inline double FlushTiny(double value)
{
  return std::fabs(value) < kFlushBelow ? 0.0 : value;
}

// One first-order filter section: y = b0*x + b1*x1 - a1*y1. Plain value; used
// by whichever thread owns the voice (under plugLock).
struct FirstOrderSection
{
  double b0 = 0.0;  // weight of the current input
  double b1 = 0.0;  // weight of the previous input
  double a1 = 0.0;  // weight of the previous output (subtracted)
  double x1 = 0.0;  // previous input
  double y1 = 0.0;  // previous output

  // Filters one input value and returns the output.
  double Process(double x)
  {
    const double y = FlushTiny(b0 * x + b1 * x1 - a1 * y1);
    x1 = x;
    y1 = y;
    return y;
  }

  // Forgets the signal history, keeps the coefficients.
  void Clear()
  {
    x1 = 0.0;
    y1 = 0.0;
  }

  // True when no history is left: with zero input the output stays zero.
  bool IsAtRest() const { return x1 == 0.0 && y1 == 0.0; }
};
