#include "instrument/IContactControlTrigger.h"

#include <mutex>

#include "core/IAudioPlugin.h"
#include "graphics/IGraphics.h"
#include "instrument/DrumVoice.h"

namespace
{
// The reference note of the pitch formula: a pad hit sounds at the tuned
// pitch whether or not MIDI Tune is on.
constexpr int kPadNote = 33;
}  // namespace

IContactControlTrigger::IContactControlTrigger(IAudioPlugin* plugin, int x, int y, const IImageStrip& strip,
                                               int hitLampIndex, DrumVoice* drumVoice, int* sinceHitCounter,
                                               int* lampOffFlag)
  : IContactControl(plugin, x, y, -1, strip),
    hitLampIndex(hitLampIndex),
    drumVoice(drumVoice),
    sinceHitCounter(sinceHitCounter),
    lampOffFlag(lampOffFlag)
{
}

void IContactControlTrigger::PointerDown(int, int, const IPointerState*)
{
  IAudioPlugin* plug = Plugin();
  if (!plug)
    return;
  std::lock_guard<IReentrantLock> hold(plug->plugLock);
  drumVoice->note = kPadNote;
  drumVoice->Trigger();
  *lampOffFlag = 0;
  IGraphics* editor = IGraphics::AttachedTo(plug);
  if (editor && hitLampIndex >= 0 && hitLampIndex < editor->ControlCount())
    editor->ApplyControlValue(hitLampIndex, 0.0);
  *sinceHitCounter = 0;
}
