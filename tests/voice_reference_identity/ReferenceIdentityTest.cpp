// The shipped voice caches per-hit factors, renders ringing runs from locals
// and skips work at rest; none of that may change a single bit of output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "instrument/DrumVoice.h"
#include "tests/voice_reference_identity/ReferenceDrumVoice.h"

namespace {
uint64_t Bits(double v)
{
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Knobs
{
  double tone, tune, fine, level, decay, accent, velocity;
  int midiTune, midiAccent, longDecay, note;
};

template <class Voice>
void Apply(Voice& v, const Knobs& k)
{
  v.tone = k.tone;
  v.tune = k.tune;
  v.fineSemitones = k.fine;
  v.level = k.level;
  v.decay = k.decay;
  v.accent = k.accent;
  v.velocity = k.velocity;
  v.midiTune = k.midiTune;
  v.midiAccent = k.midiAccent;
  v.longDecay = k.longDecay;
  v.note = k.note;
}

// Drives both voices through the same script and compares every sample.
class Pair
{
public:
  explicit Pair(double fs)
  {
    shipped.ApplySampleRate(fs);
    reference.ApplySampleRate(fs);
  }

  void Hit(const Knobs& k)
  {
    Apply(shipped, k);
    Apply(reference, k);
    shipped.Trigger();
    reference.Trigger();
  }

  void SetRate(double fs)
  {
    shipped.ApplySampleRate(fs);
    reference.ApplySampleRate(fs);
  }

  // Renders frames, in blocks of the given sizes (0: one RenderSample call).
  void Render(int frames, std::mt19937& random)
  {
    std::uniform_int_distribution<int> blockSize(0, 700);
    while (frames > 0 && !::testing::Test::HasFailure()) {
      const int n = std::min(frames, blockSize(random));
      if (n == 0) {
        Compare(shipped.RenderSample(), reference.RenderSample());
        --frames;
        continue;
      }
      buffer.assign(n, -1.0);
      shipped.RenderSamples(buffer.data(), n);
      for (int i = 0; i < n; ++i)
        Compare(buffer[i], reference.RenderSample());
      frames -= n;
    }
    EXPECT_EQ(shipped.ringSamples, reference.ringSamples);
    EXPECT_EQ(Bits(shipped.currentFrequency), Bits(reference.currentFrequency));
    EXPECT_EQ(shipped.phase, reference.phase);
  }

  DrumVoice shipped;
  ReferenceDrumVoice reference;
  long long sample = 0;

private:
  void Compare(double got, double want)
  {
    if (Bits(got) != Bits(want))
      ADD_FAILURE() << "sample " << sample << ": " << got << " instead of " << want;
    ++sample;
  }

  std::vector<double> buffer;
};

Knobs RandomKnobs(std::mt19937& random)
{
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> semis(-12, 12), cents(-100, 100), flag(0, 1), note(0, 127), vel(1, 127);
  Knobs k{unit(random),        double(semis(random)), cents(random) / 100.0, unit(random), unit(random), unit(random),
          vel(random) / 128.0, flag(random),          flag(random),          flag(random), note(random)};
  return k;
}

const Knobs kLoudLong{0.3, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 0, 0, 1, 33};
const Knobs kShort{0.5, 3.0, 0.25, 0.8, 0.0, 0.9, 0.5, 1, 1, 0, 40};

class ReferenceIdentity : public ::testing::TestWithParam<double>
{};

TEST_P(ReferenceIdentity, NeverTriggeredVoiceMatches)
{
  Pair pair(GetParam());
  std::mt19937 random(1);
  pair.Render(20000, random);
}

// Hits of every kind, retriggers in the attack, the glide and the ring, and
// decays all the way to rest (where the shipped voice stops computing).
TEST_P(ReferenceIdentity, HitsAndRetriggersMatch)
{
  const double fs = GetParam();
  Pair pair(fs);
  std::mt19937 random(static_cast<unsigned>(fs));
  const int attack = 300, glide = static_cast<int>(fs / 16);
  pair.Hit(kLoudLong);
  pair.Render(static_cast<int>(0.5 * fs), random);
  pair.Hit(kShort);
  pair.Render(attack / 3, random);  // retrigger inside the attack
  pair.Hit(RandomKnobs(random));
  pair.Render(attack + glide / 2, random);  // and inside the glide
  pair.Hit(kShort);
  pair.Render(static_cast<int>(5.0 * fs), random);  // short hit, decays to rest
  EXPECT_TRUE(pair.shipped.IsAtRest());
  for (int i = 0; i < 12 && !HasFailure(); ++i) {
    pair.Hit(RandomKnobs(random));
    std::uniform_int_distribution<int> length(1, static_cast<int>(0.3 * fs));
    pair.Render(length(random), random);
  }
  // Hits at one pitch share the glide's angles; retriggers cut the first
  // glides short at different points, and a rate change in between starts over.
  for (int i = 0; i < 6 && !HasFailure(); ++i) {
    Knobs samePitch = kLoudLong;
    samePitch.decay = 0.2 * i;
    samePitch.accent = 1.0 - 0.1 * i;
    if (i == 4)
      pair.SetRate(fs * 2);
    if (i == 5)
      pair.SetRate(fs);
    pair.Hit(samePitch);
    pair.Render(attack + glide * (i + 1) / 4, random);
  }
  Knobs silent = kShort;
  silent.accent = 0.0;
  silent.midiAccent = 0;
  pair.Hit(silent);  // only the previous hit's tail
  pair.Render(static_cast<int>(0.2 * fs), random);
}

// A rate change acts at once on the attack stepping, the glide, the rotation,
// the output section and the tail, in every phase of a hit.
TEST_P(ReferenceIdentity, RateChangeMidHitMatches)
{
  const double fs = GetParam();
  const double others[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0};
  std::mt19937 random(7);
  for (double other : others) {
    Pair pair(fs);
    pair.Hit(kLoudLong);
    pair.Render(100, random);
    pair.SetRate(other);  // during the attack
    pair.Render(static_cast<int>(other / 30), random);
    pair.SetRate(fs);  // during the glide
    pair.Render(static_cast<int>(fs / 4), random);
    pair.SetRate(other);  // during the ring
    pair.Render(static_cast<int>(other / 4), random);
    pair.SetRate(0.0);  // ignored
    pair.Render(1000, random);

    // Late in the attack, where a lower rate's attack has already ended.
    Pair late(fs);
    late.Hit(kLoudLong);
    late.Render(static_cast<int>(0.005 * fs), random);
    late.SetRate(other);
    late.Render(static_cast<int>(other / 10), random);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, ReferenceIdentity,
                         ::testing::Values(22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0,
                                           44100.5));

// The flush-to-zero rule is inaudible: a long hit computed with and without it
// stays within 1e-12 of full scale (the literal voice without flushing).
TEST(FlushToZero, ChangesNothingAudible)
{
  for (double fs : {44100.0, 96000.0}) {
    ReferenceDrumVoice flushed(true), exact(false);
    for (ReferenceDrumVoice* v : {&flushed, &exact}) {
      Apply(*v, kLoudLong);
      v->ApplySampleRate(fs);
      v->Trigger();
    }
    double worst = 0.0;
    const int frames = static_cast<int>(20.0 * fs);
    for (int i = 0; i < frames; ++i)
      worst = std::max(worst, std::fabs(flushed.RenderSample() - exact.RenderSample()));
    EXPECT_LT(worst, 1e-12) << fs;
  }
}
}  // namespace
