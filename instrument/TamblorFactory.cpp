/*
 * Creates the instrument for VST, returning null when its allocation fails.
 */
#include <new>

#include "instrument/Tamblor.h"
#include "vst/PluginFactory.h"

IAudioPluginVST* CreatePluginInstance(audioMasterCallback host)
{
  return new (std::nothrow) Tamblor(host);
}
