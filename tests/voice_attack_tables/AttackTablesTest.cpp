// The stored attack: the measured rows, the shape between them, and that the
// generator in tools/attack-tables rebuilds the shipped tables exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "instrument/AttackTables.h"
#include "tools/attack-tables/AttackTableCurve.h"

namespace {
const double* const kLow = kLowAccentAttack;
const double* const kHigh = kHighAccentAttack;

TEST(AttackTables, MeasuredRowsAreExact)
{
  const struct
  {
    int entry;
    double low, high;
  } rows[] = {
      {0, 3.605452, 12.597807},     {1, 3.444296, 11.572910},    {15, 2.850023, 9.393908},
      {48, 3.155408, 10.597631},    {89, 3.341884, 11.459778},   {95, 3.337490, 11.477814},
      {96, 2.581878, 10.141939},    {128, 0.932969, 6.194808},   {159, -0.012142, 2.982598},
      {189, -0.806947, -0.013313},  {256, -2.254195, -6.237024}, {341, -3.006464, -11.020731},
      {373, -2.895536, -11.432480}, {450, -1.811002, -9.064642}, {527, 0.014892, -3.000701},
      {559, 0.847771, 0.051570},    {570, 1.141088, 1.117282},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(kLow[r.entry], r.low) << r.entry;
    EXPECT_EQ(kHigh[r.entry], r.high) << r.entry;
  }
}

std::vector<int> ZeroCrossings(const double* t)
{
  std::vector<int> at;  // index of the first entry past each crossing
  for (int i = 1; i < kAttackTableLength; ++i)
    if ((t[i - 1] > 0.0) != (t[i] > 0.0))
      at.push_back(i);
  return at;
}

// Entries where the slope changes sign.
std::vector<int> TurningPoints(const double* t)
{
  std::vector<int> at;
  for (int i = 1; i + 1 < kAttackTableLength; ++i)
    if ((t[i] - t[i - 1] > 0.0) != (t[i + 1] - t[i] > 0.0) && t[i + 1] != t[i])
      at.push_back(i);
  return at;
}

TEST(AttackTables, ShapeOfBothTables)
{
  const struct
  {
    const char* name;
    const double* table;
    std::vector<int> crossings;
    int lowest;
  } tables[] = {{"low", kLow, {159, 527}, 341}, {"high", kHigh, {189, 559}, 373}};
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    const double* v = t.table;
    EXPECT_EQ(std::max_element(v, v + kAttackTableLength) - v, 0);  // the step at entry 0 is the peak
    EXPECT_EQ(std::min_element(v, v + kAttackTableLength) - v, t.lowest);
    EXPECT_EQ(std::min_element(v, v + 60) - v, 15);  // the dip
    EXPECT_EQ(ZeroCrossings(v), t.crossings);
    // Fall to the dip, rise to the plateau, then one swing down and up.
    const std::vector<int> turns = TurningPoints(v);
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0], 15);
    EXPECT_GE(turns[1], 89);
    EXPECT_LE(turns[1], 95);
    EXPECT_EQ(turns[2], t.lowest);
    // The plateau is flat to 0.2 %, and entry 96 drops by more than 10 %.
    const auto [plateauLow, plateauHigh] = std::minmax_element(v + 89, v + 96);
    EXPECT_LT(*plateauHigh - *plateauLow, 0.002 * *plateauHigh);
    EXPECT_LT(v[96], 0.9 * v[95]);
    EXPECT_GT(v[570], v[569]);  // rising end
    // The hand-over needs |last| <= A for every amplitude from 4 up.
    EXPECT_GE(v[570], -4.0);
    EXPECT_LE(v[570], 4.0);
  }
}

TEST(AttackTables, HardHitIsTheSoftOneScaledThenLater)
{
  for (int i = 0; i <= 95; ++i) {
    const double ratio = kHigh[i] / kLow[i];
    EXPECT_GE(ratio, 3.29) << i;
    EXPECT_LE(ratio, 3.50) << i;
  }
  const double lowest = *std::min_element(kLow, kLow + kAttackTableLength);
  const double hardLowest = *std::min_element(kHigh, kHigh + kAttackTableLength);
  EXPECT_NEAR(hardLowest / lowest, 3.8, 0.05);
}

TEST(AttackTables, GeneratorRebuildsTheShippedTables)
{
  const std::vector<double> low = AttackTableCurve::BuildLowAccent();
  const std::vector<double> high = AttackTableCurve::BuildHighAccent();
  ASSERT_EQ(low.size(), size_t(kAttackTableLength));
  ASSERT_EQ(high.size(), size_t(kAttackTableLength));
  for (int i = 0; i < kAttackTableLength; ++i) {
    EXPECT_EQ(low[i], kLow[i]) << i;
    EXPECT_EQ(high[i], kHigh[i]) << i;
  }
}
}  // namespace
