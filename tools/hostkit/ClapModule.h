#pragma once
#include <string>

#include "clap/ClapAbi.h"

namespace hostkit {

// A loaded CLAP library: its exported entry, initialised once with the
// library's path (and deinitialised before unloading), and its plugin factory.
// Main thread.
class ClapModule
{
public:
  ClapModule() = default;
  ~ClapModule();
  ClapModule(const ClapModule&) = delete;
  ClapModule& operator=(const ClapModule&) = delete;

  // False with a message for a missing file, an unloadable library, no
  // clap_entry, an incompatible version, a refused init or no plugin factory.
  bool Load(const std::string& path, std::string* error);
  void Unload();

  const clap_plugin_entry* Entry() const { return entry; }
  const clap_plugin_factory* Factory() const { return factory; }
  const std::string& Path() const { return modulePath; }
  // The descriptor of the plugin with this id, or of the first one when the id is empty; null when none.
  const clap_plugin_descriptor* FindDescriptor(const std::string& pluginId) const;

private:
  void* handle = nullptr;
  const clap_plugin_entry* entry = nullptr;
  const clap_plugin_factory* factory = nullptr;
  bool initialised = false;
  std::string modulePath;
};

// True for file names that end in ".clap" (any case).
bool IsClapPath(const std::string& path);

}  // namespace hostkit
