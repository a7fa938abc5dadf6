#pragma once
#include <string>

#include "vst/VstAbi.h"

namespace hostkit {

// A loaded plugin library and its entry point: VSTPluginMain, or main for
// libraries that export only that. One thread.
class PluginModule
{
public:
  PluginModule() = default;
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // False with a message for a missing file, an unloadable library or one without either entry.
  bool Load(const std::string& path, std::string* error);
  void Unload();
  VstPluginEntryProc Entry() const { return entry; }
  // "VSTPluginMain" or "main": which export was found.
  const char* EntryName() const { return entryName; }
  const std::string& Path() const { return modulePath; }

private:
  void* handle = nullptr;
  VstPluginEntryProc entry = nullptr;
  const char* entryName = "";
  std::string modulePath;
};

}  // namespace hostkit
