// Exported entry points of the plugin library. Linked into the library
// itself (not through a static archive, whose unreferenced objects a linker
// may drop). No exception leaves any of them.

#include <mutex>

#include "core/IReentrantLock.h"
#include "vst/IAudioPluginVST.h"
#include "core/ModuleHandle.h"
#include "vst/PluginFactory.h"

#if defined(_WIN32)
#include <windows.h>
#define TAMBLOR_EXPORT extern "C" __declspec(dllexport)
// Exported only as "main", through the module definition.
#define TAMBLOR_EXPORT_AS_MAIN extern "C"
#else
#define TAMBLOR_EXPORT extern "C" __attribute__((visibility("default")))
// The linker aliases "main" to it.
#define TAMBLOR_EXPORT_AS_MAIN TAMBLOR_EXPORT
#endif

namespace {
// Serialises instance creation across every thread of the host. Created on
// first use (thread-safe one-time initialisation), destroyed at unload.
IReentrantLock& CreationLock()
{
  static IReentrantLock lock;
  return lock;
}

AEffect* CreateEffect(audioMasterCallback host)
{
  std::lock_guard<IReentrantLock> hold(CreationLock());
  IAudioPluginVST* plug = CreatePluginInstance(host);
  if (!plug)
    return nullptr;
  plug->FillEmptyPresets(plug->PresetCount());
  AEffect* effect = plug->EffectRecord();
  if (effect->numPrograms < 1)
    effect->numPrograms = 1;
  return effect;
}
}  // namespace

// Any host thread. One new instance per call; null when none could be made.
TAMBLOR_EXPORT AEffect* VST_CALLCONV VSTPluginMain(audioMasterCallback host)
{
  try {
    return CreateEffect(host);
  } catch (...) {
    return nullptr;
  }
}

// Older hosts look for "main"; the module definition exports this function
// under that name too (a C++ program may not define ::main with this type).
TAMBLOR_EXPORT_AS_MAIN AEffect* VST_CALLCONV VSTPluginMainLegacy(audioMasterCallback host)
{
  return VSTPluginMain(host);
}

#if defined(_WIN32)
// Loader thread. Keeps the module handle for the editor window and resources.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD /*reason*/, LPVOID /*reserved*/)
{
  StorePluginModuleHandle(instance);
  return TRUE;
}
#endif
