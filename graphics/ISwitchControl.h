#pragma once
#include "graphics/IBitmapControl.h"

// A press steps through the strip's states and wraps around to 0.
class ISwitchControl : public IBitmapControl
{
public:
  // Plugin constructor.
  ISwitchControl(IAudioPlugin* plugin, int x, int y, int paramIndex, const IImageStrip& strip,
                 const IImageBlend& blend = IImageBlend(BlendOver, 1.0f));
  // GUI thread; any button steps.
  void PointerDown(int x, int y, const IPointerState* state) override;
  // GUI thread; one more step.
  void DoubleClick(int x, int y, const IPointerState* state) override;
};
