#pragma once
#include "vst/VstAbi.h"

class IAudioPluginVST;

// Creates one plugin instance for a host. Defined by the plugin class (the
// instrument), not by the adapter; the exported entry point calls it under
// the library's creation lock. Answers null when no instance could be made.
IAudioPluginVST* CreatePluginInstance(audioMasterCallback host);
