// Learning, clearing and playing controller bindings: parameter, voice,
// control, readout and host automation move together; the bindings are one
// table for the whole process.
#include <gtest/gtest.h>

#include <string>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/ITextControl.h"
#include "instrument/ControllerBindings.h"
#include "tests/instrument_support/TamblorHarness.h"

namespace {
// Editor control indexes of the layout.
constexpr int kTuneKnob = 3;
constexpr int kLevelKnob = 1;

class MidiLearn : public ::testing::Test
{
protected:
  void SetUp() override { ResetControllerBindings(); }
  void TearDown() override { ResetControllerBindings(); }

  static std::string Readout(TamblorHarness& h)
  {
    char text[ITextHandover::kCapacity];
    h.plug->ValueReadout()->Text(text);
    return text;
  }
  // A press and drag on a knob in the editor, as the window would route it.
  static void DragKnob(TamblorHarness& h, int control, int dy)
  {
    IGraphics* editor = h.plug->Editor();
    const IBounds b = editor->Control(control)->Bounds();
    IPointerState state{true, false, false, false, false};
    editor->RoutePointerDown(b.left + 10, b.top + 10, &state);
    editor->RoutePointerDrag(b.left + 10, b.top + 10 + dy, &state);
    editor->RoutePointerUp(b.left + 10, b.top + 10 + dy, &state);
  }
  static void Learn(TamblorHarness& h, int control, int cc)
  {
    h.SetParameter(Tamblor::kMidiLearn, 1.0f);
    DragKnob(h, control, -1);
    h.Controller(cc, 64);
    h.SetParameter(Tamblor::kMidiLearn, 0.0f);
  }
};
}  // namespace

TEST_F(MidiLearn, LearntControllerDrivesParameterVoiceKnobAndHost)
{
  TamblorHarness h;
  Learn(h, kTuneKnob, 20);
  EXPECT_EQ(controllerBindings[Tamblor::kTune].load(), 20);

  h.Controller(20, 127);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), 12.0);
  EXPECT_EQ(h.plug->Voice().tune, 12.0);
  EXPECT_EQ(h.plug->Editor()->Control(kTuneKnob)->Value(), 1.0);
  EXPECT_EQ(h.Host().lastAutomateIndex, Tamblor::kTune);
  EXPECT_EQ(h.Host().lastAutomateValue, 1.0f);
  EXPECT_EQ(Readout(h), "12");  // controller texts carry no trailing space

  h.Controller(20, 0);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), -12.0);
}

TEST_F(MidiLearn, LearningWithNothingMovedOnlyUnbinds)
{
  TamblorHarness h;
  controllerBindings[Tamblor::kLevel] = 21;
  h.SetParameter(Tamblor::kMidiLearn, 1.0f);
  EXPECT_EQ(h.plug->LearnTarget(), -1);
  h.Controller(21, 100);
  EXPECT_EQ(controllerBindings[Tamblor::kLevel].load(), -1);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.5);
}

// The learn switches are not learnable: even a binding that reached the table
// moves neither, while a learnable parameter on the same controller moves.
TEST_F(MidiLearn, NoControllerMovesTheLearnSwitches)
{
  TamblorHarness h;
  controllerBindings[Tamblor::kMidiLearn] = 40;
  controllerBindings[Tamblor::kMidiClear] = 41;
  controllerBindings[Tamblor::kLevel] = 41;
  h.Controller(40, 127);
  h.Controller(41, 127);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kMidiLearn)->Value(), 0.0);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kMidiClear)->Value(), 0.0);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), 1.0);
}

TEST_F(MidiLearn, AControllerOnASwitchRoundsButTheReadoutShowsThePosition)
{
  TamblorHarness h;
  controllerBindings[Tamblor::kLongDecay] = 30;
  h.Controller(30, 64);  // 64/127 rounds to on
  EXPECT_EQ(h.plug->Parameter(Tamblor::kLongDecay)->Value(), 1.0);
  EXPECT_EQ(h.plug->Voice().longDecay, 1);
  EXPECT_EQ(Readout(h), "off");  // 0.504 truncates to 0
}

TEST_F(MidiLearn, ClearingUnbindsMovedParametersAndMovedControllers)
{
  TamblorHarness h;
  controllerBindings[Tamblor::kTune] = 20;
  controllerBindings[Tamblor::kLevel] = 20;
  controllerBindings[Tamblor::kDecay] = 22;
  h.SetParameter(Tamblor::kMidiClear, 1.0f);

  h.Controller(20, 127);  // loses every binding, moves nothing
  EXPECT_EQ(controllerBindings[Tamblor::kTune].load(), -1);
  EXPECT_EQ(controllerBindings[Tamblor::kLevel].load(), -1);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), 0.0);

  h.SetParameter(Tamblor::kDecay, 0.9f);  // a moved parameter loses its binding and still moves
  EXPECT_EQ(controllerBindings[Tamblor::kDecay].load(), -1);
  EXPECT_FLOAT_EQ(static_cast<float>(h.plug->Voice().decay), 0.9f);
}

// Clearing takes the binding of every parameter that moves, the learn and
// clear switches included, although no controller can move those two.
TEST_F(MidiLearn, ClearingAlsoUnbindsTheLearnAndClearSwitches)
{
  TamblorHarness h;
  controllerBindings[Tamblor::kMidiLearn] = 40;
  controllerBindings[Tamblor::kMidiClear] = 41;
  h.SetParameter(Tamblor::kMidiClear, 1.0f);
  EXPECT_EQ(controllerBindings[Tamblor::kMidiClear].load(), 41);  // not clearing yet when it moved
  h.SetParameter(Tamblor::kMidiClear, 0.0f);                      // moves while clearing
  EXPECT_EQ(controllerBindings[Tamblor::kMidiClear].load(), -1);
  EXPECT_EQ(controllerBindings[Tamblor::kMidiLearn].load(), 40);

  h.SetParameter(Tamblor::kMidiClear, 1.0f);
  h.SetParameter(Tamblor::kMidiLearn, 1.0f);  // moves while clearing, then ends it
  EXPECT_EQ(controllerBindings[Tamblor::kMidiLearn].load(), -1);
  EXPECT_EQ(h.plug->ClearMode(), 0);
}

TEST_F(MidiLearn, LearnAndClearExcludeEachOther)
{
  TamblorHarness h;
  IGraphics* editor = h.plug->Editor();
  h.SetParameter(Tamblor::kMidiClear, 1.0f);
  h.SetParameter(Tamblor::kMidiLearn, 1.0f);  // learning wins; CLEAR's picture goes off
  EXPECT_EQ(h.plug->LearnMode(), 1);
  EXPECT_EQ(h.plug->ClearMode(), 0);
  EXPECT_EQ(editor->Control(h.plug->ClearControl())->Value(), 0.0);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kMidiClear)->Value(), 1.0);

  h.SetParameter(Tamblor::kMidiClear, 0.0f);
  h.SetParameter(Tamblor::kMidiClear, 1.0f);  // now clearing wins
  EXPECT_EQ(h.plug->LearnMode(), 0);
  EXPECT_EQ(h.plug->ClearMode(), 1);
  EXPECT_EQ(editor->Control(h.plug->LearnControl())->Value(), 0.0);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kMidiLearn)->Value(), 1.0);
}

TEST_F(MidiLearn, ABindingLearntInOneInstanceMovesEveryInstance)
{
  TamblorHarness first;
  Learn(first, kTuneKnob, 20);
  TamblorHarness second;
  second.Controller(20, 127);
  EXPECT_EQ(second.plug->Parameter(Tamblor::kTune)->Value(), 12.0);
}

TEST_F(MidiLearn, KnobMovesOutsideLearningLeaveTheTargetAlone)
{
  TamblorHarness h;
  Learn(h, kLevelKnob, 25);
  EXPECT_EQ(h.plug->LearnTarget(), Tamblor::kLevel);
  DragKnob(h, kTuneKnob, -20);
  EXPECT_EQ(h.plug->LearnTarget(), Tamblor::kLevel);
  EXPECT_EQ(controllerBindings[Tamblor::kLevel].load(), 25);
}

TEST_F(MidiLearn, EditorGesturesReachTheHostFramedAndShowInTheReadout)
{
  TamblorHarness h;
  DragKnob(h, kTuneKnob, 25);  // down 25 px on a 50 px knob, gearing 4: -0.125 of 24 semitones
  EXPECT_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), -3.0);
  EXPECT_EQ(Readout(h), "-3 ");
  EXPECT_STREQ(h.Host().sequence, "bae");
  EXPECT_EQ(h.Host().lastBeginIndex, Tamblor::kTune);
  EXPECT_EQ(h.Host().lastEndIndex, Tamblor::kTune);
}
