/*
 * Compares small sample sets made in memory with hostkit::CompareWavData and checks the layout
 * verdict, the size and place of the differences and the answer of Within for a given tolerance.
 * Wav builds the inputs with one inner vector per channel, so no file is read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/hostkit/WavCompare.h"

namespace {

// The channel count is the size of the outer vector. Channels of unequal length are not caught
// here.
hostkit::WavData Wav(std::vector<std::vector<double>> samples, int sampleRate = 48000)
{
  hostkit::WavData wav;
  wav.channels = int(samples.size());
  wav.sampleRate = sampleRate;
  wav.bitsPerSample = 64;
  wav.isFloat = true;
  wav.samples = std::move(samples);
  return wav;
}

TEST(HostWavCompare, FindsTheLargestAndTheFirstDifference)
{
  const hostkit::WavData a = Wav({{0.0, 0.5, 0.25, 0.0}, {0.0, -0.5, 0.125, 1.0}});
  // Frame 2 of channel 0 is off by 1e-12 and frame 3 of channel 1 by 3e-9, so the first and the
  // largest difference fall on different frames and cannot be confused.
  const hostkit::WavData b = Wav({{0.0, 0.5, 0.25 + 1e-12, 0.0}, {0.0, -0.5, 0.125, 1.0 - 3e-9}});
  const hostkit::WavComparison c = hostkit::CompareWavData(a, b);
  ASSERT_TRUE(c.sameLayout) << c.layoutFault;
  EXPECT_EQ(c.frames, 4u);
  EXPECT_EQ(c.channels, 2);
  EXPECT_NEAR(c.largestDifference, 3e-9, 1e-15);
  EXPECT_EQ(c.largestFrame, 3);
  EXPECT_EQ(c.largestChannel, 1);
  EXPECT_EQ(c.firstDifferentFrame, 2);
  EXPECT_TRUE(c.Within(1e-8));
  EXPECT_FALSE(c.Within(1e-9));
  EXPECT_FALSE(c.Within(0.0));

  const hostkit::WavComparison same = hostkit::CompareWavData(a, a);
  EXPECT_TRUE(same.Within(0.0));
  // -1 means that no frame differs.
  EXPECT_EQ(same.largestFrame, -1);
  EXPECT_EQ(same.firstDifferentFrame, -1);
}

// A NaN hides behind no tolerance; two NaNs at one place are no difference.
TEST(HostWavCompare, NotANumberAgainstANumberIsInfinitelyFar)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Frame 0 is NaN on both sides and counts as equal; frame 2 sets 0.5 against NaN and gives
  // infinity.
  const hostkit::WavComparison c = hostkit::CompareWavData(Wav({{nan, 0.0, 0.5}}), Wav({{nan, 0.0, nan}}));
  EXPECT_TRUE(std::isinf(c.largestDifference));
  EXPECT_EQ(c.largestFrame, 2);
  EXPECT_FALSE(c.Within(1e300));
}

TEST(HostWavCompare, DifferentLayoutsNeverMatch)
{
  const hostkit::WavData stereo = Wav({{0.0, 0.0}, {0.0, 0.0}});
  const struct
  {
    hostkit::WavData other;
    const char* fault;
  } cases[] = {
      {Wav({{0.0, 0.0}}), "channel counts differ: 2 and 1"},
      {Wav({{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}}), "lengths differ: 2 and 3 frames"},
      {Wav({{0.0, 0.0}, {0.0, 0.0}}, 44100), "sample rates differ: 48000 and 44100 Hz"},
  };
  for (const auto& c : cases) {
    const hostkit::WavComparison result = hostkit::CompareWavData(stereo, c.other);
    EXPECT_FALSE(result.sameLayout);
    EXPECT_EQ(result.layoutFault, c.fault);
    // The samples are all zero, so only the layout can make this fail.
    EXPECT_FALSE(result.Within(1.0));
  }
}

}  // namespace
