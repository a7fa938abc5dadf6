/*
 * Loads a CLAP library in fixed stages: open the file, look up the exported entry, check its
 * version and functions, run its init, then fetch the plugin factory. A failure at any stage goes
 * through one path that unwinds what was set up so far and reports why. The entry and factory
 * pointers are used only while the library stays open, so loading again or destroying the object
 * first drops them together with the handle.
 */
#include "tools/hostkit/ClapModule.h"

#include <cstring>

#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/SharedLibrary.h"

namespace hostkit {

bool IsClapPath(const std::string& path)
{
  static const char kSuffix[] = ".clap";
  const size_t n = sizeof kSuffix - 1;
  if (path.size() < n)
    return false;
  // Compares the last five characters, lowering ASCII capitals only: for "a.CLAP" (size 6) the
  // loop starts at index 1 and sees ".clap". A bare ".clap" also passes.
  for (size_t i = 0; i < n; ++i) {
    char c = path[path.size() - n + i];
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
    if (c != kSuffix[i])
      return false;
  }
  return true;
}

ClapModule::~ClapModule()
{
  Unload();
}

bool ClapModule::Load(const std::string& path, std::string* error)
{
  Unload();
  modulePath = path;
  auto fail = [&](const std::string& why) {
    Unload();
    if (error)
      *error = why;
    return false;
  };
  if (!FileExists(path))
    return fail("plugin not found: " + path);
  std::string why;
  handle = OpenSharedLibrary(path, &why);
  if (!handle)
    return fail("cannot load plugin " + path + ": " + why);
  entry = static_cast<const clap_plugin_entry*>(FindLibrarySymbol(handle, CLAP_ENTRY_SYMBOL));
  if (!entry)
    return fail("not a CLAP plugin: " + path + " exports no " CLAP_ENTRY_SYMBOL);
  if (!clap_version_is_compatible(entry->clap_version))
    return fail("the plugin's CLAP version " + std::to_string(entry->clap_version.major) + "." +
                std::to_string(entry->clap_version.minor) + " is not 1.x");
  if (!entry->init || !entry->deinit || !entry->get_factory)
    return fail("the plugin's entry has a null function");
  if (!entry->init(path.c_str()))
    return fail("the plugin's entry init answered false");
  // Set only after init answered true, so a refused init is never paired with a deinit, while a
  // failed factory check below still gets one.
  initialised = true;
  factory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
  if (!factory || !factory->get_plugin_count || !factory->get_plugin_descriptor || !factory->create_plugin)
    return fail("the plugin offers no usable " CLAP_PLUGIN_FACTORY_ID);
  return true;
}

void ClapModule::Unload()
{
  // Deinit has to run before the library closes, because the entry and its code live inside it.
  // The cleared members make a second call harmless.
  if (initialised && entry)
    entry->deinit();
  initialised = false;
  if (handle)
    CloseSharedLibrary(handle);
  handle = nullptr;
  entry = nullptr;
  factory = nullptr;
}

const clap_plugin_descriptor* ClapModule::FindDescriptor(const std::string& pluginId) const
{
  if (!factory)
    return nullptr;
  const uint32_t count = factory->get_plugin_count(factory);
  for (uint32_t i = 0; i < count; ++i) {
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, i);
    // With an empty id the first descriptor that has an id wins; null descriptors and those
    // without an id are passed over.
    if (descriptor && descriptor->id && (pluginId.empty() || pluginId == descriptor->id))
      return descriptor;
  }
  return nullptr;
}

}  // namespace hostkit
