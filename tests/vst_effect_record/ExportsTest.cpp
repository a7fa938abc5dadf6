// The plugin library as a host loads it: both entry names are exported and
// behave alike, and the library entry kept the module handle.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/vst_support/FakeHost.h"
#include "vst/VstAbi.h"

namespace {
class LoadedModule : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Runs before each test, so every test gets its own load and can rely on a non-null module.
    module = LoadLibraryA("vst_test_module.dll");
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override
  {
    // TearDown also runs when the assertion in SetUp failed, and then there is no module to free.
    if (module)
      FreeLibrary(module);
  }
  template <typename Proc>
  Proc Find(const char* name)
  {
    // Going through void* allows the cast from the generic function pointer to Proc. A name that
    // is not exported gives null, which callers must check.
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  HMODULE module = nullptr;
};
}  // namespace

TEST_F(LoadedModule, ExportsBothEntryNames)
{
  VstPluginEntryProc pluginMain = Find<VstPluginEntryProc>("VSTPluginMain");
  VstPluginEntryProc legacyMain = Find<VstPluginEntryProc>("main");
  ASSERT_NE(pluginMain, nullptr);
  ASSERT_NE(legacyMain, nullptr);

  FakeHost host;
  AEffect* a = pluginMain(&FakeHost::Callback);
  AEffect* b = legacyMain(&FakeHost::Callback);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  for (AEffect* e : {a, b}) {
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->dispatcher(e, effGetVstVersion, 0, 0, nullptr, 0.0f), 2400);
    // Each instance is closed while the library is still loaded, because its dispatcher is code
    // inside that library and TearDown unloads it.
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
  }
}

TEST_F(LoadedModule, EntryKeptTheModuleHandle)
{
  typedef void* (*ProbeProc)();
  ProbeProc probe = Find<ProbeProc>("TestModuleProbe");
  ASSERT_NE(probe, nullptr);
  // The handle from LoadLibraryA identifies the loaded module, so the stored one must be equal to
  // it.
  EXPECT_EQ(probe(), static_cast<void*>(module));
}
