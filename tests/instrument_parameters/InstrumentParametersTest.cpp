// The instrument's identity, its eleven parameters, how each reaches the
// voice, and that no host value, however wild, reaches the voice out of range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/instrument_support/FirstSampleOfAHit.h"
#include "tests/instrument_support/TamblorHarness.h"
#include "tests/support/MeasuredFrequency.h"

namespace {
struct ParameterRow
{
  const char* name;
  int kind;
  double minimum, maximum, defaultValue;
  const char* defaultDisplay;
};

const ParameterRow kRows[] = {
    {"Level", KindDouble, 0, 1, 0.5, "0.5000"}, {"Tone", KindDouble, 0, 1, 0.5, "0.5000"},
    {"Tune", KindInt, -12, 12, 0, "0"},         {"Fine", KindInt, -100, 100, 0, "0"},
    {"Decay", KindDouble, 0, 1, 0.5, "0.5000"}, {"Accent", KindDouble, 0, 1, 0.5, "0.5000"},
    {"MIDI Tune", KindBool, 0, 1, 0, "off"},    {"MIDI Accent", KindBool, 0, 1, 0, "off"},
    {"Long Decay", KindBool, 0, 1, 0, "off"},   {"MIDI Learn", KindBool, 0, 1, 0, "off"},
    {"MIDI Clear", KindBool, 0, 1, 0, "off"},
};

std::string Text(TamblorHarness& h, int opcode, int index)
{
  char text[64] = {};
  h.Dispatch(opcode, index, 0, text);
  return text;
}
}  // namespace

TEST(InstrumentParameters, TableOfNamesKindsRangesAndDefaults)
{
  TamblorHarness h;
  ASSERT_EQ(h.effect->numParams, 11);
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(kRows[i].name);
    const IParameter* p = h.plug->Parameter(i);
    EXPECT_EQ(Text(h, effGetParamName, i), kRows[i].name);
    EXPECT_EQ(p->Kind(), kRows[i].kind);
    EXPECT_EQ(p->Minimum(), kRows[i].minimum);
    EXPECT_EQ(p->Maximum(), kRows[i].maximum);
    EXPECT_EQ(p->Value(), kRows[i].defaultValue);
    EXPECT_EQ(Text(h, effGetParamDisplay, i), kRows[i].defaultDisplay);
    EXPECT_EQ(Text(h, effGetParamLabel, i), "");
  }
}

TEST(InstrumentParameters, IdentityAndTheInitProgram)
{
  TamblorHarness h;
  EXPECT_EQ(h.effect->uniqueID, 0x56646B31);
  EXPECT_EQ(h.effect->version, 10101);
  EXPECT_EQ(h.effect->numInputs, 0);
  EXPECT_EQ(h.effect->numOutputs, 2);
  EXPECT_EQ(h.effect->numPrograms, 1);
  EXPECT_EQ(Text(h, effGetEffectName, 0), "Velmoran Dromka");
  EXPECT_EQ(Text(h, effGetVendorString, 0), "Velmoran Instruments");
  EXPECT_EQ(Text(h, effGetProgramName, 0), "Init");
  EXPECT_EQ(h.Dispatch(effGetPlugCategory), kPlugCategSynth);

  // The program chunk carries the defaults: 8 header bytes and 11 doubles.
  void* data = nullptr;
  ASSERT_EQ(h.Dispatch(effGetChunk, 1, 0, &data), 96);
  const double expected[11] = {0.5, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0};
  for (int i = 0; i < 11; ++i) {
    double v;
    std::memcpy(&v, static_cast<const char*>(data) + 8 + 8 * i, 8);
    EXPECT_EQ(v, expected[i]) << i;
  }
}

TEST(InstrumentParameters, EachParameterReachesItsVoiceField)
{
  TamblorHarness h;
  const DrumVoice& v = h.plug->Voice();
  EXPECT_EQ(v.level, 0.5);
  EXPECT_EQ(v.tone, 0.5);
  EXPECT_EQ(v.decay, 0.5);
  EXPECT_EQ(v.accent, 0.5);
  EXPECT_EQ(v.tune, 0.0);

  h.SetParameter(Tamblor::kFine, 0.75f);  // 50 cents
  EXPECT_EQ(v.fineSemitones, 0.5);
  h.SetParameter(Tamblor::kFine, 0.0f);
  EXPECT_EQ(v.fineSemitones, -1.0);
  h.SetParameter(Tamblor::kTune, 0.375f);  // -3 semitones
  EXPECT_EQ(v.tune, -3.0);
  h.SetParameter(Tamblor::kLongDecay, 1.0f);
  EXPECT_EQ(v.longDecay, 1);
  h.SetParameter(Tamblor::kMidiTune, 0.5f);  // rounds to on
  EXPECT_EQ(v.midiTune, 1);
  h.SetParameter(Tamblor::kMidiAccent, 0.2f);
  EXPECT_EQ(v.midiAccent, 0);
}

TEST(InstrumentParameters, WildHostValuesNeverReachTheVoiceOutOfRange)
{
  TamblorHarness h(48000, 256);
  const float wild[] = {-1e30f, 1e30f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};
  for (float value : wild) {
    for (int i = 0; i < 9; ++i)
      h.SetParameter(i, value);
    const DrumVoice& v = h.plug->Voice();
    for (double field : {v.level, v.tone, v.decay, v.accent})
      EXPECT_TRUE(field >= 0.0 && field <= 1.0) << value;
    EXPECT_TRUE(v.tune >= -12.0 && v.tune <= 12.0) << value;
    EXPECT_TRUE(v.fineSemitones >= -1.0 && v.fineSemitones <= 1.0) << value;
    EXPECT_TRUE(v.longDecay == 0 || v.longDecay == 1) << value;

    h.NoteOn(0);
    for (double s : h.Render64(4096, 256))
      ASSERT_TRUE(std::isfinite(s)) << value;
  }
}

TEST(InstrumentParameters, LongDecayDuringAHitChangesOnlyTheNextHit)
{
  TamblorHarness toggled(48000, 512), steady(48000, 512);
  toggled.NoteOn(0);
  steady.NoteOn(0);
  toggled.Render64(1024, 512);
  steady.Render64(1024, 512);
  toggled.SetParameter(Tamblor::kLongDecay, 1.0f);
  const std::vector<double> ringing = toggled.Render64(4096, 512);
  const std::vector<double> unchanged = steady.Render64(4096, 512);
  for (size_t i = 0; i < ringing.size(); ++i)
    ASSERT_EQ(ringing[i], unchanged[i]) << "frame " << i;

  // The next hit rings five times longer: over the same 11 periods of its
  // 55 Hz ring (9600 samples, a second after the hit) its envelope falls by
  // the fifth root of what the steady hit's falls by.
  toggled.NoteOn(0);
  steady.NoteOn(0);
  auto fall = [](TamblorHarness& h) {
    const std::vector<double> out = h.Render64(48000 + 9600 + 873, 512);
    double early = 0.0, late = 0.0;
    for (size_t i = 0; i < 873; ++i) {
      early = std::max(early, std::fabs(out[48000 + i]));
      late = std::max(late, std::fabs(out[57600 + i]));
    }
    return std::log(late / early);
  };
  const double steadyFall = fall(steady), toggledFall = fall(toggled);
  ASSERT_LT(toggledFall, 0.0);
  EXPECT_NEAR(steadyFall / toggledFall, 5.0, 0.01);
}

// The defaults that effOpen applied reach the voice: after the glide a hit
// rings at 55 Hz (MIDI Tune off, so the note does not matter), and its ring
// is a quarter of that of a hit at full accent (amplitude 3.5 of 14).
TEST(InstrumentParameters, ASoundingHitAfterOpenRingsAtFiftyFiveHertz)
{
  TamblorHarness h(48000, 512), loud(48000, 512);
  loud.SetParameter(Tamblor::kAccent, 1.0f);
  for (TamblorHarness* one : {&h, &loud})
    one->NoteOn(0, 60, 100);
  const std::vector<double> out = h.Render64(48000, 512);
  EXPECT_NEAR(MeasuredFrequency(out, 9600, 48000.0), 55.0, 0.1);
  const std::vector<double> full = loud.Render64(48000, 512);
  double peak = 0.0, fullPeak = 0.0;
  for (size_t i = 24000; i < 48000; ++i) {
    peak = std::max(peak, std::fabs(out[i]));
    fullPeak = std::max(fullPeak, std::fabs(full[i]));
  }
  ASSERT_GT(fullPeak, 0.0);
  EXPECT_NEAR(peak / fullPeak, 0.25, 0.0025);
}

// Level, Tone and Accent each have their own place in the first sample of a
// hit (level squared, the tone low-pass, the amplitude's blend of the attack
// tables), and with MIDI Accent on the velocity over 128 adds to the
// amplitude. Rows where these differ tell every mapping apart.
TEST(InstrumentParameters, KnobsAndVelocityShapeTheFirstSampleOfAHit)
{
  const HitSettings rows[] = {
      // level, tone, accent, MIDI Accent, velocity
      {0.5, 0.5, 0.5, false, 127},    // the defaults: amplitude 3.5, the velocity unheard
      {1.0, 0.25, 0.5, false, 127},   // level and tone apart
      {0.25, 1.0, 1.0, false, 64},    // amplitude 14: the hard table alone
      {0.75, 0.5, 0.25, false, 100},  // level and accent apart
      {0.5, 0.0, 0.0, true, 1},       // the velocity alone: 14/128
      {0.5, 0.75, 0.25, true, 64},    // 0.875 + 7: a blend of both tables
      {0.75, 0.5, 0.0, true, 127},    // 14 x 127/128, just below the cap
      {0.5, 0.5, 0.5, true, 127},     // capped at 14
  };
  for (const HitSettings& row : rows) {
    SCOPED_TRACE(::testing::Message() << "level " << row.level << " tone " << row.tone << " accent " << row.accent
                                      << " midiAccent " << row.midiAccent << " velocity " << row.velocity);
    TamblorHarness h(48000, 64);
    h.SetParameter(Tamblor::kLevel, static_cast<float>(row.level));
    h.SetParameter(Tamblor::kTone, static_cast<float>(row.tone));
    h.SetParameter(Tamblor::kAccent, static_cast<float>(row.accent));
    h.SetParameter(Tamblor::kMidiAccent, row.midiAccent ? 1.0f : 0.0f);
    h.NoteOn(0, 36, row.velocity);
    const double first = h.Render64(64, 64)[0];
    const double expected = FirstSampleOfAHit(row, 48000.0);
    EXPECT_NEAR(first, expected, 1e-9 * std::fabs(expected));
  }
}

// With MIDI Tune on the note sets the pitch, shifted by Tune and Fine; with it
// off the drum sits at note 33 whatever note was played.
TEST(InstrumentParameters, MidiTunePlaysTheNoteAndOtherwiseTheKnobsSetThePitch)
{
  const struct
  {
    bool midiTune;
    int note, tune, fine;
    double hertz;
  } rows[] = {
      {false, 45, 0, 0, 55.0},
      {true, 45, 0, 0, 110.0},
      {true, 57, -3, 50, 440.0 * std::pow(2.0, (57 - 3 + 0.5 - 69) / 12.0)},
      {false, 60, 12, -100, 440.0 * std::pow(2.0, (12 + 33 - 1 - 69) / 12.0)},
  };
  const double rate = 48000.0;
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << "MIDI Tune " << row.midiTune << " note " << row.note << " tune " << row.tune
                                      << " fine " << row.fine);
    TamblorHarness h(rate, 512);
    h.SetParameter(Tamblor::kMidiTune, row.midiTune ? 1.0f : 0.0f);
    h.SetParameter(Tamblor::kTune, static_cast<float>((row.tune + 12) / 24.0));
    h.SetParameter(Tamblor::kFine, static_cast<float>((row.fine + 100) / 200.0));
    h.SetParameter(Tamblor::kLongDecay, 1.0f);  // a long ring to count periods in
    h.SetParameter(Tamblor::kDecay, 1.0f);
    h.NoteOn(0, row.note, 100);
    const std::vector<double> out = h.Render64(48000, 512);
    // From well after the glide (286 attack and 3000 glide samples).
    EXPECT_NEAR(MeasuredFrequency(out, 6000, rate), row.hertz, 0.005 * row.hertz);
  }
}
