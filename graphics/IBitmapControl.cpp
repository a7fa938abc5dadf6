/*
 * Draws a control as one frame of an image strip: the value picks the frame, its offset is worked
 * out, and the blit copies from there into the control's bounds.
 */
#include "graphics/IBitmapControl.h"

#include "graphics/IGraphics.h"

IBounds IBitmapControl::FrameBounds(const IImageStrip& strip, int x, int y)
{
  // Avoids dividing by zero for a strip without a frame count.
  const int frames = strip.frames > 0 ? strip.frames : 1;
  return IBounds(x, y, x + strip.width, y + strip.height / frames);
}

IBitmapControl::IBitmapControl(IAudioPlugin* owner, int x, int y, int param, const IImageStrip& imageStrip,
                               const IImageBlend& imageBlend)
    : IControl(owner, FrameBounds(imageStrip, x, y), param, imageBlend), strip(imageStrip)
{}

void IBitmapControl::FrameOffset(const IImageStrip& strip, double value, int* srcX, int* srcY)
{
  *srcX = 0;
  *srcY = 0;
  const int n = strip.frames;
  if (n <= 1)
    return;
  // Rounds to the nearest frame: 5 frames at value 0.5 give 2.5, then 3.5, so frame 3; a vertical
  // strip 500 high starts it at 200. NaN ends at the first frame.
  double frame = static_cast<double>(n - 1) * value + 0.5;
  // Forced into [1, N] before converting, so no value can overflow the cast.
  frame = frame >= 0.0 ? frame + 1.0 : 1.0;
  const int i = frame > n ? n : static_cast<int>(frame);
  if (i <= 1)
    return;
  if (strip.horizontal)
    *srcX = static_cast<int>(static_cast<double>(strip.width) * (i - 1) / n + 0.5);
  else
    *srcY = static_cast<int>(static_cast<double>(strip.height) * (i - 1) / n + 0.5);
}

bool IBitmapControl::Paint(IGraphics* graphics)
{
  int srcX = 0, srcY = 0;
  FrameOffset(strip, Value(), &srcX, &srcY);
  return graphics->BlitStripFrame(&strip, &bounds, srcX, srcY, &blend);
}
