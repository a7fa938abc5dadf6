#pragma once
#include "graphics/IContactControl.h"

class DrumVoice;

// The TRIGGER pad: a press starts a hit at the reference note and lights the
// hit lamp. The pad's own picture never changes.
class IContactControlTrigger : public IContactControl
{
public:
  // Plugin constructor. The references point into the plugin and live as long as it.
  IContactControlTrigger(IAudioPlugin* plugin, int x, int y, const IImageStrip& strip, int hitLampIndex,
                         DrumVoice* drumVoice, int* sinceHitCounter, int* lampOffFlag);

  // GUI thread. Any button; takes plugLock because the audio thread renders the voice.
  void PointerDown(int x, int y, const IPointerState* state) override;

private:
  int hitLampIndex;
  DrumVoice* drumVoice;
  int* sinceHitCounter;
  int* lampOffFlag;
};
