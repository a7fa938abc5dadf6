#pragma once
#include <atomic>

#include "graphics/IBounds.h"
#include "graphics/IImageBlend.h"
#include "graphics/IPointerState.h"
#include "graphics/ITextStyle.h"

class IAudioPlugin;
class IGraphics;
class ITextControl;

// One element of the editor surface. A control bound to a parameter holds its
// normalised value (0..1) and sends it to the plugin when the user changes it.
// value, defaultValue, dirty and repaintAgain are atomics: the plugin side
// stores into them from other threads while the GUI thread paints.
class IControl
{
public:
  // Plugin constructor.
  IControl(IAudioPlugin* plugin, const IBounds& bounds, int paramIndex = -1,
           const IImageBlend& blend = IImageBlend(BlendOver, 1.0f));
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // ---- virtual operations, in slot order ----
  // Editor destructor.
  virtual ~IControl();
  // GUI thread: pointer and key handlers.
  virtual void PointerDown(int x, int y, const IPointerState* state);
  virtual void PointerUp(int x, int y, const IPointerState* state);
  virtual void PointerDrag(int x, int y, int dx, int dy, const IPointerState* state);
  virtual void DoubleClick(int x, int y, const IPointerState* state);
  virtual void WheelTurn(int x, int y, const IPointerState* state, int notches);
  virtual bool KeyPress(int x, int y, int key);
  virtual void PointerHover(int x, int y, const IPointerState* state);
  virtual void PointerLeave();
  // GUI thread: draws the control into the editor's back buffer.
  virtual bool Paint(IGraphics* graphics) = 0;
  // Any thread holding plugLock: a value from the plugin side.
  virtual void ApplyPlugValue(double v);
  // GUI thread: text committed in an entry box of a control without parameter.
  virtual void ApplyEntryText(const char* text);
  // GUI thread.
  virtual void SetHidden(bool h);
  virtual void SetDimmed(bool d);
  virtual bool HitTest(int x, int y);
  // Clamps the value and marks the control dirty; with pushToPlugin the value
  // goes to the plugin and the linked readout. GUI thread with true, any thread with false.
  virtual void MarkDirty(bool pushToPlugin);
  // GUI thread: after every paint.
  virtual void MarkPainted();
  // GUI thread.
  virtual bool NeedsPaint();

  // ---- non-virtual ----
  // GUI thread: a value typed or chosen by the user.
  void ApplyTypedValue(double v);
  // GUI thread: choice menu or text entry, when enabled for a bound control.
  void ShowParameterPrompt();

  // Any thread.
  double Value() const { return value.load(); }
  // GUI thread (subclasses and the core); does not mark anything.
  void SetValue(double v) { value.store(v); }
  double DefaultValue() const { return defaultValue.load(); }
  void SetDefaultValue(double v) { defaultValue.store(v); }
  bool IsDirty() const { return dirty.load(); }
  bool RepaintAgain() const { return repaintAgain.load(); }
  void RaiseRepaintAgain() { repaintAgain.store(true); }

  // Set-up and GUI thread accessors.
  const IBounds& Bounds() const { return bounds; }
  const IBounds& HitBounds() const { return hitBounds; }
  void SetHitBounds(const IBounds& b) { hitBounds = b; }
  int ParamIndex() const { return paramIndex; }
  IAudioPlugin* Plugin() const { return plugin; }
  bool IsHidden() const { return hidden; }
  bool IsDimmed() const { return dimmed; }
  const IImageBlend& Blend() const { return blend; }
  void SetBlend(const IImageBlend& b) { blend = b; }
  ITextStyle* TextStyle() { return &textStyle; }
  void SetTextStyle(const ITextStyle& style) { textStyle = style; }
  int EntryLimit() const { return entryLimit; }
  void SetEntryLimit(int limit) { entryLimit = limit; }
  double MinValue() const { return minValue; }
  double MaxValue() const { return maxValue; }
  void SetValueRange(double lo, double hi)
  {
    minValue = lo;
    maxValue = hi;
  }
  bool PromptDisabled() const { return promptDisabled; }
  void SetPromptDisabled(bool d) { promptDisabled = d; }
  bool DoubleClickAsPress() const { return doubleClickAsPress; }
  void SetDoubleClickAsPress(bool d) { doubleClickAsPress = d; }
  bool HoverWhileDimmed() const { return hoverWhileDimmed; }
  void SetHoverWhileDimmed(bool h) { hoverWhileDimmed = h; }
  ITextControl* ValueReadout() const { return valueReadout; }
  void SetValueReadout(ITextControl* readout) { valueReadout = readout; }

protected:
  // Parameter text and label for the linked readout.
  void ShowValueInReadout();

  int entryLimit = 19;
  ITextStyle textStyle;
  IAudioPlugin* plugin;
  IBounds bounds;
  IBounds hitBounds;
  int paramIndex;
  std::atomic<double> value{0.0};
  std::atomic<double> defaultValue{-1.0};
  double minValue = 0.0;
  double maxValue = 1.0;
  std::atomic<bool> dirty{true};
  bool hidden = false;
  bool dimmed = false;
  std::atomic<bool> repaintAgain{false};
  bool promptDisabled = true;
  bool doubleClickAsPress = false;
  bool hoverWhileDimmed = false;
  IImageBlend blend;
  ITextControl* valueReadout = nullptr;
};
