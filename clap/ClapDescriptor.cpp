/*
 * Turns the plugin's configuration into the record hosts list; the record points into strings the
 * object owns, which is why it is never copied.
 */
#include "clap/ClapDescriptor.h"

std::string ClapVersionText(int packed)
{
  // 0x00010203 gives "1.2.3".
  return std::to_string((packed >> 16) & 0xFFFF) + "." + std::to_string((packed >> 8) & 0xFF) + "." +
         std::to_string(packed & 0xFF);
}

ClapDescriptor::ClapDescriptor(const char* newId, const IAudioPluginConfig& config, const char* const* features)
    : id(newId ? newId : ""),
      name(config.effectName ? config.effectName : ""),
      vendor(config.makerName ? config.makerName : ""),
      version(ClapVersionText(config.version))
{
  record.clap_version = CLAP_VERSION_INIT;
  record.id = id.c_str();
  record.name = name.c_str();
  record.vendor = vendor.c_str();
  record.url = "";
  record.manual_url = "";
  record.support_url = "";
  record.version = version.c_str();
  record.description = "";
  // Held by pointer, not copied: the array must outlive this object.
  record.features = features;
}
