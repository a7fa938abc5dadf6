/*
 * Holds the number and text helpers to three promises: a parse takes the longest leading decimal
 * number and stores nothing when it fails, a write stays inside the size it is given, and the
 * decimal sign stays a point under a comma locale. The cases share no state; the last needs its
 * locale object built before the first conversion.
 */
#include "core/DecimalText.h"
#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(DecimalText, ReadsOnlyTheLeadingDecimalNumber)
{
  const struct
  {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"0.5", true, 0.5},          {"-3", true, -3.0},  {"+2.5e2", true, 250.0}, {"  12abc", true, 12.0},
      {".5", true, 0.5},           {"5.", true, 5.0},   {"1e", true, 1.0},       {"1e+", true, 1.0},
      {"-0.25E-1x", true, -0.025}, {"0x10", true, 0.0},  // hexadecimal is not read: only the leading "0" is a number
      {"1e-999", true, 0.0},       {"", false, 0.0},    {"-", false, 0.0},       {".", false, 0.0},
      {"e5", false, 0.0},          {"nan", false, 0.0}, {"inf", false, 0.0},     {"-infinity", false, 0.0},
      {"1e999", false, 0.0},       {"abc", false, 0.0},
  };
  for (const auto& c : cases) {
    // 42 marks an untouched output: overflow such as "1e999" must leave it, while underflow such
    // as "1e-999" succeeds and stores 0.
    double v = 42.0;
    EXPECT_EQ(ParseDecimal(c.text, &v), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(v, c.ok ? c.value : 42.0) << '"' << c.text << '"';
  }
  double v = 1.0;
  EXPECT_FALSE(ParseDecimal(nullptr, &v));
}

TEST(DecimalText, WritersAreBoundedAndTerminated)
{
  char out[8];
  EXPECT_EQ(FormatFixed(3.14159, 2, out, sizeof out), 4u);
  EXPECT_STREQ(out, "3.14");
  // The result counts the characters kept, not the length needed as snprintf would: 8 bytes hold 7
  // characters and the terminator, even if the cut loses whole digits.
  EXPECT_EQ(FormatFixed(123456789.0, 2, out, sizeof out), 7u);
  EXPECT_STREQ(out, "1234567");
  EXPECT_EQ(FormatInteger(-1234567890123LL, out, sizeof out), 7u);
  EXPECT_STREQ(out, "-123456");
  EXPECT_EQ(FormatTruncated(-7.9, out, sizeof out), 2u);
  EXPECT_STREQ(out, "-7");
  EXPECT_EQ(FormatFixed(1.0, 2, out, 0), 0u);
  EXPECT_EQ(FormatFixed(2.5, 0, out, sizeof out), 1u);
  EXPECT_STREQ(out, "2") << "rounds half to even like printf";
}

TEST(DecimalText, PointSurvivesACommaLocale)
{
  CommaLocale locale;
  ASSERT_TRUE(locale.Active()) << CommaLocale::kMissing;
  char out[32];
  FormatFixed(0.125, 3, out, sizeof out);
  EXPECT_STREQ(out, "0.125");
  double v = 0.0;
  ASSERT_TRUE(ParseDecimal("0.75", &v));
  EXPECT_EQ(v, 0.75);
  ASSERT_TRUE(ParseDecimal("0,75", &v));
  EXPECT_EQ(v, 0.0) << "a comma ends the number";
}
