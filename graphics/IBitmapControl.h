#pragma once
#include "graphics/IControl.h"
#include "graphics/IImageStrip.h"

// Shows one frame of an image strip, chosen by the value: value 0 the first
// frame, 1 the last, rounding half up in between.
class IBitmapControl : public IControl
{
public:
  // Plugin constructor. Spans the strip's width and one frame's height from (x, y).
  IBitmapControl(IAudioPlugin* plugin, int x, int y, int paramIndex, const IImageStrip& strip,
                 const IImageBlend& blend = IImageBlend(BlendOver, 1.0f));
  // GUI thread.
  bool Paint(IGraphics* graphics) override;

  const IImageStrip& Strip() const { return strip; }

  // Source offset of the frame a value shows (shared with the knob).
  static void FrameOffset(const IImageStrip& strip, double value, int* srcX, int* srcY);
  // Bounds of a control spanning one frame of strip from (x, y).
  static IBounds FrameBounds(const IImageStrip& strip, int x, int y);

protected:
  IImageStrip strip;
};
