#include "graphics/ISwitchControl.h"

ISwitchControl::ISwitchControl(IAudioPlugin* owner, int x, int y, int param, const IImageStrip& imageStrip,
                               const IImageBlend& imageBlend)
    : IBitmapControl(owner, x, y, param, imageStrip, imageBlend)
{}

void ISwitchControl::PointerDown(int, int, const IPointerState*)
{
  const int n = strip.frames;
  double v = Value() + (n > 1 ? 1.0 / (n - 1) : 1.0);
  if (v > 1.001)
    v = 0.0;
  SetValue(v);
  MarkDirty(true);
}

// Virtual on purpose: a subclass's press (the trigger pad's hit) happens again.
void ISwitchControl::DoubleClick(int x, int y, const IPointerState* state)
{
  PointerDown(x, y, state);
}
