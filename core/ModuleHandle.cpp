/*
 * Keeps the handle in one atomic, pairing the release store with the acquire load.
 */
#include "core/ModuleHandle.h"

#include <atomic>

namespace {
std::atomic<void*> moduleHandle{nullptr};
}

void* PluginModuleHandle()
{
  return moduleHandle.load(std::memory_order_acquire);
}

void StorePluginModuleHandle(void* module)
{
  moduleHandle.store(module, std::memory_order_release);
}
