// The validator's sample detectors catch seeded faults and pass clean data.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "tools/validate/SampleChecks.h"

namespace validate {
namespace {

TEST(SampleDetectors, FindFirstNonFiniteAndSubnormalSample)
{
  struct Case
  {
    float seeded;
    int nonFinite;  // index expected from FindNonFinite, -1 for none
    int subnormal;
  };
  const Case cases[] = {
      {0.0f, -1, -1},
      {-0.0f, -1, -1},
      {FLT_MIN, -1, -1},  // smallest normal
      {FLT_MIN / 2, -1, 5},
      {-std::numeric_limits<float>::denorm_min(), -1, 5},
      {std::numeric_limits<float>::quiet_NaN(), 5, -1},
      {std::numeric_limits<float>::infinity(), 5, -1},
      {-std::numeric_limits<float>::infinity(), 5, -1},
  };
  for (const Case& c : cases) {
    std::vector<float> samples(16, 0.25f);
    samples[5] = c.seeded;
    EXPECT_EQ(FindNonFinite(samples.data(), 16), c.nonFinite) << c.seeded;
    EXPECT_EQ(FindSubnormal(samples.data(), 16), c.subnormal) << c.seeded;
  }
  std::vector<double> wide(8, 0.5);
  wide[7] = DBL_MIN / 4;
  EXPECT_EQ(FindSubnormal(wide.data(), 8), 7);
  EXPECT_EQ(FindSubnormal(wide.data(), 7), -1);
}

TEST(SampleDetectors, UnwrittenSampleIsTheOneHoldingBothNoises)
{
  std::mt19937 random(7);
  const int n = 64;
  std::vector<float> noiseA(n), noiseB(n);
  FillNoise(random, noiseA.data(), n);
  FillNoise(random, noiseB.data(), n);
  MakeDistinct(noiseA.data(), noiseB.data(), n);
  for (int i = 0; i < n; ++i) {
    ASSERT_NE(noiseA[i], noiseB[i]);
    ASSERT_TRUE(std::isnormal(noiseA[i]));
  }
  // A plugin that writes the same signal in both runs except at frame 41.
  std::vector<float> outA(n, 0.0f), outB(n, 0.0f);
  outA[41] = noiseA[41];
  outB[41] = noiseB[41];
  EXPECT_EQ(FindUnwritten(outA.data(), noiseA.data(), outB.data(), noiseB.data(), n), 41);
  // Equal to the noise in one run only: that was a written value.
  outB[41] = 0.0f;
  EXPECT_EQ(FindUnwritten(outA.data(), noiseA.data(), outB.data(), noiseB.data(), n), -1);
  // Silence written everywhere is written.
  std::vector<float> silence(n, 0.0f);
  EXPECT_EQ(FindUnwritten(silence.data(), noiseA.data(), silence.data(), noiseB.data(), n), -1);
}

TEST(SampleDetectors, GuardDamageIsFoundAtItsIndex)
{
  std::vector<double> guard(32);
  FillGuard(guard.data(), 32);
  EXPECT_EQ(FindGuardDamage(guard.data(), 32), -1);
  guard[19] = 0.0;
  EXPECT_EQ(FindGuardDamage(guard.data(), 32), 19);
}

}  // namespace
}  // namespace validate
