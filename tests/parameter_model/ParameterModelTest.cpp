/*
 * Checks how a parameter turns a plain value into a stored number, a 0 to 1 position and a display
 * text. Each test sets up its own parameter first, because the setup call fixes the kind, range,
 * step and precision that later conversions use. Values then enter by a plain, a clamped or a
 * normalized write, which treat out-of-range input differently, and are read back as value,
 * position or text. Extreme numbers, overlong texts and a comma locale go through the same paths.
 */
#include "core/IParameter.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

std::string Display(const IParameter& p, double v, bool isNormalized = false, bool useTexts = true)
{
  char out[kParameterTextSize];
  // The non-zero filler exposes a missing terminator: strnlen would then run to the full size and
  // fail the check below.
  memset(out, 'x', sizeof out);
  p.FormatDisplay(v, isNormalized, out, useTexts);
  EXPECT_LT(strnlen(out, sizeof out), sizeof out) << "display text not terminated inside its field";
  return out;
}

// The range spans 24 in steps of 1, so a normalized n stands for -12 + 24n in the tests that use
// it.
IParameter MakeTune()
{
  IParameter p;
  p.SetupInt("Tune", 0, -12, 12, "");
  return p;
}

IParameter MakeSwitch()
{
  IParameter p;
  p.SetupBool("MIDI Tune", false, "");
  return p;
}

}  // namespace

TEST(ParameterModel, FreshParameterIsAZeroToOneNumber)
{
  IParameter p;
  EXPECT_EQ(p.Kind(), KindNone);
  EXPECT_EQ(p.Value(), 0.0);
  EXPECT_EQ(p.Minimum(), 0.0);
  EXPECT_EQ(p.Maximum(), 1.0);
  EXPECT_EQ(p.Step(), 1.0);
  EXPECT_EQ(p.Shape(), 1.0);
  EXPECT_EQ(p.NormalizedValue(), 0.0);
  EXPECT_EQ(Display(p, p.Value()), "0");
  EXPECT_STREQ(p.Name(), "");
}

TEST(ParameterModel, PrecisionFollowsTheDecimalsOfTheStep)
{
  // Precision is the number of decimals needed to write the step, up to 6: 0.125 needs 3, while
  // 1/3 never ends and 1e-7 would need 7, so both stop at 6.
  const struct
  {
    double step;
    int precision;
  } cases[] = {
      {1.0, 0},   {0.5, 1},    {0.1, 1},     {0.25, 2},      {0.01, 2}, {0.001, 3},
      {0.125, 3}, {0.0001, 4}, {0.00001, 5}, {1.0 / 3.0, 6}, {1e-7, 6},
  };
  for (const auto& c : cases) {
    IParameter p;
    p.SetupDouble("x", 0.0, 0.0, 1.0, c.step, "");
    EXPECT_EQ(p.Precision(), c.precision) << "step " << c.step;
  }
}

TEST(ParameterModel, SetupDoubleKeepsDefaultAndWidensAnEmptyRange)
{
  IParameter p;
  p.SetupDouble("Level", 0.5, 0.0, 1.0, 0.01, "dB");
  EXPECT_EQ(p.Kind(), KindDouble);
  EXPECT_EQ(Display(p, p.Value()), "0.50");
  EXPECT_STREQ(p.HostLabel(), "dB");

  // With minimum equal to maximum there is no span to divide by, so setup moves the maximum up: 0
  // to 0 with step 1 becomes 0 to 1.
  IParameter empty;
  empty.SetupDouble("x", 0.0, 0.0, 0.0, 1.0, "");
  EXPECT_EQ(empty.Maximum(), 1.0);

  IParameter outside;
  outside.SetupDouble("x", 5.0, 0.0, 1.0, 0.1, "");
  EXPECT_EQ(outside.Value(), 5.0) << "the default is not clamped";
}

TEST(ParameterModel, OutermostSetupDecidesTheKind)
{
  IParameter tune = MakeTune();
  EXPECT_EQ(tune.Kind(), KindInt);
  EXPECT_EQ(tune.Step(), 1.0);
  EXPECT_EQ(tune.Precision(), 0);

  IParameter sw = MakeSwitch();
  EXPECT_EQ(sw.Kind(), KindBool);
  EXPECT_EQ(sw.Minimum(), 0.0);
  EXPECT_EQ(sw.Maximum(), 1.0);
  ASSERT_EQ(sw.DisplayTextCount(), 2);
  EXPECT_STREQ(sw.DisplayTextFor(0), "off");
  EXPECT_STREQ(sw.DisplayTextFor(1), "on");
  EXPECT_STREQ(sw.DisplayTextFor(2), "");
}

TEST(ParameterModel, NormalizedAssignmentRoundsSteppedKindsAndCapsOnlyTheTop)
{
  // The position is scaled first and rounded after: 0.52 gives 0.48 and rounds to 0, 0.53 gives
  // 0.72 and rounds to 1. 1.7 gives 28.8, which the cap brings to 12.
  const struct
  {
    double normalized;
    double value;
  } cases[] = {
      {0.5, 0.0},    {0.52, 0.0}, {0.53, 1.0}, {1.0, 12.0}, {0.0, -12.0}, {1.7, 12.0},  // above the range: capped
      {-0.5, -24.0},  // below the range: only the upper bound is enforced
  };
  for (const auto& c : cases) {
    IParameter p = MakeTune();
    p.AssignNormalized(c.normalized);
    EXPECT_EQ(p.Value(), c.value) << "normalized " << c.normalized;
  }
  IParameter p = MakeTune();
  // NaN ends at the maximum here, whereas SetValueClamped sends it to the minimum.
  p.AssignNormalized(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(p.Value(), 12.0) << "NaN must not reach the value";
}

TEST(ParameterModel, ContinuousValuesAreNotRounded)
{
  IParameter p;
  // The step of 0.25 sets the decimals shown but no grid for this kind, so 0.3 is not pulled to
  // 0.25.
  p.SetupDouble("Decay", 0.5, 0.0, 1.0, 0.25, "");
  p.AssignNormalized(0.3);
  EXPECT_DOUBLE_EQ(p.Value(), 0.3);
  EXPECT_DOUBLE_EQ(p.NormalizedValue(), 0.3);
}

TEST(ParameterModel, SwitchTextsAndLookup)
{
  IParameter sw = MakeSwitch();
  sw.AssignNormalized(0.49);
  EXPECT_EQ(sw.Value(), 0.0);
  EXPECT_EQ(Display(sw, sw.Value()), "off");
  EXPECT_STREQ(sw.HostLabel(), "");
  sw.AssignNormalized(0.5);
  EXPECT_EQ(sw.Value(), 1.0);
  EXPECT_EQ(Display(sw, sw.Value()), "on");
  EXPECT_STREQ(sw.HostLabel(), "");

  int v = -7;
  EXPECT_TRUE(sw.LookupDisplayText("on", &v));
  EXPECT_EQ(v, 1);
  // The sentinel is set again because the successful lookup overwrote it. Matching is
  // case-sensitive, and a null text counts as not found.
  v = -7;
  EXPECT_FALSE(sw.LookupDisplayText("On", &v));
  EXPECT_FALSE(sw.LookupDisplayText(nullptr, &v));
  EXPECT_EQ(v, -7) << "a failed lookup leaves the output alone";
}

TEST(ParameterModel, DisplayTruncatesAndDoesNotRoundOnTheNormalizedPath)
{
  // A step of 1 means no decimals, and the text then drops the fraction toward zero; -0.5 must
  // show "0", not "-0".
  IParameter coarse;
  coarse.SetupDouble("x", 0.0, -10.0, 10.0, 1.0, "");
  EXPECT_EQ(Display(coarse, 2.7), "2");
  EXPECT_EQ(Display(coarse, -2.7), "-2");
  EXPECT_EQ(Display(coarse, -0.5), "0");

  EXPECT_EQ(Display(MakeTune(), 0.5, true), "0");
  EXPECT_EQ(Display(MakeTune(), -3.0), "-3");
  // AssignNormalized(0.5) would store 1 and show "on"; formatting a position skips that rounding,
  // so the two can disagree at the same position.
  EXPECT_EQ(Display(MakeSwitch(), 0.5, true), "off") << "0.5 truncates to 0 on this path";
  EXPECT_EQ(Display(MakeSwitch(), 1.0, false, false), "1") << "texts can be bypassed";
}

TEST(ParameterModel, FirstMatchingEntryDecidesEvenWhenEmpty)
{
  IParameter p = MakeTune();
  // Two entries share the value 3. Display stops at the first, finds it empty and falls back to
  // the number, while a lookup by text still reaches the second.
  p.AddDisplayText(3, "");
  p.AddDisplayText(3, "three");
  p.AddDisplayText(4, "four");
  EXPECT_EQ(Display(p, 3.0), "3");
  // The value is truncated before it is matched, so 4.9 finds the entry for 4.
  EXPECT_EQ(Display(p, 4.9), "four");
  p.SetValue(3.0);
  EXPECT_STREQ(p.HostLabel(), p.Label());
  int v = 0;
  EXPECT_TRUE(p.LookupDisplayText("three", &v));
  EXPECT_EQ(v, 3);
}

TEST(ParameterModel, ValueBelowMinimumShowsItselfButNormalizesToZero)
{
  IParameter p = MakeTune();
  // SetValue stores what it is given, so the limits apply only when the position is computed.
  p.SetValue(-20.0);
  EXPECT_EQ(Display(p, p.Value()), "-20");
  EXPECT_EQ(p.NormalizedValue(), 0.0);
  p.SetValue(40.0);
  EXPECT_EQ(p.NormalizedValue(), 1.0);
  // Any plain value converts the same way, without touching the parameter.
  EXPECT_EQ(p.NormalizedFrom(-20.0), 0.0);
  // (6 + 12) / 24 = 0.75.
  EXPECT_EQ(p.NormalizedFrom(6.0), 0.75);
  EXPECT_EQ(p.Value(), 40.0);

  IParameter empty;  // a zero step leaves no range: position 0, never NaN
  empty.SetupDouble("Flat", 2.0, 2.0, 2.0, 0.0, "");
  EXPECT_EQ(empty.NormalizedFrom(5.0), 0.0);
}

TEST(ParameterModel, ClampedWritesStayInRange)
{
  IParameter p;
  p.SetupDouble("Level", 0.5, 0.0, 1.0, 0.0001, "");
  const struct
  {
    double in;
    double stored;
  } cases[] = {
      {7.3, 1.0},
      {-2.0, 0.0},
      {0.25, 0.25},
      {std::numeric_limits<double>::infinity(), 1.0},
      {-std::numeric_limits<double>::infinity(), 0.0},
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
  };
  for (const auto& c : cases) {
    p.SetValueClamped(c.in);
    EXPECT_EQ(p.Value(), c.stored) << "in " << c.in;
  }
  IParameter tune = MakeTune();
  tune.SetValueClamped(2.4);
  EXPECT_EQ(tune.Value(), 2.4) << "no rounding to the step";
}

TEST(ParameterModel, ExtremeValuesGiveBoundedTextsWithoutUndefinedCasts)
{
  IParameter fine;
  fine.SetupDouble("x", 0.0, 0.0, 1.0, 0.0001, "");
  IParameter whole = MakeTune();
  IParameter sw = MakeSwitch();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();

  // A number too long for the field is cut to 31 characters, the same limit that names and labels
  // have.
  EXPECT_EQ(Display(fine, 1e300).size(), 31u);
  EXPECT_EQ(Display(fine, 1e300).substr(0, 5), "10000");
  EXPECT_EQ(Display(whole, 1e300).substr(0, 5), "10000");
  EXPECT_EQ(Display(whole, -3e9), "-3000000000");
  // Truncation gives the largest 32-bit integer; the values beyond that range must still print
  // their own digits rather than wrap.
  EXPECT_EQ(Display(whole, 2147483647.9), "2147483647");
  EXPECT_EQ(Display(fine, inf), "inf");
  EXPECT_EQ(Display(whole, -inf), "-inf");
  EXPECT_EQ(Display(sw, nan), "nan");
  EXPECT_EQ(Display(sw, 1e12), "1000000000000") << "no entry matches an out-of-range value";
  sw.SetValue(nan);
  EXPECT_STREQ(sw.HostLabel(), "");
}

TEST(ParameterModel, LongTextsAreCutToTheirFields)
{
  const std::string longText(80, 'n');
  IParameter p;
  p.SetupDouble(longText.c_str(), 0.0, 0.0, 1.0, 1.0, longText.c_str());
  p.AddDisplayText(0, longText.c_str());
  EXPECT_EQ(std::string(p.Name()), longText.substr(0, 31));
  EXPECT_EQ(std::string(p.Label()), longText.substr(0, 31));
  EXPECT_EQ(Display(p, 0.0), longText.substr(0, 31));
  // The entry was stored cut to 31 characters, so the full 80 no longer match it. The output
  // pointer may be null when only the answer matters.
  EXPECT_FALSE(p.LookupDisplayText(longText.c_str(), nullptr));
  EXPECT_TRUE(p.LookupDisplayText(longText.substr(0, 31).c_str(), nullptr));
}

TEST(ParameterModel, DisplayUsesAPointUnderACommaLocale)
{
  CommaLocale locale;
  ASSERT_TRUE(locale.Active()) << CommaLocale::kMissing;
  IParameter p;
  p.SetupDouble("Level", 0.5, 0.0, 1.0, 0.0001, "");
  EXPECT_EQ(Display(p, p.Value()), "0.5000");
  // With four decimals the text is rounded, not truncated: .56789 becomes .5679. The value is far
  // below the minimum and is still shown as it is.
  EXPECT_EQ(Display(p, -1234.56789), "-1234.5679");
}
