/*
 * Starts a hit in the voice and shows it on the lamp control, whose value is inverted: 0.0 is lit,
 * 1.0 is out.
 */
#include "instrument/HitStart.h"

#include "graphics/IGraphics.h"
#include "instrument/DrumVoice.h"

void StartHit(DrumVoice& voice, int note, double velocity, int& samplesSinceHit, int& hitLampOff, IGraphics* editor,
              int hitLampIndex)
{
  // Set before Trigger, which derives pitch and amplitude from them.
  voice.note = note;
  voice.velocity = velocity;
  voice.Trigger();
  hitLampOff = 0;
  ShowHitLamp(editor, hitLampIndex, true);
  samplesSinceHit = 0;
}

void ShowHitLamp(IGraphics* editor, int hitLampIndex, bool lit)
{
  if (editor && hitLampIndex >= 0 && hitLampIndex < editor->ControlCount())
    editor->ApplyControlValue(hitLampIndex, lit ? 0.0 : 1.0);
}
