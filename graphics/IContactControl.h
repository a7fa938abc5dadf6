#pragma once
#include "graphics/ISwitchControl.h"

// A momentary push: the switch's step while held, back to 0 on release.
class IContactControl : public ISwitchControl
{
public:
  // Plugin constructor.
  IContactControl(IAudioPlugin* plugin, int x, int y, int paramIndex, const IImageStrip& strip,
                  const IImageBlend& blend = IImageBlend(BlendOver, 1.0f));
  // GUI thread.
  void PointerUp(int x, int y, const IPointerState* state) override;
};
