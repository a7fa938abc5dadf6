/*
 * Measures how far apart two decoded WAV files are. Channel count, length and sample rate are
 * checked in that order, and the first mismatch is reported without looking at samples. The sample
 * loop can therefore index both files with the bounds of the first.
 */
#include "tools/hostkit/WavCompare.h"

#include <cmath>
#include <limits>

namespace hostkit {

namespace {

// Equal values (both NaN included) are 0 apart; a NaN against a number is as
// far apart as anything can be, so no tolerance hides it.
double Difference(double a, double b)
{
  // The equality test also covers two infinities of the same sign, whose subtraction would give
  // NaN.
  if (a == b || (std::isnan(a) && std::isnan(b)))
    return 0.0;
  const double difference = std::fabs(a - b);
  return std::isnan(difference) ? std::numeric_limits<double>::infinity() : difference;
}

uint64_t FrameCount(const WavData& wav)
{
  // The first channel stands for the length, so all channels must be equally long.
  return wav.samples.empty() ? 0 : wav.samples[0].size();
}

}  // namespace

WavComparison CompareWavData(const WavData& a, const WavData& b)
{
  WavComparison result;
  result.channels = a.channels;
  result.frames = FrameCount(a);
  if (a.channels != b.channels)
    result.layoutFault = "channel counts differ: " + std::to_string(a.channels) + " and " + std::to_string(b.channels);
  else if (FrameCount(a) != FrameCount(b))
    result.layoutFault =
        "lengths differ: " + std::to_string(FrameCount(a)) + " and " + std::to_string(FrameCount(b)) + " frames";
  else if (a.sampleRate != b.sampleRate)
    result.layoutFault =
        "sample rates differ: " + std::to_string(a.sampleRate) + " and " + std::to_string(b.sampleRate) + " Hz";
  if (!result.layoutFault.empty())
    return result;
  result.sameLayout = true;
  for (uint64_t frame = 0; frame < result.frames; ++frame)
    for (int channel = 0; channel < result.channels; ++channel) {
      const double difference = Difference(a.samples[size_t(channel)][frame], b.samples[size_t(channel)][frame]);
      // Frames are the outer loop, so this is the earliest difference in any channel.
      if (difference > 0.0 && result.firstDifferentFrame < 0)
        result.firstDifferentFrame = int64_t(frame);
      // The strict comparison keeps the earliest frame, then the lowest channel, among equal
      // differences, and leaves the -1 markers alone when nothing differs.
      if (difference > result.largestDifference) {
        result.largestDifference = difference;
        result.largestFrame = int64_t(frame);
        result.largestChannel = channel;
      }
    }
  return result;
}

}  // namespace hostkit
