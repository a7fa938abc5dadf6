#pragma once
#include <string>

#include "clap/ClapAbi.h"
#include "core/IAudioPlugin.h"

// The descriptor a CLAP host lists: id and features given, name, vendor and
// version from the plugin's configuration (the version as the VST build
// reports it, "major.minor.bugfix"). Built once, read from any thread.
class ClapDescriptor
{
public:
  ClapDescriptor(const char* id, const IAudioPluginConfig& config, const char* const* features);
  ClapDescriptor(const ClapDescriptor&) = delete;
  ClapDescriptor& operator=(const ClapDescriptor&) = delete;

  const clap_plugin_descriptor* Record() const { return &record; }

private:
  std::string id;
  std::string name;
  std::string vendor;
  std::string version;
  clap_plugin_descriptor record = {};
};

// The packed version (major << 16 | minor << 8 | bugfix) as hosts read it.
std::string ClapVersionText(int packed);
