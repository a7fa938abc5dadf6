/*
 * Opens a plugin library and looks up its entry. A failed Load ends with nothing open, so handle
 * and entry are either both set or both null.
 */
#include "tools/hostkit/PluginModule.h"

#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/SharedLibrary.h"

namespace hostkit {

PluginModule::~PluginModule()
{
  Unload();
}

bool PluginModule::Load(const std::string& path, std::string* error)
{
  Unload();
  // Kept even when loading fails, and Unload leaves it alone, so Path gives the last path tried.
  modulePath = path;
  if (!FileExists(path)) {
    if (error)
      *error = "plugin not found: " + path;
    return false;
  }
  std::string why;
  handle = OpenSharedLibrary(path, &why);
  if (!handle) {
    if (error)
      *error = "cannot load plugin " + path + ": " + why;
    return false;
  }
  static const char* const kEntryNames[] = {"VSTPluginMain", "main"};
  // Order matters: a library exporting both names is entered through VSTPluginMain.
  for (const char* name : kEntryNames) {
    if (void* symbol = FindLibrarySymbol(handle, name)) {
      entry = reinterpret_cast<VstPluginEntryProc>(symbol);
      entryName = name;
      return true;
    }
  }
  Unload();
  if (error)
    *error = "not a VST 2.4 plugin: " + path + " exports neither VSTPluginMain nor main";
  return false;
}

void PluginModule::Unload()
{
  if (handle)
    CloseSharedLibrary(handle);
  handle = nullptr;
  entry = nullptr;
  entryName = "";
}

}  // namespace hostkit
