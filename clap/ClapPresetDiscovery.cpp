/*
 * Lets a host's preset browser index presets without creating a plugin instance. The factory
 * describes one provider and CreateProvider allocates it; ProviderInit then declares the file type
 * and the built-in location, and ProviderMetadata reports the presets of a location through the
 * host's receiver. The provider's texts are built once from ClapIdentity() and shared, while a
 * Provider holds just its record and its indexer. Entry points that may allocate catch exceptions,
 * so that none reaches the host.
 */
#include "clap/ClapPresetDiscovery.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "clap/ClapFactoryPresets.h"
#include "clap/ClapPluginFactory.h"

namespace {
constexpr long kLargestPresetFile = 64 * 1024;

// The provider's identity, made from the plugin's once.
struct ProviderIdentity
{
  std::string id;
  std::string name;
  std::string vendor;
  std::string vstIdText;
  // Points into the strings above, so they must not change once the constructor is done, and the
  // object must not be copied or moved.
  clap_preset_discovery_provider_descriptor record = {};

  ProviderIdentity()
  {
    const ClapPluginIdentity& plugin = ClapIdentity();
    // A plugin id of "a.b" gives "a.b.factory-kicks", the text CreateProvider compares in full.
    id = std::string(plugin.descriptor->id) + ".factory-kicks";
    name = std::string(plugin.descriptor->name) + " factory kicks";
    // The vendor may be null and becomes empty; id and name must not be null, since a std::string
    // cannot be built from null.
    vendor = plugin.descriptor->vendor ? plugin.descriptor->vendor : "";
    // The VST 2 universal id is the unique id as a signed decimal number.
    vstIdText = std::to_string(plugin.vstUniqueId);
    record.clap_version = CLAP_VERSION_INIT;
    record.id = id.c_str();
    record.name = name.c_str();
    record.vendor = vendor.c_str();
  }
};

const ProviderIdentity& Identity()
{
  // Built on the first call, once even if threads race for it. A constructor that throws is tried
  // again on the next call, which is why callers run inside a try block.
  static const ProviderIdentity identity;
  return identity;
}

// One heap object per CreateProvider call. The host holds the address of record, so the object
// must stay where it is until ProviderDestroy frees it.
struct Provider
{
  clap_preset_discovery_provider record = {};
  const clap_preset_discovery_indexer* indexer = nullptr;
};

const Provider* ProviderOf(const clap_preset_discovery_provider* record)
{
  return record ? static_cast<const Provider*>(record->provider_data) : nullptr;
}

bool CLAP_ABI ProviderInit(const clap_preset_discovery_provider* record)
{
  const Provider* provider = ProviderOf(record);
  if (!provider || !provider->indexer)
    return false;
  const clap_preset_discovery_indexer* indexer = provider->indexer;
  const clap_preset_discovery_filetype filetype = {"Velmoran preset", "A program preset file", "fxp"};
  const clap_preset_discovery_location factory = {CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "Factory kicks",
                                                  CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
  // Both declarations are optional and their results are ignored: init succeeds even if the
  // indexer takes neither.
  if (indexer->declare_filetype)
    indexer->declare_filetype(indexer, &filetype);
  if (indexer->declare_location)
    indexer->declare_location(indexer, &factory);
  return true;
}

void CLAP_ABI ProviderDestroy(const clap_preset_discovery_provider* record)
{
  // The record is part of the deleted object, so the host's pointer ends here too. Deleting null
  // does nothing.
  delete ProviderOf(record);
}

// One preset's metadata after begin_preset: which plugins load it, and what it is.
void DescribePreset(const clap_preset_discovery_metadata_receiver* receiver, uint32_t flags)
{
  const ProviderIdentity& identity = Identity();
  const clap_universal_plugin_id clap = {"clap", ClapIdentity().descriptor->id};
  const clap_universal_plugin_id vst2 = {"vst2", identity.vstIdText.c_str()};
  if (receiver->add_plugin_id) {
    receiver->add_plugin_id(receiver, &clap);
    receiver->add_plugin_id(receiver, &vst2);
  }
  // Presets read from files pass 0 and leave the flags unset.
  if (flags && receiver->set_flags)
    receiver->set_flags(receiver, flags);
  if (receiver->add_creator)
    receiver->add_creator(receiver, identity.vendor.c_str());
  if (receiver->add_feature) {
    receiver->add_feature(receiver, "kick");
    receiver->add_feature(receiver, CLAP_PLUGIN_FEATURE_DRUM);
  }
}

// Takes in at most the first 65536 bytes. ReadProgramPreset gets the plugin's unique id along with
// them and decides whether they are a preset of ours.
bool ReadFilePreset(const char* path, ClapProgramPreset* preset)
{
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file)
    return false;
  std::vector<unsigned char> bytes(static_cast<size_t>(kLargestPresetFile));
  const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return ReadProgramPreset(bytes.data(), static_cast<int>(size), ClapIdentity().vstUniqueId, preset);
}

bool CLAP_ABI ProviderMetadata(const clap_preset_discovery_provider*, uint32_t kind, const char* location,
                               const clap_preset_discovery_metadata_receiver* receiver)
{
  try {
    if (!receiver || !receiver->begin_preset)
      return false;
    ClapProgramPreset preset;
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
      // The factory kicks, each found again by its name.
      for (int i = 0; i < kClapFactoryPresetCount; ++i) {
        // An entry that cannot be read is passed over, and the ones after it are still listed.
        if (!FactoryPreset(i, ClapIdentity().vstUniqueId, &preset))
          continue;
        // The second name is the load key, which FindFactoryPreset later compares exactly; if two
        // presets shared a name, the first would load for both. A false from the receiver ends the
        // listing, which still counts as success.
        if (!receiver->begin_preset(receiver, preset.name, preset.name))
          break;
        DescribePreset(receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
      }
      return true;
    }
    if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE) {
      if (!ReadFilePreset(location, &preset)) {
        if (receiver->on_error)
          receiver->on_error(receiver, 0, "not a preset of this plugin");
        return false;
      }
      // One preset in the file: no load key.
      if (receiver->begin_preset(receiver, preset.name, nullptr))
        DescribePreset(receiver, 0);
      // Also true when the receiver declined the preset: the file itself was readable.
      return true;
    }
    return false;
  } catch (...) {
    return false;
  }
}

const void* CLAP_ABI ProviderExtension(const clap_preset_discovery_provider*, const char*)
{
  return nullptr;
}

uint32_t CLAP_ABI ProviderCount(const clap_preset_discovery_factory*)
{
  return 1;
}

const clap_preset_discovery_provider_descriptor* CLAP_ABI ProviderDescriptor(const clap_preset_discovery_factory*,
                                                                             uint32_t index)
{
  try {
    return index == 0 ? &Identity().record : nullptr;
  } catch (...) {
    return nullptr;
  }
}

const clap_preset_discovery_provider* CLAP_ABI CreateProvider(const clap_preset_discovery_factory*,
                                                              const clap_preset_discovery_indexer* indexer,
                                                              const char* providerId)
{
  try {
    if (!indexer || !providerId || std::strcmp(providerId, Identity().id.c_str()) != 0)
      return nullptr;
    Provider* provider = new (std::nothrow) Provider;
    if (!provider)
      return nullptr;
    provider->indexer = indexer;
    // Borrowed from the shared identity, which outlives the provider, so ProviderDestroy leaves it
    // alone.
    provider->record.desc = &Identity().record;
    // The way back from the record to its owner: without it ProviderInit would fail and
    // ProviderDestroy would free nothing.
    provider->record.provider_data = provider;
    provider->record.init = &ProviderInit;
    provider->record.destroy = &ProviderDestroy;
    provider->record.get_metadata = &ProviderMetadata;
    provider->record.get_extension = &ProviderExtension;
    return &provider->record;
  } catch (...) {
    return nullptr;
  }
}

const clap_preset_discovery_factory kFactory = {&ProviderCount, &ProviderDescriptor, &CreateProvider};
}  // namespace

const clap_preset_discovery_factory& PresetDiscoveryFactory()
{
  return kFactory;
}
