// The instrument's editor driven as the window drives it: the pad starts a
// hit, the lamp swallows presses, switches and knobs reach the parameters and
// the readout, double clicks restore the defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/IKnobMultiControl.h"
#include "graphics/ISwitchControl.h"
#include "graphics/ITextControl.h"
#include "instrument/IContactControlTrigger.h"
#include "instrument/INonClickable.h"
#include "tests/instrument_support/FirstSampleOfAHit.h"
#include "tests/instrument_support/TamblorHarness.h"

namespace {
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
  EXPECT_EQ(editor->FrameRate(), 25);
  const int params[15] = {-1, 0, 1, 2, 4, 5, 3, -1, -1, 6, 7, 8, 9, 10, -1};
  const IBounds bounds[15] = {{0, 0, 336, 511},     {237, 176, 287, 226}, {237, 266, 287, 316}, {49, 86, 99, 136},
                              {49, 266, 99, 316},   {49, 176, 99, 226},   {237, 86, 287, 136},  {146, 352, 190, 437},
                              {161, 366, 175, 379}, {146, 99, 190, 123},  {146, 188, 190, 212}, {146, 278, 190, 302},
                              {240, 377, 260, 397}, {263, 377, 283, 397}, {48, 402, 100, 540}};
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(editor->Control(i)->ParamIndex(), params[i]) << i;
    EXPECT_EQ(editor->Control(i)->Bounds(), bounds[i]) << i;
  }
  EXPECT_EQ(h.plug->HitLampControl(), 8);
  EXPECT_EQ(h.plug->LearnControl(), 12);
  EXPECT_EQ(h.plug->ClearControl(), 13);
  EXPECT_EQ(h.effect->flags, 0x1111);
}

// What each control is drawn from and whether it writes the VALUE readout.
TEST(EditorGestures, EachControlHasItsClassImageBlendAndReadoutLink)
{
  enum Kind
  {
    Background,
    Knob,
    Pad,
    Lamp,
    Switch,
    Readout
  };
  const struct
  {
    Kind kind;
    int imageHeight, frames;  // whole strip, frames stacked top to bottom
    bool linked;
  } rows[15] = {{Background, 511, 1, false}, {Knob, 3000, 60, true}, {Knob, 3000, 60, true}, {Knob, 3000, 60, true},
                {Knob, 3000, 60, true},      {Knob, 3000, 60, true}, {Knob, 3000, 60, true}, {Pad, 170, 2, false},
                {Lamp, 27, 2, false},        {Switch, 48, 2, true},  {Switch, 48, 2, true},  {Switch, 48, 2, true},
                {Switch, 40, 2, false},      {Switch, 40, 2, false}, {Readout, 0, 0, false}};
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  ASSERT_EQ(editor->ControlCount(), 15);
  ITextControl* readout = h.plug->ValueReadout();
  ASSERT_EQ(editor->Control(14), readout);
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    IControl* c = editor->Control(i);
    const IImageStrip* strip = nullptr;
    switch (rows[i].kind) {
      case Background:
        break;
      case Knob: {
        auto* knob = dynamic_cast<IKnobMultiControl*>(c);
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->Direction(), KnobVertical);
        EXPECT_EQ(knob->Gearing(), 4.0);
        strip = &knob->Strip();
        break;
      }
      case Pad:
        ASSERT_NE(dynamic_cast<IContactControlTrigger*>(c), nullptr);
        break;
      case Lamp:
        ASSERT_NE(dynamic_cast<INonClickable*>(c), nullptr);
        break;
      case Switch:
        ASSERT_NE(dynamic_cast<ISwitchControl*>(c), nullptr);
        EXPECT_EQ(dynamic_cast<IContactControl*>(c), nullptr);
        break;
      case Readout:
        break;
    }
    if (!strip && rows[i].kind != Readout) {
      auto* bitmap = dynamic_cast<IBitmapControl*>(c);
      ASSERT_NE(bitmap, nullptr);
      strip = &bitmap->Strip();
    }
    if (strip) {
      EXPECT_EQ(strip->height, rows[i].imageHeight);
      EXPECT_EQ(strip->frames, rows[i].frames);
      EXPECT_FALSE(strip->horizontal);
      EXPECT_NE(strip->bitmap, nullptr);
    }
    EXPECT_EQ(c->Blend().mode, i == 0 ? BlendReplace : BlendOver);
    EXPECT_EQ(c->Blend().weight, 1.0f);
    EXPECT_EQ(c->ValueReadout(), rows[i].linked ? readout : nullptr);
  }

  const ITextStyle* style = readout->TextStyle();
  EXPECT_STREQ(style->face, "Verdana");
  EXPECT_EQ(style->color, IArgbColor(255, 238, 158, 0));
  EXPECT_EQ(style->quality, 1);
  EXPECT_EQ(style->size, 12);
  EXPECT_EQ(style->style, TextNormal);
  EXPECT_EQ(style->align, AlignCentre);
  EXPECT_EQ(style->orientation, 0);
}

TEST(EditorGestures, ThePadStartsAHitWithAnyButtonAndTheLampTakesNothing)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  IControl* lamp = editor->Control(h.plug->HitLampControl());
  Click(editor, 168, 372);  // on the lamp inside the pad
  editor->RouteDoubleClick(168, 372, &kLeft);
  editor->RoutePointerUp(168, 372, &kLeft);
  const int under = editor->FindControlAt(168, 372, false);
  ASSERT_EQ(under, h.plug->HitLampControl());
  editor->Control(under)->WheelTurn(168, 372, &kLeft, -3);
  EXPECT_FALSE(HitHeard(h));
  EXPECT_EQ(lamp->Value(), 1.0);

  Click(editor, 150, 420, kRight);
  EXPECT_EQ(lamp->Value(), 1.0);  // the hit starts with the next block
  EXPECT_TRUE(HitHeard(h));
  EXPECT_EQ(lamp->Value(), 0.0);
  EXPECT_EQ(h.plug->Voice().note, 33);
  EXPECT_DOUBLE_EQ(h.plug->Voice().baseFrequency, 55.0);
  EXPECT_EQ(editor->Control(7)->Value(), 0.0);  // the pad's picture never changes
}

// Each press sounds exactly as a MIDI note-on of note 33 at frame 0 of the
// next block, at the last note's velocity: a double click too is a hit.
TEST(EditorGestures, APadPressAndADoubleClickPlayAsNoteOnsAtTheNextBlock)
{
  TamblorHarness padded(48000, 1000), played(48000, 1000);
  for (TamblorHarness* h : {&padded, &played}) {
    h->NoteOn(0, 40, 90);
    h->Render64(1500, 500);  // ends mid-block of the renders below
  }
  IGraphics* editor = padded.plug->Editor();
  Click(editor, 150, 420);
  played.NoteOn(0, 33, 90);
  std::vector<double> heard = padded.Render64(5000, 1000);
  std::vector<double> expected = played.Render64(5000, 1000);
  editor->RouteDoubleClick(150, 420, &kLeft);
  editor->RoutePointerUp(150, 420, &kLeft);
  played.NoteOn(0, 33, 90);
  for (double s : padded.Render64(3000, 1000))
    heard.push_back(s);
  for (double s : played.Render64(3000, 1000))
    expected.push_back(s);
  ASSERT_EQ(heard.size(), expected.size());
  for (size_t i = 0; i < heard.size(); ++i)
    ASSERT_EQ(heard[i], expected[i]) << "frame " << i;
}

// A press starts the lamp's countdown afresh, as a MIDI hit does: lit by
// the next block, lit through its first 10000 frames, out after them, even when the
// lamp had already gone out after an earlier hit.
TEST(EditorGestures, APadPressRestartsTheLampAndItsCountdown)
{
  TamblorHarness h(48000, 1000);
  IGraphics* editor = h.plug->Editor();
  IControl* lamp = editor->Control(h.plug->HitLampControl());
  h.NoteOn(0);
  h.Render64(11000, 1000);
  ASSERT_EQ(lamp->Value(), 1.0);               // out since the MIDI hit
  editor->RoutePointerDown(150, 420, &kLeft);  // held through the blocks below
  EXPECT_EQ(lamp->Value(), 1.0);               // lit by the block that starts the hit
  h.Render64(1000, 1000);
  EXPECT_EQ(lamp->Value(), 0.0);
  h.Render64(9000, 1000);
  EXPECT_EQ(lamp->Value(), 0.0);  // 10000 frames: not yet more
  h.Render64(1000, 1000);
  EXPECT_EQ(lamp->Value(), 1.0);
  editor->RoutePointerUp(150, 420, &kLeft);
}

TEST(EditorGestures, ThePadShowsTheSamePictureWhileHeldAndAfterwards)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  IControl* pad = editor->Control(7);
  const double shown = pad->Value();
  editor->RoutePointerDown(150, 420, &kLeft);
  EXPECT_EQ(pad->Value(), shown);
  h.Render64(256, 256);
  EXPECT_EQ(pad->Value(), shown);
  editor->RoutePointerUp(150, 420, &kLeft);
  EXPECT_EQ(pad->Value(), shown);
}

// The pad plays note 33 at the velocity of the last MIDI note: with MIDI Tune
// and MIDI Accent on, a press sounds exactly like that MIDI note would.
TEST(EditorGestures, APadHitPlaysNote33AtTheLastMidiVelocity)
{
  TamblorHarness padded(48000, 1000), played(48000, 1000);
  for (TamblorHarness* h : {&padded, &played}) {
    h->SetParameter(Tamblor::kMidiTune, 1.0f);
    h->SetParameter(Tamblor::kMidiAccent, 1.0f);
    h->SetParameter(Tamblor::kAccent, 0.25f);
    h->NoteOn(0, 60, 64);
    h->Render64(3000, 1000);
  }
  Click(padded.plug->Editor(), 150, 420);
  played.NoteOn(0, 33, 64);
  const std::vector<double> heard = padded.Render64(5000, 1000);
  const std::vector<double> expected = played.Render64(5000, 1000);
  for (size_t i = 0; i < heard.size(); ++i)
    ASSERT_EQ(heard[i], expected[i]) << "frame " << i;
}

TEST(EditorGestures, BeforeAnyMidiNoteAPadHitHasTheAccentAlone)
{
  TamblorHarness h(48000, 64);
  h.SetParameter(Tamblor::kMidiAccent, 1.0f);
  Click(h.plug->Editor(), 150, 420);
  HitSettings accentAlone;
  accentAlone.midiAccent = true;
  accentAlone.velocity = 0;
  const double expected = FirstSampleOfAHit(accentAlone, 48000.0);
  EXPECT_NEAR(h.Render64(64, 64)[0], expected, 1e-9 * expected);
}

// The lamp swallows a double click: it stays lit, no hit starts underneath
// and the host hears of nothing.
TEST(EditorGestures, ADoubleClickOnTheLitLampDoesNothing)
{
  TamblorHarness clicked(48000, 256), untouched(48000, 256);
  for (TamblorHarness* h : {&clicked, &untouched}) {
    h->NoteOn(0);
    h->Render64(256, 256);
  }
  IGraphics* editor = clicked.plug->Editor();
  IControl* lamp = editor->Control(clicked.plug->HitLampControl());
  ASSERT_EQ(lamp->Value(), 0.0);  // lit
  editor->RouteDoubleClick(168, 372, &kLeft);
  editor->RoutePointerUp(168, 372, &kLeft);
  EXPECT_EQ(lamp->Value(), 0.0);
  EXPECT_EQ(clicked.Host().sequenceLength, 0);
  const std::vector<double> heard = clicked.Render64(4096, 256);
  const std::vector<double> expected = untouched.Render64(4096, 256);
  for (size_t i = 0; i < heard.size(); ++i)
    ASSERT_EQ(heard[i], expected[i]) << "frame " << i;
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
  for (int i = 0; i < 2; ++i) {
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
