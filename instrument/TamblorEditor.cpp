// The instrument's editor: the background, six knobs, the TRIGGER pad with
// its hit lamp, three switches, LEARN and CLEAR, and the VALUE readout, in
// painting order (the pointer goes to the last control that contains it).

#include <vector>

#include "graphics/IGraphics.h"
#include "graphics/IKnobMultiControl.h"
#include "graphics/ISwitchControl.h"
#include "graphics/ITextControl.h"
#include "instrument/EditorFactory.h"
#include "instrument/EditorImages.h"
#include "instrument/IContactControlTrigger.h"
#include "instrument/INonClickable.h"
#include "instrument/Tamblor.h"

namespace {
constexpr int kEditorWidth = 336;
constexpr int kEditorHeight = 511;
constexpr int kEditorFrameRate = 25;
constexpr int kKnobFrames = 60;
// 200 pixels of drag cover a knob's range.
constexpr double kKnobGearing = 4.0;

struct KnobPlace
{
  int x, y, param;
};

// Left column TUNE, ACCENT, DECAY; right column FINE, LEVEL, TONE.
constexpr KnobPlace kKnobs[] = {
    {237, 176, Tamblor::kLevel}, {237, 266, Tamblor::kTone},  {49, 86, Tamblor::kTune},
    {49, 266, Tamblor::kDecay},  {49, 176, Tamblor::kAccent}, {237, 86, Tamblor::kFine},
};

struct SwitchPlace
{
  int x, y, param;
};

constexpr SwitchPlace kSwitches[] = {
    {146, 99, Tamblor::kMidiTune},
    {146, 188, Tamblor::kMidiAccent},
    {146, 278, Tamblor::kLongDecay},
};

// Every image's frames are stacked top to bottom.
IImageStrip LoadStrip(IGraphics* editor, EditorImage image, int frames)
{
  return editor->LoadImageStrip(image, EditorImageName(image), frames, false);
}

ITextStyle ReadoutStyle()
{
  ITextStyle style;
  style.SetFace("Verdana");
  style.color = IArgbColor(255, 238, 158, 0);  // opaque amber
  style.quality = QualityNonAntialiased;
  return style;
}
}  // namespace

void Tamblor::BuildEditor()
{
  IGraphics* editor = CreatePlatformEditor(this, kEditorWidth, kEditorHeight, kEditorFrameRate);
  if (!editor)
    return;
  editor->SetBackdrop(kBackgroundImage, EditorImageName(kBackgroundImage));

  std::vector<IControl*> linked;
  const IImageStrip knob = LoadStrip(editor, kKnobImage, kKnobFrames);
  for (const KnobPlace& place : kKnobs) {
    auto* control = new IKnobMultiControl(this, place.x, place.y, place.param, knob, KnobVertical, kKnobGearing);
    editor->AddControl(control);
    linked.push_back(control);
  }

  const IImageStrip pad = LoadStrip(editor, kPadImage, 2);
  editor->AddControl(new IContactControlTrigger(this, 146, 352, pad, &padHits));
  const IImageStrip lamp = LoadStrip(editor, kHitLampImage, 2);
  hitLampControl = editor->AddControl(new INonClickable(this, 161, 366, -1, lamp));

  const IImageStrip switchStrip = LoadStrip(editor, kSwitchImage, 2);
  for (const SwitchPlace& place : kSwitches) {
    auto* control = new ISwitchControl(this, place.x, place.y, place.param, switchStrip);
    editor->AddControl(control);
    linked.push_back(control);
  }
  const IImageStrip learn = LoadStrip(editor, kLearnImage, 2);
  learnControl = editor->AddControl(new ISwitchControl(this, 240, 377, kMidiLearn, learn));
  const IImageStrip clear = LoadStrip(editor, kClearImage, 2);
  clearControl = editor->AddControl(new ISwitchControl(this, 263, 377, kMidiClear, clear));

  valueReadout = new ITextControl(this, IBounds(48, 402, 100, 540), ReadoutStyle(), "0");
  for (IControl* control : linked)
    control->SetValueReadout(valueReadout);
  editor->AddControl(valueReadout);

  AttachEditor(editor);
  graphics = IGraphics::AttachedTo(this);
}
