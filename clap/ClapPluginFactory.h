#pragma once
#include <cstdint>

#include "clap/ClapAbi.h"

class IAudioPluginClap;

// What the plugin (the instrument) tells the library entry about itself,
// before any instance exists. Any thread; valid until the library unloads.
struct ClapPluginIdentity
{
  const clap_plugin_descriptor* descriptor;
  // The VST build's unique id: its preset files and its universal plugin id.
  int32_t vstUniqueId;
};

// Defined by the plugin class, not by the adapter.
const ClapPluginIdentity& ClapIdentity();
// Defined by the plugin class. create_plugin's thread: one new instance, or
// null; calls nothing of the host.
IAudioPluginClap* CreateClapPluginInstance(const clap_host* host);
