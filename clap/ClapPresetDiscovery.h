#pragma once
#include "clap/ClapAbi.h"

// The preset-discovery factory: one provider that lists the factory kicks
// compiled into the plugin, and reads our preset files for hosts that index
// them. Any thread; the provider itself is used by one thread at a time.
const clap_preset_discovery_factory& PresetDiscoveryFactory();
