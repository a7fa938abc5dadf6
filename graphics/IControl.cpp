/*
 * Keeps a control's value in step with the user on one side and the plugin on the other. User
 * changes store a value and call MarkDirty(true), which clamps it, requests a repaint and sends it
 * on through the editor. Values from the plugin arrive in ApplyPlugValue and are not sent back.
 * After a paint, MarkPainted uses dirty and repaintAgain to decide whether another one follows.
 */
#include "graphics/IControl.h"

#include <cstring>
#include <mutex>

#include "core/IAudioPlugin.h"
#include "core/IParameter.h"
#include "graphics/IGraphics.h"
#include "graphics/ITextControl.h"

IControl::IControl(IAudioPlugin* owner, const IBounds& b, int param, const IImageBlend& imageBlend)
    : plugin(owner), bounds(b), hitBounds(b), paramIndex(param), blend(imageBlend)
{}

IControl::~IControl() {}

void IControl::PointerDown(int, int, const IPointerState* state)
{
  if (state && state->right)
    ShowParameterPrompt();
}

void IControl::PointerUp(int, int, const IPointerState*) {}

void IControl::PointerDrag(int, int, int, int, const IPointerState*) {}

void IControl::DoubleClick(int, int, const IPointerState*)
{
  const double d = defaultValue.load();
  // Below 0 means that no default has been set, so there is nothing to return to.
  if (d < 0.0)
    return;
  value.store(d);
  MarkDirty(true);
}

void IControl::WheelTurn(int, int, const IPointerState* state, int notches)
{
  const bool fine = state && state->Fine();
  // This may leave the range: 0.995 plus one coarse notch is 1.005, which MarkDirty clamps to 1.0
  // under the default range.
  value.store(value.load() + notches * (fine ? 0.001 : 0.01));
  MarkDirty(true);
}

bool IControl::KeyPress(int, int, int)
{
  return false;
}

void IControl::PointerHover(int, int, const IPointerState*) {}

void IControl::PointerLeave() {}

// repaintAgain is raised before dirty, so a paint that marks the control
// painted in between can never swallow the change (see MarkPainted).
void IControl::ApplyPlugValue(double v)
{
  // The first value from the plugin becomes the default that a double click restores.
  if (defaultValue.load() < 0.0) {
    value.store(v);
    defaultValue.store(v);
  }
  if (value.load() != v) {
    value.store(v);
    repaintAgain.store(true);
    // False, or the plugin would be sent its own value back as a user edit.
    MarkDirty(false);
  }
}

void IControl::ApplyEntryText(const char*) {}

void IControl::SetHidden(bool h)
{
  hidden = h;
  repaintAgain.store(true);
  MarkDirty(false);
}

void IControl::SetDimmed(bool d)
{
  dimmed = d;
  blend.weight = d ? 0.25f : 1.0f;
  MarkDirty(false);
}

bool IControl::HitTest(int x, int y)
{
  return hitBounds.Contains(x, y);
}

void IControl::MarkDirty(bool pushToPlugin)
{
  const double v = value.load();
  // Clamped before the send below, so the plugin gets a value within minValue..maxValue.
  value.store(minValue > v ? minValue : (maxValue < v ? maxValue : v));
  dirty.store(true);
  if (!pushToPlugin || !plugin || paramIndex < 0)
    return;
  // Through the editor, which frames the value in an edit gesture for the host.
  IGraphics* editor = IGraphics::AttachedTo(plugin);
  if (editor) {
    editor->SendControlValue(paramIndex, value.load());
  } else {
    plugin->ParameterFromEditor(paramIndex, value.load());
  }
  // The readout's text comes from the parameter, not from this control's value, so it is made
  // after the send.
  if (valueReadout)
    ShowValueInReadout();
}

// A value stored by another thread after the exchange below raised
// repaintAgain first, so the second look keeps the control dirty.
void IControl::MarkPainted()
{
  // A raised repaintAgain buys one more paint: this call leaves dirty up and lowers repaintAgain,
  // the next one clears dirty.
  dirty.store(repaintAgain.exchange(false));
  if (repaintAgain.load())
    dirty.store(true);
}

bool IControl::NeedsPaint()
{
  return dirty.load();
}

void IControl::ApplyTypedValue(double v)
{
  // An unchanged value sends nothing, so the host sees no needless edit.
  if (value.load() == v)
    return;
  value.store(v);
  repaintAgain.store(true);
  MarkDirty(true);
}

void IControl::ShowParameterPrompt()
{
  if (paramIndex < 0 || promptDisabled || !plugin)
    return;
  IParameter* param = plugin->Parameter(paramIndex);
  IGraphics* editor = IGraphics::AttachedTo(plugin);
  if (!param || !editor)
    return;
  IBounds rect = bounds;
  if (param->DisplayTextCount() == 0) {
    // Without display texts the box is 30 by 16 around the centre: bounds (0, 0, 100, 40) give
    // (35, 12, 65, 28).
    const int cx = bounds.CentreX(), cy = bounds.CentreY();
    rect = IBounds(cx - 15, cy - 8, cx + 15, cy + 8);
  }
  editor->PromptForParameter(this, param, &rect);
  repaintAgain.store(true);
}

// Readout writers hold plugLock, so they take turns on the readout's text.
void IControl::ShowValueInReadout()
{
  IParameter* param = plugin->Parameter(paramIndex);
  if (!param)
    return;
  std::lock_guard<IReentrantLock> guard(plugin->plugLock);
  char display[kParameterTextSize] = {};
  param->FormatCurrentDisplay(display);
  display[kParameterTextSize - 1] = 0;
  char text[2 * kParameterTextSize + 2] = {};
  std::strncpy(text, display, 32);
  std::strcat(text, " ");
  const char* label = param->HostLabel();
  std::strncat(text, label ? label : "", 32);
  valueReadout->SetText(text);
}
