/*
 * Paints a knob by letting IBitmapControl size the control to one frame and find the source offset
 * for the current value, then blitting through IGraphics.
 */
#include "graphics/IKnobMultiControl.h"

#include "graphics/IBitmapControl.h"
#include "graphics/IGraphics.h"

IKnobMultiControl::IKnobMultiControl(IAudioPlugin* owner, int x, int y, int param, const IImageStrip& imageStrip,
                                     int dir, double gear)
    : IKnobControl(owner, IBitmapControl::FrameBounds(imageStrip, x, y), param, dir, gear), strip(imageStrip)
{}

bool IKnobMultiControl::Paint(IGraphics* graphics)
{
  int srcX = 0, srcY = 0;
  IBitmapControl::FrameOffset(strip, Value(), &srcX, &srcY);
  return graphics->BlitStripFrame(&strip, &bounds, srcX, srcY, &blend);
}
