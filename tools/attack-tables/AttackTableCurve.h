#pragma once
#include <vector>

// The drum's stored attack: a curve through a few measured points of a real hit
// (both accents share the timing), filled in by shape-preserving cubic
// interpolation so no wiggle appears between the points. Used by the table
// generator and by the test that checks the shipped tables can be rebuilt.

namespace AttackTableCurve {
constexpr int kLength = 571;  // entries at 96 kHz, 5.95 ms

// One measured point: entry index and value for each accent.
struct AnchorPoint
{
  int entry;
  double low;
  double high;
};

const std::vector<AnchorPoint>& Anchors();

// The table for one accent, every entry rounded to six decimals (as written
// into the generated source, so the compiled tables are exactly these values).
std::vector<double> BuildLowAccent();
std::vector<double> BuildHighAccent();
}  // namespace AttackTableCurve
