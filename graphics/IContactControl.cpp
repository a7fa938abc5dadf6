/*
 * A release stores 0 wherever the pointer is, then MarkDirty sends it to the plugin and requests a
 * repaint.
 */
#include "graphics/IContactControl.h"

IContactControl::IContactControl(IAudioPlugin* owner, int x, int y, int param, const IImageStrip& imageStrip,
                                 const IImageBlend& imageBlend)
    : ISwitchControl(owner, x, y, param, imageStrip, imageBlend)
{}

void IContactControl::PointerUp(int, int, const IPointerState*)
{
  SetValue(0.0);
  MarkDirty(true);
}
