/*
 * Gives the CLAP side the instrument's identity, built once on first use, and creates its
 * instances, returning null when memory for one runs out.
 */
#include <new>

#include "clap/ClapDescriptor.h"
#include "clap/ClapPluginFactory.h"
#include "instrument/Tamblor.h"

namespace {
const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_DRUM,
                                 CLAP_PLUGIN_FEATURE_SYNTHESIZER, CLAP_PLUGIN_FEATURE_STEREO, nullptr};
}

const ClapPluginIdentity& ClapIdentity()
{
  static const ClapDescriptor descriptor("com.velmoran.dromka", TamblorConfig(), kFeatures);
  // Must follow descriptor, whose record it takes.
  static const ClapPluginIdentity identity = {descriptor.Record(), TamblorConfig().uniqueId};
  return identity;
}

IAudioPluginClap* CreateClapPluginInstance(const clap_host* host)
{
  return new (std::nothrow) Tamblor(host);
}
