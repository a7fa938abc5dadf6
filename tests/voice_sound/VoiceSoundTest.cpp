// What a hit sounds like: coefficients, attack length, glide, pitch, accent,
// level, retriggers and rate changes, and that nothing ever turns subnormal.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "instrument/DrumVoice.h"
#include "tests/support/MeasuredFrequency.h"

namespace {
// A voice at the plugin's defaults (every knob at its middle, switches off).
void SetDefaults(DrumVoice& v)
{
  v.tone = 0.5;
  v.tune = 0.0;
  v.fineSemitones = 0.0;
  v.level = 0.5;
  v.decay = 0.5;
  v.accent = 0.5;
  v.midiTune = 0;
  v.midiAccent = 0;
  v.longDecay = 0;
  v.note = 33;
  v.velocity = 0.0;
}

std::vector<double> Render(DrumVoice& v, int frames)
{
  std::vector<double> out(frames);
  v.RenderSamples(out.data(), frames);
  return out;
}

double PeakBetween(const std::vector<double>& out, size_t from, size_t to)
{
  double peak = 0.0;
  for (size_t i = from; i < to && i < out.size(); ++i)
    peak = std::max(peak, std::fabs(out[i]));
  return peak;
}

TEST(VoiceSound, NeverTriggeredVoiceIsSilent)
{
  DrumVoice perSample, perBlock;
  for (int i = 0; i < 50000; ++i)
    ASSERT_EQ(perSample.RenderSample(), 0.0) << i;
  for (double v : Render(perBlock, 50000))
    ASSERT_EQ(v, 0.0);
}

TEST(VoiceSound, CoefficientsAt48k)
{
  DrumVoice v;
  SetDefaults(v);
  v.ApplySampleRate(48000.0);
  v.Trigger();
  EXPECT_NEAR(v.toneFilter.b0, 0.0448189, 5e-8);
  EXPECT_EQ(v.toneFilter.b1, v.toneFilter.b0);
  EXPECT_NEAR(v.toneFilter.a1, -0.9103621, 5e-8);
  EXPECT_NEAR(v.levelFilter.b0, 0.2499446, 5e-8);
  EXPECT_EQ(v.levelFilter.b1, -v.levelFilter.b0);
  EXPECT_NEAR(v.levelFilter.a1, -0.9995568, 5e-8);
  EXPECT_DOUBLE_EQ(v.decayTime, 0.1905);
  EXPECT_NEAR(v.outputFilter.b0, 0.8198183, 5e-8);
  EXPECT_EQ(v.outputFilter.b1, -v.outputFilter.b0);
  EXPECT_DOUBLE_EQ(v.outputFilter.a1, v.levelFilter.a1);
  EXPECT_DOUBLE_EQ(v.amplitude, 3.5);
  EXPECT_DOUBLE_EQ(v.player.amplitude, 3.5);
  // The tone time constant at the ends of the knob: 1.044 ms and 0.044 ms.
  for (auto [tone, tau] : {std::pair{0.0, 1.044e-3}, std::pair{1.0, 0.044e-3}}) {
    v.tone = tone;
    v.Trigger();
    const double t = 1.0 / 48000.0;
    EXPECT_NEAR(v.toneFilter.b0, t / (t + tau), 1e-12) << tone;
  }
  v.longDecay = 1;
  v.decay = 1.0;
  v.Trigger();
  EXPECT_DOUBLE_EQ(v.decayTime, 1.85);
}

// The decay and tail factors as the output shows them. Once the glide is over
// the ring is a 55 Hz sine whose envelope falls by the decay factor each
// sample: 9600 samples are exactly 11 of its periods, so the peaks of two
// periods that far apart differ by the factor to the 9600th power. The tail
// of a hit retriggered at level 0 is all that sounds, and falls by the tail
// factor from one sample to the next.
TEST(VoiceSound, DecayAndTailFactorsAt48kAsRendered)
{
  DrumVoice v;
  SetDefaults(v);
  v.ApplySampleRate(48000.0);
  v.Trigger();
  const std::vector<double> ring = Render(v, 72000);
  const size_t period = 873, early = 48000, late = early + 9600;
  const double decayFactor =
      std::pow(PeakBetween(ring, late, late + period) / PeakBetween(ring, early, early + period), 1.0 / 9600.0);
  EXPECT_NEAR(decayFactor, 0.99989064, 5e-9);

  v.level = 0.0;
  v.Trigger();
  const std::vector<double> tail = Render(v, 4800);
  ASSERT_GT(std::fabs(tail[0]), 1e-4);
  for (size_t i : {size_t(0), size_t(2400), size_t(4798)})
    EXPECT_NEAR(tail[i + 1] / tail[i], 0.99979169, 5e-9) << i;
}

// The attack lasts its table's 5.94 ms at every rate; the sample after its last
// one comes from the resonator.
TEST(VoiceSound, AttackLengthPerRate)
{
  const struct
  {
    double fs;
    int samples;
  } cases[] = {{96000.0, 571}, {48000.0, 286}, {44100.0, 262},   {22050.0, 131},
               {32000.0, 191}, {88200.0, 524}, {176400.0, 1048}, {192000.0, 1141}};
  for (const auto& c : cases) {
    DrumVoice v;
    SetDefaults(v);
    v.ApplySampleRate(c.fs);
    v.Trigger();
    for (int i = 0; i < c.samples - 1; ++i)
      v.RenderSample();
    EXPECT_EQ(v.phase, 0) << c.fs;
    v.RenderSample();
    EXPECT_EQ(v.phase, 1) << c.fs;
    EXPECT_EQ(v.ringSamples, 0) << c.fs;
    // Hand-over: the vector has length A and continues from the last table value.
    EXPECT_NEAR(std::hypot(v.ringX, v.ringY), v.amplitude, 1e-12) << c.fs;
    EXPECT_EQ(v.ringY, v.player.lastValue) << c.fs;
    v.RenderSample();
    EXPECT_EQ(v.ringSamples, 1) << c.fs;
  }
}

// Which table value each output sample of the attack reads, and how the
// amplitude scales and blends the two tables.
TEST(VoiceSound, AttackReadingAndAccentBlend)
{
  const double* low = kLowAccentAttack;
  const double* high = kHighAccentAttack;
  auto lerp = [](const double* t, double x) {
    const int i = static_cast<int>(x);
    return t[i] + (x - i) * (t[i + 1] - t[i]);
  };
  const struct
  {
    double fs;
    double amplitude;
    int p;
    double expected;
  } cases[] = {
      {96000.0, 14.0, 0, high[0]},
      {96000.0, 14.0, 570, high[570]},
      {96000.0, 4.0, 341, low[341]},
      {96000.0, 2.0, 96, low[96] * 0.5},
      {96000.0, 9.0, 373, (low[373] + high[373]) / 2},
      {48000.0, 14.0, 7, high[14]},
      {48000.0, 14.0, 285, high[570]},
      {44100.0, 4.0, 1, lerp(low, 96 / 44.1)},
      {44100.0, 4.0, 261, lerp(low, 261 * 96 / 44.1)},
      {88200.0, 4.0, 100, lerp(low, 100 * 96000 / 88200.0)},
      {22050.0, 14.0, 3, lerp(high, 3 * 96000 / 22050.0)},
  };
  for (const auto& c : cases) {
    AttackTablePlayer player;
    player.SetSampleRate(c.fs);
    player.amplitude = c.amplitude;
    double got = 0.0;
    for (int i = 0; i <= c.p; ++i)
      got = player.NextSample();
    EXPECT_NEAR(got, c.expected, 1e-12) << c.fs << " A=" << c.amplitude << " p=" << c.p;
    EXPECT_EQ(player.finished, c.p == player.LastIndex() ? 1 : 0);
  }
  AttackTablePlayer ended;
  ended.SetSampleRate(48000.0);
  ended.amplitude = 14.0;
  for (int i = 0; i < 286; ++i)
    ended.NextSample();
  EXPECT_EQ(ended.NextSample(), 0.0);  // past the end
}

TEST(VoiceSound, GlideReachesBaseFrequencyAtSample3000)
{
  DrumVoice v;
  SetDefaults(v);
  v.Trigger();
  while (v.phase == 0)
    v.RenderSample();
  v.RenderSample();
  EXPECT_DOUBLE_EQ(v.currentFrequency, 55.0 + 15.0);  // resonator sample 0
  while (v.ringSamples < 3000)
    v.RenderSample();
  EXPECT_GT(v.currentFrequency, 55.0);  // sample 2999
  v.RenderSample();
  EXPECT_EQ(v.currentFrequency, v.baseFrequency);  // sample 3000
  std::vector<double> rest(10000);
  v.RenderSamples(rest.data(), 10000);
  EXPECT_EQ(v.currentFrequency, v.baseFrequency);
  EXPECT_EQ(v.ringSamples, 13001);
}

// Pitch and decay are the same at every rate, including those the attack has
// no rule of its own for.
TEST(VoiceSound, PitchAndDecayAtEveryRate)
{
  const struct
  {
    int midiTune;
    int note;
    double tune;
    double hz;
  } pitches[] = {
      {0, 45, 0.0, 55.0}, {0, 90, 0.0, 55.0}, {1, 45, 0.0, 110.0}, {0, 33, 12.0, 110.0}, {0, 33, -12.0, 27.5}};
  for (double fs : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0}) {
    for (const auto& p : pitches) {
      DrumVoice v;
      SetDefaults(v);
      v.decay = 1.0;
      v.longDecay = 1;
      v.midiTune = p.midiTune;
      v.note = p.note;
      v.tune = p.tune;
      v.ApplySampleRate(fs);
      v.Trigger();
      EXPECT_NEAR(v.baseFrequency, p.hz, 1e-9 * p.hz);
      const std::vector<double> out = Render(v, static_cast<int>(1.2 * fs));
      EXPECT_NEAR(MeasuredFrequency(out, static_cast<size_t>(0.2 * fs), fs), p.hz, 0.01 * p.hz)
          << fs << " Hz, note " << p.note;
      // Over the second that follows the glide the ring falls by e^(-1/1.85).
      const double early = PeakBetween(out, size_t(0.15 * fs), size_t(0.2 * fs));
      const double late = PeakBetween(out, size_t(1.15 * fs), size_t(1.2 * fs));
      EXPECT_NEAR(late / early, std::exp(-1.0 / 1.85), 0.02) << fs;
    }
  }
}

TEST(VoiceSound, AccentAndVelocitySetTheAmplitude)
{
  const struct
  {
    int midiAccent;
    double accent;
    double velocity;
    double amplitude;
  } cases[] = {{0, 0.0, 1.0, 0.0}, {0, 1.0, 0.0, 14.0}, {1, 0.5, 127.0 / 128.0, 14.0}, {1, 0.0, 0.5, 7.0}};
  for (const auto& c : cases) {
    DrumVoice v;
    SetDefaults(v);
    v.midiAccent = c.midiAccent;
    v.accent = c.accent;
    v.velocity = c.velocity;
    v.Trigger();
    EXPECT_DOUBLE_EQ(v.amplitude, c.amplitude);
  }
  DrumVoice silent;
  SetDefaults(silent);
  silent.accent = 0.0;
  silent.Trigger();
  for (double s : Render(silent, 48000))
    ASSERT_EQ(s, 0.0);
}

// Level 0 leaves only the previous hit's tail; the tail falls to 37 % in 0.1 s.
TEST(VoiceSound, LevelZeroLeavesOnlyTheTail)
{
  DrumVoice v;
  SetDefaults(v);
  v.accent = 1.0;
  v.Trigger();
  Render(v, 400);
  const double before = v.lastOutput;
  ASSERT_GT(std::fabs(before), 0.1);
  v.level = 0.0;
  v.Trigger();
  const std::vector<double> out = Render(v, 4800);
  const double factor = std::exp(-1.0 / (48000.0 * 0.1));
  double tail = before;
  for (size_t i = 0; i < out.size(); ++i) {
    tail *= factor;
    ASSERT_NEAR(out[i], tail, 1e-12 * std::fabs(before)) << i;
  }
  EXPECT_NEAR(out.back() / before, std::exp(-1.0), 1e-3);
}

TEST(VoiceSound, KnobsWhileRingingChangeOnlyTheNextHit)
{
  DrumVoice steady, turned;
  for (DrumVoice* v : {&steady, &turned}) {
    SetDefaults(*v);
    v->Trigger();
  }
  Render(steady, 100);
  Render(turned, 100);
  turned.tone = 0.9;
  turned.level = 1.0;
  turned.decay = 0.0;
  turned.accent = 1.0;
  turned.tune = 7.0;
  turned.fineSemitones = 0.5;
  turned.longDecay = 1;
  EXPECT_EQ(Render(steady, 24000), Render(turned, 24000));
  steady.Trigger();
  turned.Trigger();
  EXPECT_NE(Render(steady, 1000), Render(turned, 1000));
}

// The first sample of a retrigger is the new hit's first sample plus the old
// output times the tail factor: no jump.
TEST(VoiceSound, RetriggerContinuesFromTheTail)
{
  DrumVoice ringing, fresh;
  for (DrumVoice* v : {&ringing, &fresh}) {
    SetDefaults(*v);
    v->accent = 1.0;
    v->level = 1.0;
  }
  ringing.Trigger();
  Render(ringing, 700);
  const double old = ringing.lastOutput;
  ASSERT_GT(std::fabs(old), 0.5);
  ringing.Trigger();
  fresh.Trigger();
  EXPECT_DOUBLE_EQ(ringing.RenderSample(), fresh.RenderSample() + old * std::exp(-1.0 / (0.1 * 48000.0)));
  EXPECT_DOUBLE_EQ(ringing.ringX, fresh.ringX);
}

// A rate change acts at once: the output section, the glide length, the
// rotation (same pitch at the new rate) and the attack stepping.
TEST(VoiceSound, RateChangeMidHitActsAtOnce)
{
  DrumVoice v;
  SetDefaults(v);
  v.decay = 1.0;
  v.Trigger();
  Render(v, 200 + 1000);  // into the glide
  v.ApplySampleRate(96000.0);
  EXPECT_NEAR(v.outputFilter.b0, 0.07708 / (1.0 / 96000 + 0.094), 1e-15);
  ASSERT_LT(v.ringSamples, 3000);
  Render(v, 6000 - v.ringSamples);
  EXPECT_GT(v.currentFrequency, v.baseFrequency);  // the glide is now 6000 samples long
  Render(v, 1);
  EXPECT_EQ(v.currentFrequency, v.baseFrequency);
  const std::vector<double> out = Render(v, 96000);
  EXPECT_NEAR(MeasuredFrequency(out, 0, 96000.0), 55.0, 0.5);

  // Falling to a rate whose attack has already ended hands over at once
  // instead of leaving the hit silent.
  DrumVoice late;
  SetDefaults(late);
  late.ApplySampleRate(96000.0);
  late.Trigger();
  Render(late, 400);
  late.ApplySampleRate(48000.0);
  late.RenderSample();
  EXPECT_EQ(late.phase, 1);
  EXPECT_GT(PeakBetween(Render(late, 4800), 2400, 4800), 0.05);
}

TEST(VoiceSound, RatesThatAreNotPositiveAreIgnored)
{
  DrumVoice v;
  SetDefaults(v);
  v.ApplySampleRate(44100.0);
  for (double bad : {0.0, -48000.0, std::nan(""), HUGE_VAL}) {
    v.ApplySampleRate(bad);
    EXPECT_EQ(v.sampleRate, 44100.0);
    EXPECT_EQ(v.player.SampleRate(), 44100.0);
  }
}

// Nothing decays into the subnormal range and nothing becomes NaN: the longest
// hit rings out to exact zero and the voice comes to rest.
TEST(VoiceSound, DecaysToExactZeroWithoutSubnormals)
{
  for (double fs : {44100.0, 192000.0}) {
    DrumVoice v;
    SetDefaults(v);
    v.accent = 1.0;
    v.level = 1.0;
    v.decay = 1.0;
    v.longDecay = 1;
    v.ApplySampleRate(fs);
    v.Trigger();
    const int block = 4096;
    std::vector<double> out(block);
    bool quiet = false;
    for (double t = 0.0; t < 90.0; t += block / fs) {
      v.RenderSamples(out.data(), block);
      for (double s : out) {
        ASSERT_TRUE(std::isfinite(s));
        ASSERT_NE(std::fpclassify(s), FP_SUBNORMAL);
      }
      for (double state : {v.ringX, v.ringY, v.tailLevel, v.toneFilter.y1, v.levelFilter.y1, v.outputFilter.y1})
        ASSERT_NE(std::fpclassify(state), FP_SUBNORMAL) << t;
      quiet = quiet || v.IsAtRest();
    }
    EXPECT_TRUE(quiet) << fs;
    EXPECT_TRUE(v.IsAtRest()) << fs;
    EXPECT_EQ(v.RenderSample(), 0.0);
  }
}
}  // namespace
