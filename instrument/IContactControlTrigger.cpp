#include "instrument/IContactControlTrigger.h"

#include <mutex>

#include "core/IAudioPlugin.h"
#include "graphics/IGraphics.h"
#include "instrument/DrumVoice.h"
#include "instrument/HitStart.h"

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
  // The velocity stays as the last MIDI note left it.
  StartHit(*drumVoice, kPadNote, drumVoice->velocity, *sinceHitCounter, *lampOffFlag, IGraphics::AttachedTo(plug),
           hitLampIndex);
}
