/*
 * Reads two WAV files, compares them and prints the result, with exit code 0 only when the layouts
 * match and the differences stay within the tolerance. A file that cannot be read gives 1, the
 * same code as a difference.
 */
#include <cstdio>
#include <string>

#include "tools/host/Commands.h"
#include "tools/host/PluginSession.h"
#include "tools/hostkit/WavCompare.h"
#include "tools/hostkit/WavFile.h"

namespace {

void PrintDifference(const hostkit::WavComparison& c)
{
  // A negative frame means no sample differed, so there is no position to print.
  if (c.largestFrame < 0) {
    std::printf("largest difference: 0 (identical)\n");
    return;
  }
  // Channels count from 0 inside and from 1 in the output.
  std::printf("largest difference: %.9g at frame %lld (channel %d)\n", c.largestDifference, (long long)c.largestFrame,
              c.largestChannel + 1);
  std::printf("first difference: frame %lld\n", (long long)c.firstDifferentFrame);
}

}  // namespace

int RunCompare(const HostOptions& options)
{
  hostkit::WavData a, b;
  std::string error;
  if (!hostkit::ReadWavFile(options.filePath, &a, &error) || !hostkit::ReadWavFile(options.otherFilePath, &b, &error)) {
    ReportError(error);
    return 1;
  }
  const hostkit::WavComparison comparison = hostkit::CompareWavData(a, b);
  // Differing layouts end the comparison here, whatever the tolerance.
  if (!comparison.sameLayout) {
    std::printf("different: %s\n", comparison.layoutFault.c_str());
    return 1;
  }
  std::printf("frames: %llu\n", (unsigned long long)comparison.frames);
  std::printf("channels: %d\n", comparison.channels);
  PrintDifference(comparison);
  const bool within = comparison.Within(options.tolerance);
  std::printf("%s (tolerance %.9g)\n", within ? "within tolerance" : "different", options.tolerance);
  return within ? 0 : 1;
}
