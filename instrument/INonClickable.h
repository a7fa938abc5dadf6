#pragma once
#include "graphics/IBitmapControl.h"

// A picture that swallows the pointer: it keeps its hit test, so presses,
// double clicks and wheel turns inside it reach no control underneath.
class INonClickable : public IBitmapControl
{
public:
  using IBitmapControl::IBitmapControl;

  // GUI thread. Each does nothing.
  void PointerDown(int, int, const IPointerState*) override {}
  void DoubleClick(int, int, const IPointerState*) override {}
  void WheelTurn(int, int, const IPointerState*, int) override {}
};
