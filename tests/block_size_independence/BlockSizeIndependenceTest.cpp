// The same MIDI gives the same samples whatever the host's block sizes, and
// the 32-bit paths carry exactly the 64-bit result rounded to float.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/instrument_support/TamblorHarness.h"

namespace {
struct Note
{
  int frame, note, velocity;
};

// Hits across block borders, fast retriggers and a long-decay stretch.
const Note kPattern[] = {{0, 36, 127},  {700, 36, 40},   {1023, 38, 90},  {1024, 36, 127}, {1030, 45, 127},
                         {5000, 36, 1}, {7777, 60, 127}, {7778, 62, 127}, {12000, 36, 127}};
constexpr int kFrames = 16384;

// Plays the pattern with a cycle of block sizes; MIDI for each block is
// delivered just before it, with offsets inside the block.
template <typename Sample, typename ProcessFn>
std::vector<Sample> Play(TamblorHarness& h, const std::vector<int>& blocks, ProcessFn process)
{
  std::vector<Sample> left(kFrames), right(kFrames);
  int done = 0;
  for (size_t b = 0; done < kFrames; ++b) {
    const int n = std::min(blocks[b % blocks.size()], kFrames - done);
    for (const Note& note : kPattern)
      if (note.frame >= done && note.frame < done + n)
        h.NoteOn(note.frame - done, note.note, note.velocity);
    process(n, left.data() + done, right.data() + done);
    done += n;
  }
  return left;
}

std::vector<double> Play64(const std::vector<int>& blocks, int preparedBlock = 1024)
{
  TamblorHarness h(48000, preparedBlock);
  h.SetParameter(Tamblor::kLongDecay, 1.0f);
  return Play<double>(h, blocks, [&](int n, double* l, double* r) { h.Process64(n, l, r); });
}
}  // namespace

TEST(BlockSizeIndependence, EveryBlockSizeGivesTheSameSamples)
{
  const std::vector<double> reference = Play64({1});
  const std::vector<std::vector<int>> cycles = {{64}, {512}, {1024}, {0, 333, 0, 1, 1000, 77}, {4000, 5, 2900}};
  for (const auto& cycle : cycles) {
    const std::vector<double> got = Play64(cycle);
    for (size_t i = 0; i < reference.size(); ++i)
      ASSERT_EQ(got[i], reference[i]) << "cycle starting " << cycle[0] << ", frame " << i;
  }
}

TEST(BlockSizeIndependence, BlocksLongerThanAnnouncedAreRenderedWhole)
{
  // The host announced 256 frames and then sends 3000-frame blocks.
  const std::vector<double> reference = Play64({1});
  const std::vector<double> got = Play64({3000}, 256);
  for (size_t i = 0; i < reference.size(); ++i)
    ASSERT_EQ(got[i], reference[i]) << "frame " << i;
}

TEST(BlockSizeIndependence, ThirtyTwoBitOutputIsTheSixtyFourBitResultRounded)
{
  const std::vector<double> reference = Play64({512});
  TamblorHarness h(48000, 512);
  h.SetParameter(Tamblor::kLongDecay, 1.0f);
  const std::vector<float> replaced = Play<float>(h, {512}, [&](int n, float* l, float* r) { h.Process32(n, l, r); });
  for (size_t i = 0; i < reference.size(); ++i)
    ASSERT_EQ(replaced[i], static_cast<float>(reference[i])) << "frame " << i;
}

TEST(BlockSizeIndependence, AccumulatingAddsToWhatTheHostHolds)
{
  TamblorHarness a(48000, 256), b(48000, 256);
  a.NoteOn(0);
  b.NoteOn(0);
  std::vector<float> replaced(256), accumulated(256, 0.25f), right(256, 0.25f);
  std::vector<float> scratch(256);
  a.Process32(256, replaced.data(), scratch.data());
  b.Process32(256, accumulated.data(), right.data(), true);
  for (size_t i = 0; i < replaced.size(); ++i) {
    ASSERT_EQ(accumulated[i], 0.25f + replaced[i]) << i;
    ASSERT_EQ(right[i], 0.25f + replaced[i]) << i;
  }
}
