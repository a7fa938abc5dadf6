// Presets the host picked in its browser: the factory kicks compiled into the
// plugin (found by name) or a preset file on disk. Applied as a VST host
// applies a preset file, every value through the parameter's curve. Main thread.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "clap/ClapCalls.h"
#include "clap/ClapFactoryPresets.h"
#include "clap/IAudioPluginClap.h"

namespace {
using Guard = std::lock_guard<IReentrantLock>;

// Same limit as in ClapPresetDiscovery.cpp; keep them equal, or a file could be indexed and then
// fail to load.
constexpr long kLargestPresetFile = 64 * 1024;

bool FindFactoryPreset(const char* name, int32_t uniqueId, ClapProgramPreset* out)
{
  if (!name)
    return false;
  for (int i = 0; i < kClapFactoryPresetCount; ++i) {
    // FactoryPreset has to run first because it fills in the name being compared. After a false
    // return, out may still hold the last preset tried.
    if (FactoryPreset(i, uniqueId, out) && std::strcmp(out->name, name) == 0)
      return true;
  }
  return false;
}

bool ReadPresetFile(const char* path, int32_t uniqueId, ClapProgramPreset* out)
{
  if (!path)
    return false;
  std::FILE* file = std::fopen(path, "rb");
  if (!file)
    return false;
  std::vector<unsigned char> bytes(static_cast<size_t>(kLargestPresetFile));
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return ReadProgramPreset(bytes.data(), static_cast<int>(size), uniqueId, out);
}
}  // namespace

// All or nothing: both checks finish before the first parameter moves. With 10 parameters, 9
// values are refused, while 12 are accepted and the last two ignored.
bool IAudioPluginClap::ApplyPreset(const ClapProgramPreset& preset)
{
  if (preset.valueCount < ParameterCount())
    return false;
  for (int i = 0; i < ParameterCount(); ++i) {
    if (!std::isfinite(preset.values[i]))
      return false;
  }
  {
    // Process takes the same lock, so a block renders with the whole preset or none of it. The
    // scope closes before rescan, keeping the host call outside the lock.
    Guard hold(plugLock);
    for (int i = 0; i < ParameterCount(); ++i)
      MoveParameter(i, static_cast<double>(preset.values[i]), true, false);
    ModifyCurrentPreset(preset.name);
    RefreshParamControls();
  }
  if (hostParams && hostParams->rescan)
    hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES);
  return true;
}

// Factory presets are found by loadKey, files by location. An unknown kind finds nothing and is
// reported as a failure like the others.
bool IAudioPluginClap::LoadPreset(uint32_t kind, const char* location, const char* loadKey)
{
  ClapProgramPreset preset;
  bool found = false;
  if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
    found = FindFactoryPreset(loadKey, UniqueId(), &preset);
  else if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE)
    found = ReadPresetFile(location, UniqueId(), &preset);
  const bool loaded = found && ApplyPreset(preset);
  if (!hostPresetLoad)
    return loaded;
  // The host hears of one outcome, loaded or error, and the same result is returned.
  if (loaded && hostPresetLoad->loaded)
    hostPresetLoad->loaded(host, kind, location, loadKey);
  else if (!loaded && hostPresetLoad->on_error)
    hostPresetLoad->on_error(host, kind, location, loadKey, 0, "not a preset of this plugin");
  return loaded;
}

struct ClapPresetCalls
{
  static bool CLAP_ABI FromLocation(const clap_plugin* plugin, uint32_t kind, const char* location, const char* loadKey)
  {
    return ClapCalls::GuardedMain(plugin, false,
                                  [&](IAudioPluginClap& plug) { return plug.LoadPreset(kind, location, loadKey); });
  }
};

// Extension hands out this table under both the current and the compatibility id, so its signature
// has to suit both.
const clap_plugin_preset_load ClapCalls::kPresetLoad = {&ClapPresetCalls::FromLocation};
