// The instrument's editor driven as the window drives it: the pad starts a
// hit, the lamp swallows presses, switches and knobs reach the parameters and
// the readout, double clicks restore the defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/ITextControl.h"
#include "tests/instrument_support/TamblorHarness.h"

namespace
{
const IPointerState kLeft{true, false, false, false, false};
const IPointerState kRight{false, true, false, false, false};

void Click(IGraphics* editor, int x, int y, const IPointerState& state = kLeft)
{
  editor->RoutePointerDown(x, y, &state);
  editor->RoutePointerUp(x, y, &state);
}

std::string Readout(TamblorHarness& h)
{
  char text[ITextHandover::kCapacity];
  h.plug->ValueReadout()->Text(text);
  return text;
}

bool HitHeard(TamblorHarness& h)
{
  for (double s : h.Render64(256, 256))
    if (s != 0.0)
      return true;
  return false;
}
}  // namespace

TEST(EditorGestures, TheLayoutHasFifteenControlsInPaintingOrder)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  ASSERT_EQ(editor->ControlCount(), 15);
  EXPECT_EQ(editor->Width(), 336);
  EXPECT_EQ(editor->Height(), 511);
  const int params[15] = {-1, 0, 1, 2, 4, 5, 3, -1, -1, 6, 7, 8, 9, 10, -1};
  const IBounds bounds[15] = {{0, 0, 336, 511},     {237, 176, 287, 226}, {237, 266, 287, 316},
                              {49, 86, 99, 136},    {49, 266, 99, 316},   {49, 176, 99, 226},
                              {237, 86, 287, 136},  {146, 352, 190, 437}, {161, 366, 175, 379},
                              {146, 99, 190, 123},  {146, 188, 190, 212}, {146, 278, 190, 302},
                              {240, 377, 260, 397}, {263, 377, 283, 397}, {48, 402, 100, 540}};
  for (int i = 0; i < 15; ++i)
  {
    EXPECT_EQ(editor->Control(i)->ParamIndex(), params[i]) << i;
    EXPECT_EQ(editor->Control(i)->Bounds(), bounds[i]) << i;
  }
  EXPECT_EQ(h.plug->HitLampControl(), 8);
  EXPECT_EQ(h.plug->LearnControl(), 12);
  EXPECT_EQ(h.plug->ClearControl(), 13);
  EXPECT_EQ(h.effect->flags, 0x1111);
}

TEST(EditorGestures, ThePadStartsAHitWithAnyButtonAndTheLampTakesNothing)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  IControl* lamp = editor->Control(h.plug->HitLampControl());
  Click(editor, 168, 372);  // on the lamp inside the pad
  EXPECT_FALSE(HitHeard(h));
  EXPECT_EQ(lamp->Value(), 1.0);

  Click(editor, 150, 420, kRight);
  EXPECT_EQ(lamp->Value(), 0.0);
  EXPECT_TRUE(HitHeard(h));
  EXPECT_EQ(h.plug->Voice().note, 33);
  EXPECT_DOUBLE_EQ(h.plug->Voice().baseFrequency, 55.0);
  EXPECT_EQ(editor->Control(7)->Value(), 0.0);  // the pad's picture never changes
}

TEST(EditorGestures, ADoubleClickOnThePadIsASecondHit)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  Click(editor, 150, 420);
  h.Render64(5000, 1000);
  editor->RouteDoubleClick(150, 420, &kLeft);
  editor->RoutePointerUp(150, 420, &kLeft);
  EXPECT_EQ(h.plug->Voice().phase, 0);  // a new hit restarted the attack
  EXPECT_NE(h.plug->Voice().tailLevel, 0.0);
}

TEST(EditorGestures, ASwitchPressTogglesAndShowsInTheReadout)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  Click(editor, 160, 290);  // LONG DECAY
  EXPECT_EQ(h.plug->Parameter(Tamblor::kLongDecay)->Value(), 1.0);
  EXPECT_EQ(h.plug->Voice().longDecay, 1);
  EXPECT_EQ(Readout(h), "on ");
  Click(editor, 160, 290);
  EXPECT_EQ(Readout(h), "off ");
}

TEST(EditorGestures, DoubleClickRestoresTheDefaultAndTheWheelNudges)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  IControl* level = editor->Control(1);
  h.SetParameter(Tamblor::kLevel, 0.9f);
  EXPECT_FLOAT_EQ(static_cast<float>(level->Value()), 0.9f);
  editor->RouteDoubleClick(260, 200, &kLeft);
  editor->RoutePointerUp(260, 200, &kLeft);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.5);
  EXPECT_EQ(Readout(h), "0.5000 ");

  const int at = editor->FindControlAt(260, 200, false);
  editor->Control(at)->WheelTurn(260, 200, &kLeft, 3);
  EXPECT_NEAR(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.53, 1e-12);
}

TEST(EditorGestures, HostChangesMoveControlsButNotTheReadout)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  h.SetParameter(Tamblor::kTune, 1.0f);
  EXPECT_EQ(editor->Control(3)->Value(), 1.0);
  EXPECT_EQ(Readout(h), "0");
}

TEST(EditorGestures, AnIdleTickPaintsNothingAndAKnobMoveDirtiesOnlyItAndTheReadout)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  // Two full cycles settle every flag raised while the editor was built.
  for (int i = 0; i < 2; ++i)
  {
    const IBounds whole(0, 0, editor->Width(), editor->Height());
    editor->PaintRegion(&whole);
  }
  IBounds dirty;
  EXPECT_FALSE(editor->CollectDirtyRegion(&dirty));
  EXPECT_TRUE(dirty.Empty());

  IPointerState state{true, false, false, false, false};
  editor->RoutePointerDown(262, 200, &state);
  editor->RoutePointerDrag(262, 190, &state);
  editor->RoutePointerUp(262, 190, &state);
  std::vector<int> needing;
  for (int c = 0; c < editor->ControlCount(); ++c)
    if (editor->Control(c)->NeedsPaint())
      needing.push_back(c);
  EXPECT_EQ(needing, (std::vector<int>{1, 14}));  // the LEVEL knob and the readout
}
