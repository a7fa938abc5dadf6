#pragma once
#include "graphics/IImageStrip.h"
#include "graphics/IKnobControl.h"

// A knob painted from an image strip, one frame per position.
class IKnobMultiControl : public IKnobControl
{
public:
  // Plugin constructor. Spans the strip's width and one frame's height from (x, y).
  IKnobMultiControl(IAudioPlugin* plugin, int x, int y, int paramIndex, const IImageStrip& strip,
                    int direction = KnobVertical, double gearing = 4.0);
  // GUI thread.
  bool Paint(IGraphics* graphics) override;

  const IImageStrip& Strip() const { return strip; }

protected:
  IImageStrip strip;
};
