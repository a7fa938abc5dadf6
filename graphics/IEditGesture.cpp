/*
 * Frames each value sent to the plugin with the host's begin and end calls, unless a press already
 * holds that parameter's gesture open.
 */
#include "graphics/IEditGesture.h"

#include "core/IAudioPlugin.h"

void IEditGesture::Begin(int paramIndex)
{
  End();
  if (plugin == nullptr || paramIndex < 0)
    return;
  plugin->HostBeginEdit(paramIndex);
  openParam = paramIndex;
}

void IEditGesture::End()
{
  if (openParam < 0)
    return;
  const int ending = openParam;
  // Cleared before the host call, so a nested End finds nothing to end.
  openParam = -1;
  plugin->HostEndEdit(ending);
}

void IEditGesture::Send(int paramIndex, double normalized)
{
  if (plugin == nullptr)
    return;
  const bool framed = paramIndex != openParam;
  if (framed)
    plugin->HostBeginEdit(paramIndex);
  plugin->ParameterFromEditor(paramIndex, normalized);
  if (framed)
    plugin->HostEndEdit(paramIndex);
}
