// Built into the test plugin library only: lets the loading test see the
// module handle the library entry stored.
#include <windows.h>

#include "core/ModuleHandle.h"

extern "C" __declspec(dllexport) void* TestModuleProbe()
{
  return PluginModuleHandle();
}
