// The X11 window's input rules that need no display: keysyms as the editor's
// key codes, wheel buttons as notches, and presses that complete a double
// click by the Windows rules (same button, 500 ms, 2 pixels).
#include <gtest/gtest.h>
#include <X11/keysym.h>

#include "graphics/IKeyCode.h"
#include "x11/X11DoubleClick.h"
#include "x11/X11KeyTranslation.h"

// Fixed inputs go through the key and wheel functions, and each result is compared with the
// expected value. Double clicks go through an X11DoubleClick object, whose answer depends on the
// presses before, so the order of calls matters there. The table test builds a new object for each
// row, while the last test drives one object through a sequence.
TEST(X11KeyTranslation, ArrowsSpaceDigitsAndLettersOnlyWhateverTheShift)
{
  const struct
  {
    unsigned long keySym;
    // -1 means no key code. Q is the 17th letter, so capital Q must give KeyLetterA + 16.
    int key;
  } cases[] = {
      {XK_space, KeySpace}, {XK_Up, KeyUp},          {XK_Down, KeyDown},    {XK_Left, KeyLeft},
      {XK_Right, KeyRight}, {XK_0, KeyDigit0},       {XK_9, KeyDigit0 + 9}, {XK_a, KeyLetterA},
      {XK_z, KeyLetterZ},   {XK_Q, KeyLetterA + 16}, {XK_KP_5, -1},         {XK_F5, -1},
      {XK_Return, -1},      {XK_exclam, -1},         {XK_adiaeresis, -1},   {XK_Shift_L, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TranslateKeySym(c.keySym), c.key) << std::hex << c.keySym;
}

TEST(X11KeyTranslation, ButtonsFourAndFiveAreOneNotchEachTiltsNone)
{
  EXPECT_EQ(WheelNotchesOfButton(4), 1);
  EXPECT_EQ(WheelNotchesOfButton(5), -1);
  for (unsigned int b : {1u, 2u, 3u, 6u, 7u, 8u})
    EXPECT_EQ(WheelNotchesOfButton(b), 0) << b;
  // The tilt buttons 6 and 7 count as wheel buttons although they give 0 notches.
  for (unsigned int b : {4u, 5u, 6u, 7u})
    EXPECT_TRUE(IsWheelButton(b)) << b;
  for (unsigned int b : {1u, 2u, 3u, 8u, 9u})
    EXPECT_FALSE(IsWheelButton(b)) << b;
}

TEST(X11DoubleClick, TheSecondPressCompletesOnlyWithinTimeDistanceAndButton)
{
  const struct
  {
    const char* name;
    unsigned int button;
    int dx, dy;
    uint32_t after;
    bool completes;
  } cases[] = {
      {"at once, same place", 1, 0, 0, 0, true},      {"500 ms later", 1, 0, 0, 500, true},
      {"501 ms later", 1, 0, 0, 501, false},          {"2 pixels off each way", 1, 2, -2, 100, true},
      {"3 pixels off sideways", 1, 3, 0, 100, false}, {"3 pixels off upwards", 1, 0, -3, 100, false},
      {"another button", 3, 0, 0, 100, false},        {"the right button twice", 3, 0, 0, 100, true},
  };
  for (const auto& c : cases) {
    X11DoubleClick clicks;
    // Only the row expecting button 3 to complete starts with it; "another button" presses 1, then
    // 3, at the same place, so the button alone decides.
    const unsigned int first = c.button == 3 && c.completes ? 3 : 1;
    EXPECT_FALSE(clicks.Press(first, 100, 100, 1000)) << c.name;
    EXPECT_EQ(clicks.Press(c.button, 100 + c.dx, 100 + c.dy, 1000 + c.after), c.completes) << c.name;
  }
}

TEST(X11DoubleClick, AThirdPressStartsAfreshAndServerTimeMayWrap)
{
  X11DoubleClick clicks;
  EXPECT_FALSE(clicks.Press(1, 10, 10, 0xFFFFFF00u));
  // Modulo 2^32, 0x10 - 0xFFFFFF00 is 0x110.
  EXPECT_TRUE(clicks.Press(1, 10, 10, 0x00000010u));  // 272 ms later, across the wrap
  // Only 16 ms later, but the completed pair is used up, so this counts as a first press.
  EXPECT_FALSE(clicks.Press(1, 10, 10, 0x00000020u));
  EXPECT_TRUE(clicks.Press(1, 10, 10, 0x00000030u));
  clicks.Reset();
  EXPECT_FALSE(clicks.Press(1, 10, 10, 0x00000040u));
}
