/*
 * Converts pointer movement into value steps scaled by the control's size.
 */
#include "graphics/IKnobControl.h"

IKnobControl::IKnobControl(IAudioPlugin* owner, const IBounds& b, int param, int dir, double gear)
    : IControl(owner, b, param), direction(dir), gearing(gear)
{}

void IKnobControl::PointerDrag(int, int, int dx, int dy, const IPointerState* state)
{
  double g = gearing;
  if (state && state->Fine())
    g *= 10.0;
  double step;
  // With gearing 4, dx 50 over a width of 100 steps 0.125; Fine makes it 0.0125.
  if (direction == KnobHorizontal)
    step = (static_cast<double>(dx) / static_cast<double>(bounds.right - bounds.left)) / g;
  else
    step = (static_cast<double>(dy) / static_cast<double>(bounds.top - bounds.bottom)) / g;
  SetValue(Value() + step);
  MarkDirty(true);
}
