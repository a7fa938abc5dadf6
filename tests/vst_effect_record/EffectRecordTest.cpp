// The effect record the entry point hands out: its bytes where a 32-bit host
// reads them, its flags, counts and version, and how instances are created.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "tests/support/LockWaitWatch.h"
#include "tests/vst_support/TestPlugin.h"

namespace {
// Reads a field at its byte offset in the record, as a host does.
template <typename T>
T FieldAt(const AEffect* effect, size_t offset32, size_t offset64)
{
  // The caller passes both offsets because pointers in the record are 4 bytes wide in a 32-bit
  // build and 8 in a 64-bit one, which moves every field after the first pointer.
  const size_t offset = sizeof(void*) == 4 ? offset32 : offset64;
  T value;
  // Copying bytes puts no alignment or aliasing demand on the offset, so a wrong one shows up as a
  // wrong value. T has to be trivially copyable.
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(effect) + offset, sizeof(T));
  return value;
}
}  // namespace

TEST(EffectRecord, HostReadsEveryFieldAtItsOffset)
{
  FakeHost host;
  PluginInstance instance;
  const AEffect* e = instance.Effect();
  ASSERT_NE(e, nullptr);

  EXPECT_EQ(FieldAt<int32_t>(e, 0, 0), 0x56737450);
  // On 64-bit the first pointer sits at 8 although the magic ends at 4, because pointers are
  // aligned to 8 and four bytes of padding come between. On 32-bit it follows directly.
  EXPECT_EQ(FieldAt<AEffectDispatcherProc>(e, 4, 8), &IAudioPluginVST::VSTDispatcher);
  EXPECT_EQ(FieldAt<AEffectProcessProc>(e, 8, 16), &IAudioPluginVST::VSTProcessAccumulate);
  EXPECT_EQ(FieldAt<AEffectSetParameterProc>(e, 12, 24), &IAudioPluginVST::VSTParamAssign);
  EXPECT_EQ(FieldAt<AEffectGetParameterProc>(e, 16, 32), &IAudioPluginVST::VSTParamValue);
  EXPECT_EQ(FieldAt<int32_t>(e, 20, 40), 1);                // numPrograms
  EXPECT_EQ(FieldAt<int32_t>(e, 24, 44), kTestParamCount);  // numParams
  EXPECT_EQ(FieldAt<int32_t>(e, 28, 48), 0);                // numInputs
  EXPECT_EQ(FieldAt<int32_t>(e, 32, 52), 2);                // numOutputs
  EXPECT_EQ(FieldAt<int32_t>(e, 36, 56), 0x1110);           // flags without editor
  // The flags end at 60 on 64-bit, so this pointer-sized field is pushed to 64. On 32-bit it
  // follows at 40 with no gap.
  EXPECT_EQ(FieldAt<intptr_t>(e, 40, 64), 0);
  EXPECT_EQ(FieldAt<intptr_t>(e, 44, 72), 0);
  EXPECT_EQ(FieldAt<int32_t>(e, 48, 80), 0);  // initialDelay
  EXPECT_EQ(FieldAt<int32_t>(e, 52, 84), 0);
  EXPECT_EQ(FieldAt<int32_t>(e, 56, 88), 0);
  EXPECT_EQ(FieldAt<float>(e, 60, 92), 1.0f);
  EXPECT_EQ(FieldAt<void*>(e, 64, 96), instance.Plug());
  EXPECT_EQ(FieldAt<void*>(e, 68, 104), nullptr);
  EXPECT_EQ(FieldAt<int32_t>(e, 72, 112), 0x54737431);  // "Tst1"
  EXPECT_EQ(FieldAt<int32_t>(e, 76, 116), 10101);
  EXPECT_EQ(FieldAt<AEffectProcessProc>(e, 80, 120), &IAudioPluginVST::VSTProcessReplace);
  EXPECT_EQ(FieldAt<AEffectProcessDoubleProc>(e, 84, 128), &IAudioPluginVST::VSTProcessReplaceDouble);
  // The reserved tail starts right after the last function pointer: 84 + 4 = 88 on 32-bit, 128 + 8
  // = 136 on 64-bit. Its 56 bytes must all be zero, so the whole record spans 144 or 192 bytes.
  const unsigned char* future = reinterpret_cast<const unsigned char*>(e) + (sizeof(void*) == 4 ? 88 : 136);
  for (int i = 0; i < 56; ++i)
    EXPECT_EQ(future[i], 0) << "future byte " << i;
}

struct FlagsCase
{
  // Space-separated pairs of input count and output count, so "1-1 2-2" offers mono and stereo.
  const char* layouts;
  bool instrument;
  bool editor;
  // The complete expected word, not a mask, so an extra bit fails the case as surely as a missing
  // one.
  int32_t flags;
};

TEST(EffectRecord, FlagsFollowChannelsInstrumentAndEditor)
{
  // The rows isolate single bits. Against the first row's 0x1110, adding an editor sets 0x1,
  // dropping the instrument clears 0x100, and a layout with a mono input sets 0x8.
  const FlagsCase cases[] = {
      {"0-1 0-2", true, false, 0x1110},  {"0-1 0-2", true, true, 0x1111},
      {"0-1 0-2", false, false, 0x1010}, {"1-1 2-2", true, false, 0x1118},  // accepts a mono input
      {"2-2", false, true, 0x1011},
  };
  FakeHost host;
  for (const FlagsCase& c : cases) {
    TestPluginOptions options;
    options.layouts = c.layouts;
    options.isInstrument = c.instrument;
    options.attachEditor = c.editor;
    PluginInstance instance(options);
    EXPECT_EQ(instance->flags, c.flags) << c.layouts << " instrument " << c.instrument << " editor " << c.editor;
    // The exact comparison already covers this bit; checking it by name tells a reader that chunk
    // support is not announced in any of these setups.
    EXPECT_EQ(instance->flags & effFlagsProgramChunks, 0);
  }
}

TEST(EffectRecord, EditorRectComesFromTheAttachedEditor)
{
  FakeHost host;
  {
    // The inner block ends this instance before the one with an editor is created.
    PluginInstance bare;
    ERect* rect = nullptr;
    // Without an editor the call answers 0 and the host's pointer must still be null, so a host
    // can tell that there is no rectangle.
    EXPECT_EQ(bare.Call(effEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
  }
  TestPluginOptions options;
  options.attachEditor = true;
  PluginInstance instance(options);
  ERect* rect = nullptr;
  ASSERT_EQ(instance.Call(effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->left, 0);
  // With top and left at 0, bottom is the editor's height and right its width.
  EXPECT_EQ(rect->bottom, 511);
  EXPECT_EQ(rect->right, 336);

  // A resize is picked up from the editor itself; the host is not told.
  host.Forget();
  instance.Plug()->testEditor->Resize(400, 300);
  // The arguments deliberately differ from the editor's real size. The rectangle must end up 400
  // by 300 and not 1 by 1, which proves the size is read from the editor. The checks go through
  // the pointer fetched before the resize, so the plugin has to update that same rectangle in
  // place.
  instance.Plug()->EditorResized(1, 1);
  EXPECT_EQ(rect->bottom, 300);
  EXPECT_EQ(rect->right, 400);
  EXPECT_EQ(instance.Plug()->Calls("EditorRectChanged"), 1);
  EXPECT_TRUE(host.requests.empty());
}

TEST(EffectRecord, AttachingNoEditorChangesNothing)
{
  FakeHost host;
  PluginInstance instance;
  // A null editor must leave the editor bit 0x1 clear, and the resize that follows must neither
  // reach the EditorRectChanged hook nor alter the all-zero rectangle.
  instance.Plug()->AttachEditor(nullptr);
  instance.Plug()->EditorResized(10, 10);
  EXPECT_EQ(instance->flags, 0x1110);
  EXPECT_EQ(instance.Plug()->Calls("EditorRectChanged"), 0);
  const ERect& rect = instance.Plug()->EditorRect();
  EXPECT_EQ(rect.bottom, 0);
  EXPECT_EQ(rect.right, 0);
}

TEST(EffectRecord, VersionIsDecimal)
{
  FakeHost host;
  // The packed form keeps one version part per byte, the decimal form gives each part two digits.
  // 0x020A03 splits into 2, 10 and 3, and 2 * 10000 + 10 * 100 + 3 = 21003.
  const struct
  {
    int packed;
    int32_t decimal;
  } cases[] = {{0x10101, 10101}, {0x020A03, 21003}, {0, 0}};
  for (const auto& c : cases) {
    TestPluginOptions options;
    options.version = c.packed;
    PluginInstance instance(options);
    EXPECT_EQ(instance->version, c.decimal);
    // The dispatcher must report the same decimal number as the record, since a host may ask
    // either way.
    EXPECT_EQ(instance.Call(effGetVendorVersion), c.decimal);
  }
}

TEST(EffectRecord, ProcessingDelayGoesIntoTheRecordOnly)
{
  FakeHost host;
  TestPluginOptions options;
  options.latency = 12;
  PluginInstance instance(options);
  EXPECT_EQ(instance->initialDelay, 12);
  // Drops whatever creation asked of the host, so the empty list checked at the end speaks for
  // SetProcessingDelay alone.
  host.Forget();
  instance.Plug()->SetProcessingDelay(64);
  EXPECT_EQ(instance->initialDelay, 64);
  EXPECT_EQ(instance.Plug()->processingDelay, 64);
  EXPECT_TRUE(host.requests.empty());
}

TEST(EntryPoint, AlwaysReportsAtLeastOneProgram)
{
  FakeHost host;
  TestPluginOptions options;
  options.presets = 0;
  // With no preset slots and no initial preset the plugin has nothing to offer, yet the record
  // must still announce one program.
  options.addInitPreset = false;
  PluginInstance instance(options);
  ASSERT_NE(instance.Effect(), nullptr);
  EXPECT_EQ(instance->numPrograms, 1);
}

TEST(EntryPoint, FillsTheSlotsThePluginLeftEmpty)
{
  FakeHost host;
  TestPluginOptions options;
  options.presets = 3;
  PluginInstance instance(options);
  EXPECT_EQ(instance->numPrograms, 3);
  char name[kVstMaxProgNameLen] = {};
  // The initial preset takes slot 0 and the two slots left over are filled with "Empty", so every
  // index below numPrograms has a name.
  const char* expected[] = {"Init", "Empty", "Empty"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(instance.Call(effGetProgramNameIndexed, i, 0, name), 1);
    EXPECT_STREQ(name, expected[i]);
  }
}

TEST(EntryPoint, FailedCreationAnswersNullAndReleasesTheLock)
{
  FakeHost host;
  TestPluginOptions failing;
  failing.failCreation = true;
  {
    PluginInstance none(failing);
    EXPECT_EQ(none.Effect(), nullptr);
  }
  PluginInstance next;  // would deadlock if the creation lock were still held
  EXPECT_NE(next.Effect(), nullptr);
}

TEST(EntryPoint, BothExportsMakeANewInstanceEachCall)
{
  FakeHost host;
  // The entry functions take only the host callback, so the options for the next instance travel
  // through this shared object. It is reset here because the test calls the entries directly.
  NextPluginOptions() = TestPluginOptions();
  // Counting from the current value keeps the test independent of instances that may already
  // exist.
  const int before = TestPlugin::liveInstances.load();
  AEffect* a = VSTPluginMain(&FakeHost::Callback);
  AEffect* b = VSTPluginMainLegacy(&FakeHost::Callback);
  AEffect* c = VSTPluginMainLegacy(&FakeHost::Callback);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(TestPlugin::liveInstances.load(), before + 3);
  for (AEffect* e : {a, b, c}) {
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->numPrograms, 1);
    // effClose destroys the instance, as the count below confirms, so the record must not be
    // touched after this call.
    Dispatch(e, effClose);
  }
  EXPECT_EQ(TestPlugin::liveInstances.load(), before);
}

namespace {
std::atomic<bool> holdNextConstruction{false};
const LockWaitWatch* creationWatch = nullptr;

// Keeps the first construction open until the other creation is either
// waiting for a lock or constructing beside it.
void HoldUntilTheOtherCreationArrives()
{
  // The exchange lets exactly one construction see true, so the other passes straight through.
  // Ending the wait once two constructions overlap lets a missing lock show up as a failed check
  // below rather than as an endless wait.
  if (holdNextConstruction.exchange(false))
    creationWatch->UntilWaiting([] { return TestPlugin::constructionsInFlight.load() > 1; });
}
}  // namespace

TEST(EntryPoint, CreationsFromTwoThreadsRunOneAfterTheOther)
{
  FakeHost host;
  TestPluginOptions held;
  held.duringConstruction = &HoldUntilTheOtherCreationArrives;
  NextPluginOptions() = held;
  // Creations in earlier tests also feed this maximum, so it has to start from zero here.
  TestPlugin::mostConstructionsAtOnce = 0;
  LockWaitWatch watch(nullptr);
  // The watch must be in place before the flag is raised, because the hook uses the pointer as
  // soon as it sees the flag. Both are set before either thread starts.
  creationWatch = &watch;
  holdNextConstruction = true;
  AEffect* first = nullptr;
  AEffect* second = nullptr;
  // Either thread may get in first; the names only tell the two results apart.
  std::thread one([&] { first = VSTPluginMain(&FakeHost::Callback); });
  std::thread two([&] { second = VSTPluginMain(&FakeHost::Callback); });
  // Both results are plain pointers written by the threads, so they may be read only after the
  // joins.
  one.join();
  two.join();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_GE(watch.Waits(), 1);  // the second creation waited for the first
  EXPECT_EQ(TestPlugin::mostConstructionsAtOnce.load(), 1);
  for (AEffect* e : {first, second}) {
    char name[kVstMaxProgNameLen] = {};
    Dispatch(e, effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Init");  // fully constructed
    Dispatch(e, effClose);
  }
  // Takes the hook out of the shared options again so that later creations do not inherit it.
  NextPluginOptions() = TestPluginOptions();
}
