#pragma once
#include "graphics/IControl.h"

enum IKnobDirection
{
  KnobVertical = 0,
  KnobHorizontal = 1
};

// Turns pointer drags into value changes: gearing control heights (or widths)
// of drag cover the whole range, ten times that with shift or ctrl.
class IKnobControl : public IControl
{
public:
  // Plugin constructor.
  IKnobControl(IAudioPlugin* plugin, const IBounds& bounds, int paramIndex, int direction, double gearing);
  // GUI thread. Moving up raises a vertical knob.
  void PointerDrag(int x, int y, int dx, int dy, const IPointerState* state) override;

  int Direction() const { return direction; }
  double Gearing() const { return gearing; }

protected:
  int direction;
  double gearing;
};
