#pragma once
#include "graphics/IContactControl.h"

class PadHitRequests;

// The TRIGGER pad: a press asks the audio thread for a hit, which starts at
// the beginning of the next block. The pad's own picture never changes.
class IContactControlTrigger : public IContactControl
{
public:
  // Plugin constructor. The requests live in the plugin, as long as it.
  IContactControlTrigger(IAudioPlugin* plugin, int x, int y, const IImageStrip& strip, PadHitRequests* hits);

  // GUI thread. Any button; takes no lock.
  void PointerDown(int x, int y, const IPointerState* state) override;

private:
  PadHitRequests* hits;
};
