/*
 * Paints from a private copy, so one paint uses one whole text even while SetText replaces it.
 */
#include "graphics/ITextControl.h"

#include "graphics/IGraphics.h"

ITextControl::ITextControl(IAudioPlugin* owner, const IBounds& b, const ITextStyle& style, const char* initial)
    : IControl(owner, b), text(initial)
{
  textStyle = style;
}

bool ITextControl::Paint(IGraphics* graphics)
{
  char current[ITextHandover::kCapacity];
  text.Load(current);
  if (current[0] == 0)
    return true;
  return graphics->RenderText(&textStyle, current, &bounds);
}

void ITextControl::SetText(const char* s)
{
  if (text.Equals(s))
    return;
  // Stored before the repaint is requested, so that repaint finds the new text.
  text.Store(s);
  RaiseRepaintAgain();
  MarkDirty(false);
}
