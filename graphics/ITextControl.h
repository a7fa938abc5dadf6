#pragma once
#include "graphics/IControl.h"
#include "graphics/ITextHandover.h"

// Shows a line of text. The text is handed over through ITextHandover, so a
// new text from the plugin side never frees storage a paint is reading.
class ITextControl : public IControl
{
public:
  // Plugin constructor.
  ITextControl(IAudioPlugin* plugin, const IBounds& bounds, const ITextStyle& style, const char* text);
  // GUI thread.
  bool Paint(IGraphics* graphics) override;
  // Any thread; writers are serialised by plugLock. An unchanged text marks
  // nothing; a new one is painted at the next tick (and the one after, in
  // case a paint was under way while it arrived).
  void SetText(const char* text);
  // Any thread: copies the current text.
  void Text(char (&out)[ITextHandover::kCapacity]) const { text.Load(out); }

private:
  ITextHandover text;
};
