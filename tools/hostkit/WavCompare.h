#pragma once
#include <cstdint>
#include <string>

#include "tools/hostkit/WavFile.h"

namespace hostkit {

// How far two decoded WAV files are apart, sample by sample.
struct WavComparison
{
  bool sameLayout = false;  // equal channel count, frame count and sample rate
  std::string layoutFault;  // what differs when sameLayout is false
  uint64_t frames = 0;
  int channels = 0;
  double largestDifference = 0.0;  // infinity where one side is not a number and the other is
  int64_t largestFrame = -1;       // -1 when the files are identical
  int largestChannel = -1;
  int64_t firstDifferentFrame = -1;

  // True when the layouts match and no sample differs by more than tolerance.
  bool Within(double tolerance) const { return sameLayout && largestDifference <= tolerance; }
};

// Compares a against b. Any thread.
WavComparison CompareWavData(const WavData& a, const WavData& b);

}  // namespace hostkit
