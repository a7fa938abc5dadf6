// What each control class does with the pointer, the wheel and plugin
// values, which frame it shows, and what the linked readout says.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/IBitmapControl.h"
#include "graphics/IContactControl.h"
#include "graphics/IKnobMultiControl.h"
#include "graphics/ISwitchControl.h"
#include "graphics/ITextControl.h"
#include "graphics/RasterSysBitmap.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "tests/graphics_support/MemoryImageEditor.h"
#include "tests/graphics_support/TestPng.h"

namespace {

std::string ReadoutText(const ITextControl& t)
{
  // Text receives no length, so the buffer must have the full kCapacity, which includes the
  // terminating zero.
  char text[ITextHandover::kCapacity];
  t.Text(text);
  return text;
}

// A vertical strip whose frame f (0-based) is filled with colour 0xFF0000ff + f.
std::vector<uint8_t> NumberedStrip(int width, int frameHeight, int frames)
{
  // Frames are appended one after another, which stacks them from top to bottom. The frame number
  // sits in the low byte, so frame 30 is 0xFF00001E, and numbers up to 255 fit without touching
  // the other channels.
  std::vector<uint32_t> argb;
  for (int f = 0; f < frames; ++f)
    for (int i = 0; i < width * frameHeight; ++i)
      argb.push_back(0xFF000000u | static_cast<uint32_t>(f));
  return EncodeArgbPng(width, frameHeight * frames, argb);
}

// Shared setup with one plugin, one 200 by 200 editor and three numbered strips. The editor is a
// raw pointer because its owner can change: the fixture deletes it unless Attach has handed it to
// the plugin.
class Controls : public ::testing::Test
{
protected:
  void SetUp() override
  {
    editor = new MemoryImageEditor(&plugin, 200, 200);
    editor->resources[5301] = NumberedStrip(50, 50, 60);
    editor->resources[5302] = NumberedStrip(44, 24, 2);
    editor->resources[5303] = NumberedStrip(10, 10, 3);
    knobStrip = editor->LoadImageStrip(5301, "knob.png", 60, false);
    switchStrip = editor->LoadImageStrip(5302, "switch.png", 2, false);
    threeStrip = editor->LoadImageStrip(5303, "three.png", 3, false);
  }
  void TearDown() override
  {
    // After Attach the plugin has the editor, and deleting it here as well would free it twice.
    if (!attached)
      delete editor;
  }
  // Hands the editor to the plugin, which shows it every parameter value.
  void Attach()
  {
    // Controls meant to receive the parameter values must be added before this call. The log is
    // cleared afterwards, so a test sees only the calls it causes itself.
    plugin.AttachEditor(editor);
    attached = true;
    plugin.calls.clear();
  }
  // Repaints the whole editor and reads one pixel of the back buffer, so CreateBackBuffer must
  // have run first. The pixel shows whichever control was painted there last.
  uint32_t PaintedPixel(IControl* c, int x, int y)
  {
    const IBounds all(0, 0, 200, 200);
    editor->PaintRegion(&all);
    RasterSysBitmap* b = editor->BackBuffer();
    (void)c;
    return b->Pixels()[y * b->RowPixels() + x];
  }

  GraphicsTestPlugin plugin;
  MemoryImageEditor* editor = nullptr;
  bool attached = false;
  IImageStrip knobStrip, switchStrip, threeStrip;
  // The first four fields are used here as left button, right button, shift and control. The ctrl
  // state has no button set, so it tests the modifier key alone.
  IPointerState left{true, false, false, false, false};
  IPointerState right{false, true, false, false, false};
  IPointerState leftShift{true, false, true, false, false};
  IPointerState ctrl{false, false, false, true, false};
};

TEST_F(Controls, SixtyFrameStripShowsFirstMiddleAndLastFrame)
{
  IKnobMultiControl* knob = new IKnobMultiControl(&plugin, 10, 20, 0, knobStrip);
  EXPECT_EQ(knob->Bounds(), IBounds(10, 20, 60, 70));
  editor->AddControl(knob);
  editor->CreateBackBuffer();
  // With 60 frames the index is value * 59 rounded to the nearest whole number. For 0.5 that is
  // 29.5, which rounds up to frame 30 at row 30 * 50 = 1500. 0.0083 gives 0.49 and stays on frame
  // 0, while 0.0085 gives 0.50 and just reaches frame 1. Values outside 0..1 show the first or the
  // last frame.
  const struct
  {
    double value;
    int srcY;
    uint32_t frameColour;
  } cases[] = {{0.0, 0, 0},     {0.5, 1500, 30}, {1.0, 2950, 59}, {0.0083, 0, 0},
               {0.0085, 50, 1}, {-3.0, 0, 0},    {7.0, 2950, 59}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    int srcX = -1, srcY = -1;
    IBitmapControl::FrameOffset(knobStrip, c.value, &srcX, &srcY);
    EXPECT_EQ(srcX, 0);
    EXPECT_EQ(srcY, c.srcY);
    knob->SetValue(c.value);
    // Pixel (35,45) is the centre of the 50 by 50 knob placed at (10,20).
    EXPECT_EQ(PaintedPixel(knob, 35, 45), 0xFF000000u | c.frameColour);
  }
}

TEST_F(Controls, FrameOffsetsRoundWhileTheControlHeightTruncates)
{
  editor->resources[5304] = EncodeArgbPng(14, 27, std::vector<uint32_t>(14 * 27, 0xFF000000));
  const IImageStrip lamp = editor->LoadImageStrip(5304, "lamp.png", 2, false);
  IBitmapControl control(&plugin, 161, 366, -1, lamp);
  // Two frames in 27 rows make 13.5 rows each. The control's height drops the half, so the bottom
  // edge is 366 + 13 = 379, while the offset of the second frame is rounded up to 14. The two
  // roundings differ on purpose in this check, and sharing one rule would move either the frame or
  // the bounds.
  EXPECT_EQ(control.Bounds(), IBounds(161, 366, 175, 379));
  int srcX = 0, srcY = 0;
  IBitmapControl::FrameOffset(lamp, 1.0, &srcX, &srcY);
  EXPECT_EQ(srcY, 14);
  // Works on a copy of the strip with changed numbers; FrameOffset only calculates, so no matching
  // image is needed. Frames side by side move srcX and leave srcY at 0.
  IImageStrip sideways = lamp;
  sideways.width = 30;
  sideways.frames = 4;
  sideways.horizontal = true;
  IBitmapControl::FrameOffset(sideways, 1.0, &srcX, &srcY);
  EXPECT_EQ(srcX, 23);  // 30 * 3 / 4 + 0.5
  EXPECT_EQ(srcY, 0);
}

TEST_F(Controls, SwitchStepsWrapAndEveryStepReachesThePlugin)
{
  ISwitchControl* two = new ISwitchControl(&plugin, 0, 0, 1, switchStrip);
  ISwitchControl* three = new ISwitchControl(&plugin, 0, 100, 2, threeStrip);
  editor->AddControl(two);
  editor->AddControl(three);
  std::vector<double> seen;
  // The handler is called directly and not through the editor's routing, so the log holds only
  // "automate" entries without a begin and end around them.
  for (int i = 0; i < 3; ++i) {
    two->PointerDown(0, 0, &right);  // any button steps
    seen.push_back(two->Value());
  }
  EXPECT_EQ(seen, (std::vector<double>{1.0, 0.0, 1.0}));
  seen.clear();
  for (int i = 0; i < 4; ++i) {
    three->PointerDown(0, 0, &left);
    seen.push_back(three->Value());
  }
  // Three frames give steps of 1 / (3 - 1) = 0.5, and a step from the top value wraps to 0.
  EXPECT_EQ(seen, (std::vector<double>{0.5, 1.0, 0.0, 0.5}));
  // A double click steps like a press. The step of a two-frame switch is 1, so going on from 0.3
  // passes the top and wraps to 0.
  two->SetValue(0.3);  // set from outside between steps: continued from
  two->DoubleClick(0, 0, &left);
  EXPECT_EQ(two->Value(), 0.0);
  // 3 presses, 4 presses and 1 double click make 8. The SetValue call above adds nothing, since it
  // does not report to the plugin.
  EXPECT_EQ(plugin.calls.size(), 8u);
  EXPECT_EQ(plugin.calls[0], "automate 1 1");
  EXPECT_EQ(plugin.calls[7], "automate 1 0");
}

TEST_F(Controls, ContactIsOneWhileHeldAndZeroAfterRelease)
{
  IContactControl* pad = new IContactControl(&plugin, 0, 0, 1, switchStrip);
  editor->AddControl(pad);
  // Goes through the editor's routing, which is what puts "begin" and "end" around the press. The
  // release must push 0 before the gesture ends, so that both values belong to it.
  editor->RoutePointerDown(5, 5, &left);
  EXPECT_EQ(pad->Value(), 1.0);
  editor->RoutePointerUp(5, 5, &left);
  EXPECT_EQ(pad->Value(), 0.0);
  // The value pushed on the press lies inside the press's gesture.
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"begin 1", "automate 1 1", "automate 1 0", "end 1"}));
}

TEST_F(Controls, KnobDragFollowsGearingFineModeAndClamps)
{
  IKnobMultiControl* knob = new IKnobMultiControl(&plugin, 0, 0, 0, knobStrip, KnobVertical, 4.0);
  editor->AddControl(knob);
  knob->SetValue(0.5);
  // The change is the distance divided by the control's size and by the gearing: 50 / 50 / 4 =
  // 0.25. Up is negative y and raises the value.
  knob->PointerDrag(0, 0, 0, -50, &left);  // up by one control height
  EXPECT_NEAR(knob->Value(), 0.75, 1e-12);
  // Shift makes the same distance count a tenth, 0.025. The control key in the next drag has the
  // same effect.
  knob->PointerDrag(0, 0, 0, -50, &leftShift);
  EXPECT_NEAR(knob->Value(), 0.775, 1e-12);
  knob->PointerDrag(0, 0, 0, 50, &ctrl);
  EXPECT_NEAR(knob->Value(), 0.75, 1e-12);
  // This drag would add 5, but the value stops at 1 and the excess is not remembered. The next 10
  // pixels down therefore take off 10 / 50 / 4 = 0.05 at once.
  knob->PointerDrag(0, 0, 0, -1000, &left);
  EXPECT_EQ(knob->Value(), 1.0);
  knob->PointerDrag(0, 0, 0, 10, &left);  // reversing after overshoot acts at once
  EXPECT_NEAR(knob->Value(), 0.95, 1e-12);
  knob->SetValue(0.0);
  plugin.calls.clear();
  knob->PointerDrag(0, 0, 0, 30, &left);  // down at 0: stays 0, still pushed
  EXPECT_EQ(knob->Value(), 0.0);
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"automate 0 0"}));

  // The horizontal knob uses only the x distance: 25 / 50 / 2 = 0.25, starting from 0.
  IKnobMultiControl* sideways = new IKnobMultiControl(&plugin, 0, 0, 0, knobStrip, KnobHorizontal, 2.0);
  editor->AddControl(sideways);
  sideways->PointerDrag(0, 0, 25, -99, &left);  // right raises, vertical motion ignored
  EXPECT_NEAR(sideways->Value(), 0.25, 1e-12);
}

TEST_F(Controls, WheelNotchesAndDoubleClickToDefault)
{
  IKnobMultiControl* knob = new IKnobMultiControl(&plugin, 0, 0, 0, knobStrip);
  ITextControl* readout = new ITextControl(&plugin, IBounds(0, 100, 50, 120), ITextStyle(), "0");
  knob->SetValueReadout(readout);
  editor->AddControl(knob);
  editor->AddControl(readout);
  // The controls are added first, so the knob receives the parameter's 0.5 here and keeps it as
  // the value a double click returns to.
  Attach();  // parameter 0 is 0.5: the knob's default
  EXPECT_EQ(knob->DefaultValue(), 0.5);
  // One notch is 0.01, so three add 0.03. With the control key a notch is 0.001, and two of them
  // downwards take off 0.002.
  knob->WheelTurn(0, 0, &left, 3);
  EXPECT_NEAR(knob->Value(), 0.53, 1e-12);
  knob->WheelTurn(0, 0, &ctrl, -2);
  EXPECT_NEAR(knob->Value(), 0.528, 1e-12);
  knob->SetValue(1.0);
  plugin.calls.clear();
  knob->WheelTurn(0, 0, &left, 1);  // at the top: stays 1, still pushed and shown, as a gesture of its own
  EXPECT_EQ(knob->Value(), 1.0);
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"begin 0", "automate 0 1", "end 0"}));
  EXPECT_EQ(ReadoutText(*readout), "1.0000 ms");
  knob->DoubleClick(0, 0, &left);
  EXPECT_EQ(knob->Value(), 0.5);
  EXPECT_EQ(ReadoutText(*readout), "0.5000 ms");

  // With index -1 and no plugin value the knob has no default to return to, so a double click
  // leaves 0.7 in place.
  IKnobMultiControl orphan(&plugin, 0, 0, -1, knobStrip);  // never received a plugin value
  orphan.SetValue(0.7);
  orphan.DoubleClick(0, 0, &left);
  EXPECT_EQ(orphan.Value(), 0.7);
}

TEST_F(Controls, ReadoutShowsDisplayTextSpaceAndLabel)
{
  ITextControl* readout = new ITextControl(&plugin, IBounds(0, 100, 50, 120), ITextStyle(), "0");
  IKnobMultiControl* tune = new IKnobMultiControl(&plugin, 0, 0, 2, knobStrip);
  ISwitchControl* toggle = new ISwitchControl(&plugin, 60, 0, 1, switchStrip);
  // Both controls write to the same readout, so it shows whichever one the user changed last.
  tune->SetValueReadout(readout);
  toggle->SetValueReadout(readout);
  editor->AddControl(tune);
  editor->AddControl(toggle);
  editor->AddControl(readout);
  Attach();
  EXPECT_EQ(ReadoutText(*readout), "0");  // plugin-side values leave it alone
  tune->SetValue(0.375);                  // -3 on -12..12
  // MarkDirty(true) stands for an edit by the user. The text is the display text, a space and the
  // label. The label is empty here, which leaves the space at the end: 0.375 * 24 - 12 = -3 gives
  // "-3 ".
  tune->MarkDirty(true);
  EXPECT_EQ(ReadoutText(*readout), "-3 ");
  toggle->PointerDown(0, 0, &left);
  EXPECT_EQ(ReadoutText(*readout), "on ");
  // A change that comes from the plugin moves the control but must not replace the text of the
  // user's last edit.
  editor->ApplyParameterFromPlug(2, 12.0, false);
  EXPECT_EQ(ReadoutText(*readout), "on ");
}

TEST_F(Controls, SetTextWithTheSameTextMarksNothing)
{
  ITextControl readout(&plugin, IBounds(0, 0, 10, 10), ITextStyle(), "0");
  // Clears the dirty mark first, so the checks below depend on SetText alone.
  readout.MarkPainted();
  readout.SetText("0");
  EXPECT_FALSE(readout.IsDirty());
  readout.SetText("0.5 ");
  EXPECT_TRUE(readout.IsDirty());
  EXPECT_EQ(ReadoutText(readout), "0.5 ");
  // 300 characters do not fit, so the text is cut to kCapacity - 1 and the last place is kept for
  // the terminating zero.
  readout.SetText(std::string(300, 'x').c_str());  // cut, never overrun
  EXPECT_EQ(ReadoutText(readout), std::string(ITextHandover::kCapacity - 1, 'x'));
}

TEST_F(Controls, PlugValueAdoptsTheFirstAsDefaultAndClampsLater)
{
  IKnobMultiControl knob(&plugin, 0, 0, 0, knobStrip);
  knob.MarkPainted();
  // The first plugin value is taken over silently as value and default, without asking for a
  // repaint. Later values mark the control for repainting and leave the default alone, even when
  // they are limited to 1.
  knob.ApplyPlugValue(0.25);
  EXPECT_EQ(knob.DefaultValue(), 0.25);
  EXPECT_FALSE(knob.IsDirty());
  EXPECT_FALSE(knob.RepaintAgain());
  knob.ApplyPlugValue(1.5);
  EXPECT_EQ(knob.Value(), 1.0);
  EXPECT_TRUE(knob.IsDirty());
  EXPECT_TRUE(knob.RepaintAgain());
  EXPECT_EQ(knob.DefaultValue(), 0.25);
  EXPECT_TRUE(plugin.calls.empty());  // plugin-side values are never sent back
}

TEST_F(Controls, ApplyParameterFromPlugClampsPlainValuesAndReachesEveryBoundControl)
{
  IKnobMultiControl* a = new IKnobMultiControl(&plugin, 0, 0, 2, knobStrip);
  IKnobMultiControl* b = new IKnobMultiControl(&plugin, 0, 60, 2, knobStrip);
  IKnobMultiControl* other = new IKnobMultiControl(&plugin, 0, 120, 0, knobStrip);
  editor->AddControl(a);
  editor->AddControl(b);
  editor->AddControl(other);
  // The value is in the parameter's own units, -12..12, because the last argument is false. 40 is
  // limited to 12 and becomes 1.0, and -6 becomes (-6 + 12) / 24 = 0.25. Both controls bound to
  // parameter 2 follow, while the one on parameter 0 stays at 0.
  editor->ApplyParameterFromPlug(2, 40.0, false);  // beyond +12
  EXPECT_EQ(a->Value(), 1.0);
  EXPECT_EQ(b->Value(), 1.0);
  editor->ApplyParameterFromPlug(2, -6.0, false);
  EXPECT_EQ(a->Value(), 0.25);
  EXPECT_EQ(other->Value(), 0.0);
  editor->ApplyParameterFromPlug(99, 0.5, false);  // no such parameter: nothing
  // Here 2 is the position of the control in the editor and not a parameter index, so the third
  // control added changes although it is bound to parameter 0. Positions that do not exist are
  // ignored.
  editor->ApplyControlValue(2, 0.75);
  EXPECT_EQ(other->Value(), 0.75);
  editor->ApplyControlValue(17, 0.5);
  editor->ApplyControlValue(-1, 0.5);
}

TEST_F(Controls, DimmingOverridesTheWeight)
{
  IBitmapControl control(&plugin, 0, 0, -1, switchStrip, IImageBlend(BlendAdditive, 0.6f));
  control.SetDimmed(true);
  // The dimmed weight 0.25 replaces the 0.6 given to the constructor, and ending the dimming sets
  // 1.0 instead of bringing 0.6 back. The blend mode is kept throughout.
  EXPECT_EQ(control.Blend().weight, 0.25f);
  EXPECT_EQ(control.Blend().mode, BlendAdditive);
  control.SetDimmed(false);
  EXPECT_EQ(control.Blend().weight, 1.0f);
}

// An editor whose menus and entry boxes are scripted.
class PromptingEditor : public MemoryImageEditor
{
public:
  using MemoryImageEditor::MemoryImageEditor;
  IChoiceMenu* ShowChoiceMenu(IChoiceMenu* menu, IBounds* anchor) override
  {
    // Entries and anchor are recorded before the choice is looked at, so a dismissed menu can be
    // checked too. The list grows with each menu shown and is not cleared in between.
    for (const IChoiceEntry& e : menu->entries)
      shown.push_back(e.text + "/" + std::to_string(e.flags));
    shownAnchor = *anchor;
    if (choose < 0)
      return nullptr;
    // The choice is handed back inside the caller's own menu object; null stands for a dismissed
    // menu.
    menu->chosenIndex = choose;
    return menu;
  }
  // Records the text and rectangle instead of opening a box, so no typed value ever comes back.
  void OpenTextEntry(IControl*, ITextStyle*, IBounds* rect, const char* text, IParameter*) override
  {
    entryText = text;
    entryRect = *rect;
  }
  int choose = -1;
  std::vector<std::string> shown;
  IBounds shownAnchor;
  std::string entryText;
  IBounds entryRect;
};

TEST_F(Controls, RightClickWithThePromptDisabledOnlyFramesTheEdit)
{
  IKnobMultiControl* knob = new IKnobMultiControl(&plugin, 0, 0, 0, knobStrip);
  editor->AddControl(knob);
  knob->SetValue(0.4);
  // A new control has its prompt disabled, so a right click changes nothing. The editor still
  // opens and closes a gesture around it, and the two calls stay paired.
  editor->RoutePointerDown(5, 5, &right);
  editor->RoutePointerUp(5, 5, &right);
  EXPECT_EQ(knob->Value(), 0.4);
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"begin 0", "end 0"}));
}

TEST(Prompt, OffOnParameterGetsAChoiceMenuWithTheCurrentTextChecked)
{
  GraphicsTestPlugin plugin;
  PromptingEditor* editor = new PromptingEditor(&plugin, 100, 100);
  // Set before the editor is attached, so that the switch receives "on" as its first value.
  plugin.Parameter(1)->SetValue(1.0);  // "on"
  ISwitchControl* wave = new ISwitchControl(&plugin, 10, 10, 1, IImageStrip());
  wave->SetPromptDisabled(false);
  editor->AddControl(wave);
  plugin.AttachEditor(editor);
  EXPECT_EQ(wave->Value(), 1.0);
  plugin.calls.clear();
  editor->choose = -1;
  IPointerState right{false, true, false, false, false};
  // The qualified call runs the base class handler. The switch's own PointerDown would step the
  // value on any button and show no menu.
  wave->IControl::PointerDown(10, 10, &right);
  EXPECT_EQ(editor->shown, (std::vector<std::string>{"off/0", "on/4"}));
  EXPECT_EQ(editor->shownAnchor, wave->Bounds());  // display texts: the whole bounds
  EXPECT_EQ(wave->Value(), 1.0);                   // dismissed: nothing changes
  EXPECT_TRUE(plugin.calls.empty());
  // The first of two entries stands for value 0. The change is sent as a complete gesture, whereas
  // the dismissed menu above sent nothing at all.
  editor->choose = 0;
  wave->IControl::PointerDown(10, 10, &right);
  EXPECT_EQ(wave->Value(), 0.0);
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"begin 1", "automate 1 0", "end 1"}));
  EXPECT_TRUE(wave->RepaintAgain());
}

TEST(Prompt, ContinuousParameterOpensATextEntryAroundTheCentre)
{
  GraphicsTestPlugin plugin;
  PromptingEditor* editor = new PromptingEditor(&plugin, 100, 100);
  IKnobControl* level = new IKnobMultiControl(&plugin, 0, 0, 0, IImageStrip());
  editor->AddControl(level);
  plugin.AttachEditor(editor);
  level->SetPromptDisabled(false);
  IControl* knob = editor->Control(0);
  knob->ShowParameterPrompt();
  EXPECT_EQ(editor->entryText, "0.5000");
  // The empty strip gives the knob bounds of no size at (0,0). The entry box is 30 by 16 around
  // that centre, which explains the negative corner.
  EXPECT_EQ(editor->entryRect, IBounds(-15, -8, 15, 8));
  // Each call leaves out one of the three pointers. Nothing is compared afterwards: the test
  // passes if the calls return normally.
  editor->PromptForParameter(nullptr, plugin.Parameter(0), &editor->entryRect);  // ignored
  editor->PromptForParameter(knob, nullptr, &editor->entryRect);
  editor->PromptForParameter(knob, plugin.Parameter(0), nullptr);
}

TEST(Editor, BackdropGoesToIndexZeroAndResizingDropsTheControls)
{
  GraphicsTestPlugin plugin;
  MemoryImageEditor editor(&plugin, 30, 20);
  editor.resources[5305] = EncodeArgbPng(30, 20, std::vector<uint32_t>(600, 0x00FFFFFF));
  IKnobMultiControl* knob = new IKnobMultiControl(&plugin, 0, 0, 0, IImageStrip());
  EXPECT_EQ(editor.AddControl(knob), 0);
  // The backdrop is inserted below the controls already present, so the knob moves from index 0 to
  // 1. An index kept from before this call would then name a different control.
  editor.SetBackdrop(5305, "background.png");
  EXPECT_EQ(editor.ControlCount(), 2);
  EXPECT_EQ(editor.Control(1), knob);
  IControl* background = editor.Control(0);
  EXPECT_EQ(background->Bounds(), IBounds(0, 0, 30, 20));
  EXPECT_EQ(background->ParamIndex(), -1);
  EXPECT_EQ(background->Blend().mode, BlendReplace);
  editor.CreateBackBuffer();
  const IBounds all(0, 0, 30, 20);
  editor.PaintRegion(&all);
  // Replace copies alpha too: a transparent background makes the buffer transparent.
  EXPECT_EQ(editor.BackBuffer()->Pixels()[0], 0x00FFFFFFu);

  IPointerState left{true, false, false, false, false};
  // The press comes before the resize so that the check on CapturedControl also covers a capture
  // that was active at that moment.
  editor.RoutePointerDown(5, 5, &left);
  // Resizing empties the control list, so the knob and background pointers must not be used after
  // this line. The back buffer takes the new size and the plugin is told last.
  editor.SetEditorSize(40, 50);
  EXPECT_EQ(editor.ControlCount(), 0);
  EXPECT_EQ(editor.CapturedControl(), -1);
  EXPECT_EQ(editor.BackBuffer()->Width(), 40);
  EXPECT_EQ(editor.BackBuffer()->Height(), 50);
  EXPECT_EQ(plugin.calls.back(), "resized 40 50");
}

}  // namespace
