/*
 * Turns a press on the pad into a posted request, leaving the voice untouched on the GUI thread.
 */
#include "instrument/IContactControlTrigger.h"

#include "instrument/PadHitRequests.h"

IContactControlTrigger::IContactControlTrigger(IAudioPlugin* plugin, int x, int y, const IImageStrip& strip,
                                               PadHitRequests* hits)
    : IContactControl(plugin, x, y, -1, strip), hits(hits)
{}

void IContactControlTrigger::PointerDown(int, int, const IPointerState*)
{
  hits->Post();
}
