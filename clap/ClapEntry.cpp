// The library's one export, clap_entry, and the plugin factory behind it.
// Linked into the plugin library itself (an object library, like the VST
// entry). No exception leaves any of these functions.

#include <mutex>

#include <cstring>

#include "clap/ClapAbi.h"
#include "clap/ClapPluginFactory.h"
#include "clap/ClapPresetDiscovery.h"
#include "clap/IAudioPluginClap.h"
#include "core/ModuleHandle.h"

#if defined(_WIN32)
#include <windows.h>
#define TAMBLOR_CLAP_EXPORT extern "C" __declspec(dllexport)
#else
#define TAMBLOR_CLAP_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {
// init and deinit may come more than once; only the first init and the last
// deinit count. The host never runs them concurrently with anything else,
// but the count is guarded anyway.
std::mutex entryLock;
int initCount = 0;

bool CLAP_ABI EntryInit(const char* /*pluginPath*/)
{
  std::lock_guard<std::mutex> hold(entryLock);
  ++initCount;
  return true;
}

void CLAP_ABI EntryDeinit()
{
  std::lock_guard<std::mutex> hold(entryLock);
  if (initCount > 0)
    --initCount;
}

uint32_t CLAP_ABI PluginCount(const clap_plugin_factory*)
{
  return 1;
}

const clap_plugin_descriptor* CLAP_ABI PluginDescriptor(const clap_plugin_factory*, uint32_t index)
{
  try {
    return index == 0 ? ClapIdentity().descriptor : nullptr;
  } catch (...) {
    return nullptr;
  }
}

const clap_plugin* CLAP_ABI CreatePlugin(const clap_plugin_factory*, const clap_host* host, const char* pluginId)
{
  try {
    if (!host || !pluginId || !clap_version_is_compatible(host->clap_version))
      return nullptr;
    if (std::strcmp(pluginId, ClapIdentity().descriptor->id) != 0)
      return nullptr;
    IAudioPluginClap* plug = CreateClapPluginInstance(host);
    if (!plug)
      return nullptr;
    plug->FillEmptyPresets(plug->PresetCount());
    return plug->PluginRecord();
  } catch (...) {
    return nullptr;
  }
}

const clap_plugin_factory kPluginFactory = {&PluginCount, &PluginDescriptor, &CreatePlugin};

const void* CLAP_ABI EntryFactory(const char* factoryId)
{
  if (!factoryId)
    return nullptr;
  if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
    return &kPluginFactory;
  if (std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
      std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0)
    return &PresetDiscoveryFactory();
  return nullptr;
}
}  // namespace

// A data object, not a function: hosts read the record itself.
TAMBLOR_CLAP_EXPORT const clap_plugin_entry clap_entry;
const clap_plugin_entry clap_entry = {CLAP_VERSION_INIT, &EntryInit, &EntryDeinit, &EntryFactory};

#if defined(_WIN32)
// Loader thread. Keeps the module handle for the editor window and resources.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
  StorePluginModuleHandle(instance);
  return TRUE;
}
#endif
