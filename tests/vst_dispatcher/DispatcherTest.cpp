// The dispatcher's answers: fixed answers and unknown opcodes, programs,
// parameter texts, typed values, chunks, channels, capabilities, vendor
// queries, editor and engine settings.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/IStateChunk.h"
#include "tests/support/CommaLocale.h"
#include "tests/vst_support/TestPlugin.h"

namespace {
// The declaration order matters: plug refers into the instance, and the host must outlive it.
class Dispatcher : public ::testing::Test
{
protected:
  FakeHost host;
  PluginInstance instance;
  TestPlugin& plug = *instance.Plug();
};

// Builds the log entries expected when the plugin is told of every parameter, in index order from
// 0. The text has to match what the test plugin records, since the open test compares the whole
// log.
std::vector<std::string> ChangedAll()
{
  std::vector<std::string> all;
  for (int i = 0; i < kTestParamCount; ++i)
    all.push_back("ParameterChanged " + std::to_string(i));
  return all;
}
}  // namespace

TEST_F(Dispatcher, FixedAnswersAndUnknownOpcodes)
{
  const struct
  {
    int32_t opcode;
    int32_t index;
    intptr_t answer;
  } cases[] = {
      {effIdentify, 0, 0x4E764566},
      {effGetVstVersion, 0, 2400},
      {effGetPlugCategory, 0, kPlugCategSynth},
      {effGetProgram, 0, 0},
      {effCanBeAutomated, 0, 1},
      {effCanBeAutomated, kTestParamCount - 1, 1},
      {effCanBeAutomated, kTestParamCount, 0},
      {effEditIdle, 0, 0},
      {effIdle, 0, 0},
      {effProcessVarIo, 0, 0},
      {9, 0, 0},     // not handled
      {60, 0, 0},    // not handled
      {70, 0, 0},    // past the table
      {-1, 0, 0},    // before the table
      {1000, 0, 0},  // far past the table
  };
  for (const auto& c : cases) {
    // Cleared for each row so that a stray notification is blamed on the opcode that caused it.
    // These queries must leave the plugin's log empty.
    plug.calls.clear();
    EXPECT_EQ(instance.Call(c.opcode, c.index), c.answer) << "opcode " << c.opcode;
    EXPECT_TRUE(plug.calls.empty()) << "opcode " << c.opcode;
  }
}

TEST(DispatcherWithoutInstance, AnswersZero)
{
  // Zeroed, so there is an effect but no instance behind it. The second call goes one step further
  // and passes no effect at all; both have to be caught before the opcode is looked at.
  AEffect empty = {};
  EXPECT_EQ(IAudioPluginVST::VSTDispatcher(&empty, effIdentify, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(IAudioPluginVST::VSTDispatcher(nullptr, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
}

TEST(DispatcherClose, DestroysTheInstance)
{
  FakeHost host;
  NextPluginOptions() = TestPluginOptions();
  // The counter is static and shared by the whole test program, so the test compares against its
  // present value instead of assuming zero.
  const int before = TestPlugin::liveInstances.load();
  AEffect* effect = VSTPluginMain(&FakeHost::Callback);
  ASSERT_EQ(TestPlugin::liveInstances.load(), before + 1);
  // The effect pointer is dead once this returns; the check after it reads the static counter
  // alone.
  EXPECT_EQ(Dispatch(effect, effClose), 0);
  EXPECT_EQ(TestPlugin::liveInstances.load(), before);
}

TEST_F(Dispatcher, OpenPreparesOnceAndAnnouncesEveryParameterEachTime)
{
  // Set before the first open, because the name is asked for then and not again.
  host.productName = "Some Host";
  instance.Call(effOpen);
  instance.Call(effOpen);
  EXPECT_EQ(host.Count(audioMasterGetProductString), 1);
  EXPECT_EQ(plug.Calls("HostIdentified"), 1);
  // The full log is one identification followed by two rounds of parameter announcements, 1 + 2 *
  // kTestParamCount entries. Comparing it whole also fixes the order: the host is identified
  // before the first parameter is announced.
  std::vector<std::string> expected = {"HostIdentified"};
  for (const std::string& s : ChangedAll())
    expected.push_back(s);
  for (const std::string& s : ChangedAll())
    expected.push_back(s);
  EXPECT_EQ(plug.calls, expected);
}

TEST_F(Dispatcher, EngineSettingsResetTheDsp)
{
  instance.Call(effSetSampleRate, 0, 0, nullptr, 96000.0f);
  EXPECT_EQ(plug.sampleRate, 96000.0);
  instance.Call(effSetBlockSize, 0, 256);
  EXPECT_EQ(plug.MaxBlockFrames(), 256);
  instance.Call(effSetBlockSize, 0, -5);  // cannot size a buffer: kept
  EXPECT_EQ(plug.MaxBlockFrames(), 256);
  instance.Call(effMainsChanged, 0, 1);
  instance.Call(effMainsChanged, 0, 0);
  // Traced in order: the sample rate, the block size of 256 and the rejected -5 each cause one
  // reset, so a refused size still resets. Switching on reports just ActiveChanged 1, while
  // switching off reports ActiveChanged 0 and then resets.
  const std::vector<std::string> expected = {"ResetDsp",        "ResetDsp",        "ResetDsp",
                                             "ActiveChanged 1", "ActiveChanged 0", "ResetDsp"};
  EXPECT_EQ(plug.calls, expected);
}

TEST_F(Dispatcher, ProgramNamesAreCutToTheHostField)
{
  char name[64];
  // Filling with '#' makes each byte the plugin writes visible, so later checks can tell where the
  // writing stopped.
  std::memset(name, '#', sizeof(name));
  EXPECT_EQ(instance.Call(effGetProgramName, 0, 0, name), 0);
  EXPECT_STREQ(name, "Init");

  // Renaming stores the live values too, and tells the plugin.
  plug.Parameter(ParamLevel)->SetValue(0.25);
  char longName[300];
  std::memset(longName, 'a', sizeof(longName));  // no terminator: read bounded
  instance.Call(effSetProgramName, 0, 0, longName);
  EXPECT_EQ(plug.Calls("PresetChanged"), 1);
  // Of the 300 characters without a terminator 255 are kept. The plugin's own limit is thus wider
  // than the host field tested below.
  EXPECT_EQ(std::strlen(plug.PresetName(0)), 255u);

  // Both ways of asking give the host's field: 23 characters, the terminator,
  // and nothing past it.
  for (int opcode : {effGetProgramName, effGetProgramNameIndexed}) {
    std::memset(name, '#', sizeof(name));
    instance.Call(opcode, 0, 0, name);
    EXPECT_EQ(std::string(name), std::string(kVstMaxProgNameLen - 1, 'a')) << opcode;
    // Everything from the end of the field to the end of the 64-byte buffer must still be '#'.
    EXPECT_EQ(std::string(name + kVstMaxProgNameLen, sizeof(name) - kVstMaxProgNameLen),
              std::string(sizeof(name) - kVstMaxProgNameLen, '#'))
        << opcode;
  }
  // The indexed query reports whether the program exists, 1 here and 0 below, whereas
  // effGetProgramName answers 0 even when it succeeds.
  EXPECT_EQ(instance.Call(effGetProgramNameIndexed, 0, 0, name), 1);

  std::memset(name, '#', sizeof(name));
  EXPECT_EQ(instance.Call(effGetProgramNameIndexed, 5, 0, name), 0);
  // An index without a program still writes an empty string, so the host does not show what was in
  // its buffer before.
  EXPECT_STREQ(name, "");
  EXPECT_EQ(instance.Call(effGetProgramNameIndexed, -1, 0, name), 0);
  EXPECT_EQ(instance.Call(effGetProgramName, 0, 0, nullptr), 0);
}

TEST_F(Dispatcher, SwitchingProgramsKeepsEditsWithTheProgramLeft)
{
  TestPluginOptions options;
  options.presets = 2;
  // A separate instance, because the number of presets is fixed by the options at construction and
  // the fixture's instance uses the defaults.
  PluginInstance two(options);
  TestPlugin& p = *two.Plug();
  // The edit is made on the live parameter and not stored explicitly. Leaving program 0 has to
  // save it, or the return to program 0 below would bring back 0.5 instead of 0.75.
  p.Parameter(ParamLevel)->SetValue(0.75);
  two.Call(effSetProgram, 0, 1);
  EXPECT_EQ(two.Call(effGetProgram), 1);
  EXPECT_DOUBLE_EQ(p.Parameter(ParamLevel)->Value(), 0.5);  // "Empty" holds the set-up values
  two.Call(effSetProgram, 0, 0);
  EXPECT_DOUBLE_EQ(p.Parameter(ParamLevel)->Value(), 0.75);
  two.Call(effSetProgram, 0, 7);  // no such program: stays
  EXPECT_EQ(two.Call(effGetProgram), 0);
}

TEST_F(Dispatcher, ParameterTextsStayInTheirFields)
{
  char text[64];
  const struct
  {
    int32_t opcode;
    int32_t index;
    const char* expected;
  } cases[] = {
      {effGetParamName, ParamLevel, "Level"},     {effGetParamLabel, ParamLevel, "dB"},
      {effGetParamDisplay, ParamLevel, "0.50"},   {effGetParamDisplay, ParamSwitch, "off"},
      {effGetParamLabel, ParamSwitch, ""},        {effGetParamDisplay, ParamMode, "sine"},
      {effGetParamDisplay, ParamCutoff, "1000"},  {effGetParamLabel, ParamCutoff, "Hz"},
      {effGetParamName, kTestParamCount, "####"}, {effGetParamDisplay, -1, "####"},
  };
  for (const auto& c : cases) {
    std::memset(text, '#', sizeof(text));
    // Leaves "####" as a marker string. An index out of range must leave it as it is, while the
    // empty label of the switch has to replace it with "".
    text[4] = '\0';
    // The answer is 0 for valid and invalid indices alike, so the text is the only sign of
    // success.
    EXPECT_EQ(instance.Call(c.opcode, c.index, 0, text), 0);
    EXPECT_STREQ(text, c.expected) << "opcode " << c.opcode << " index " << c.index;
  }
  EXPECT_EQ(instance.Call(effGetParamName, 0, 0, nullptr), 0);
}

TEST_F(Dispatcher, DisplayIgnoresTheCLocale)
{
  // A host in a comma locale must still see and give a point.
  char text[32] = {};
  intptr_t parsed = 0;
  {
    // Both conversions run inside this scope and the results are checked after it, when the locale
    // object is gone. Under a comma locale the C library would print 0,50 and stop reading "0.25"
    // at the point, giving 0.
    CommaLocale locale;
    ASSERT_TRUE(locale.Active()) << CommaLocale::kMissing;
    instance.Call(effGetParamDisplay, ParamLevel, 0, text);
    parsed = instance.Call(effString2Parameter, ParamLevel, 0, const_cast<char*>("0.25"));
  }
  EXPECT_STREQ(text, "0.50");
  EXPECT_EQ(parsed, 1);
  EXPECT_DOUBLE_EQ(plug.Parameter(ParamLevel)->Value(), 0.25);
}

TEST_F(Dispatcher, TypedTextBecomesAValue)
{
  // The rows run in order on one plugin and each starts from the value the row before it left.
  // Refused texts show this: "OFF" keeps the 0.0 set by "off", and "1" keeps the 2.0 set by "saw".
  // Moving a row can change what a refused one should expect.
  const struct
  {
    int32_t index;
    const char* text;
    intptr_t answer;
    double value;
  } cases[] = {
      {ParamLevel, "0.3", 1, 0.3},       {ParamLevel, "7", 1, 1.0},  // clamped to the range
      {ParamLevel, "-2.5e1", 1, 0.0},                                // clamped to the range
      {ParamLevel, "abc", 1, 0.0},                                   // no number: 0.0
      {ParamCutoff, "nan", 1, 20.0},                                 // no number: 0.0, clamped
      {ParamCutoff, "inf", 1, 20.0},                                 // no number
      {ParamCutoff, "0x1F4", 1, 20.0},                               // hexadecimal is no number (reads as 0)
      {ParamCutoff, "440 Hz", 1, 440.0},                             // leading number
      {ParamTune, "2.4", 1, 2.4},                                    // no step rounding on this path
      {ParamSwitch, "on", 1, 1.0},       {ParamSwitch, "off", 1, 0.0},
      {ParamSwitch, "OFF", 0, 0.0},                                 // display texts are case-sensitive
      {ParamMode, "saw", 1, 2.0},        {ParamMode, "1", 0, 2.0},  // a parameter with texts takes only texts
  };
  for (const auto& c : cases) {
    plug.calls.clear();
    EXPECT_EQ(instance.Call(effString2Parameter, c.index, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    EXPECT_DOUBLE_EQ(plug.Parameter(c.index)->Value(), c.value) << c.text;
    if (c.answer == 1) {
      // An accepted text notifies the plugin exactly once, even if the value was clamped or did
      // not change, as when "inf" follows "nan" at 20. A refused one stays silent.
      EXPECT_EQ(plug.calls, std::vector<std::string>{"ParameterChanged " + std::to_string(c.index)}) << c.text;
    } else {
      EXPECT_TRUE(plug.calls.empty()) << c.text;
    }
  }
  // With no text the answer depends on the index alone: 1 for an existing parameter, 0 past the
  // end.
  EXPECT_EQ(instance.Call(effString2Parameter, ParamLevel, 0, nullptr), 1);
  EXPECT_EQ(instance.Call(effString2Parameter, kTestParamCount, 0, nullptr), 0);
  EXPECT_EQ(instance.Call(effString2Parameter, -1, 0, const_cast<char*>("1")), 0);
}

TEST(DispatcherEditor, TypedTextMovesTheControl)
{
  FakeHost host;
  TestPluginOptions options;
  options.attachEditor = true;
  PluginInstance instance(options);
  TestPlugin& plug = *instance.Plug();
  instance.Call(effString2Parameter, ParamCutoff, 0, const_cast<char*>("10010"));
  // The control takes a position within the range, not the value itself: (10010 - 20) / (20000 -
  // 20) = 9990 / 19980 = 0.5. The tolerance allows for rounding in the division.
  EXPECT_NEAR(plug.controls[ParamCutoff]->lastPlugValue, (10010.0 - 20.0) / (20000.0 - 20.0), 1e-12);
}

TEST(DispatcherEditor, OpenAndCloseReachTheEditor)
{
  FakeHost host;
  TestPluginOptions options;
  options.attachEditor = true;
  PluginInstance instance(options);
  TestPlugin& plug = *instance.Plug();
  // Stands for the host's window. Only its address is used, to show that the editor receives the
  // same pointer.
  int parent = 0;
  EXPECT_EQ(instance.Call(effEditOpen, 0, 0, &parent), 1);
  EXPECT_EQ(plug.testEditor->lastParent, &parent);
  EXPECT_EQ(instance.Call(effEditClose), 1);
  EXPECT_EQ(plug.calls, (std::vector<std::string>{"EditorOpened", "EditorClosing"}));
  EXPECT_EQ(plug.testEditor->closeCount, 1);

  // A failed open answers 0 and must not tell the plugin that an editor was opened. The log is
  // cleared first because it still holds the entries of the successful round.
  plug.testEditor->openSucceeds = false;
  plug.calls.clear();
  EXPECT_EQ(instance.Call(effEditOpen, 0, 0, &parent), 0);
  EXPECT_TRUE(plug.calls.empty());
}

// The fixture's plugin has no editor attached, so both opcodes answer 0 and no editor callback
// reaches the plugin.
TEST_F(Dispatcher, EditorOpcodesWithoutEditorAnswerZero)
{
  int parent = 0;
  EXPECT_EQ(instance.Call(effEditOpen, 0, 0, &parent), 0);
  EXPECT_EQ(instance.Call(effEditClose), 0);
  EXPECT_TRUE(plug.calls.empty());
}

// Chunks ---------------------------------------------------------------------

TEST_F(Dispatcher, ProgramChunkIsHeaderAndValues)
{
  void* data = nullptr;
  // Index 1 asks for the current program and 0 for the whole bank. The plugin sets data to bytes
  // it keeps itself, so the test reads them without freeing them.
  const intptr_t size = instance.Call(effGetChunk, 1, 0, &data);
  // Eight header bytes and one 8-byte double per parameter. The check is fatal because the reads
  // that follow rely on the size.
  ASSERT_EQ(size, 8 + 8 * kTestParamCount);
  const unsigned char header[] = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::memcmp(data, header, 8), 0);
  double level = 0.0;
  // Copied out instead of read through a double pointer, since these are raw bytes. Offset 8 is
  // the first value after the header, the level at its initial 0.5.
  std::memcpy(&level, static_cast<unsigned char*>(data) + 8, 8);
  EXPECT_EQ(level, 0.5);
}

TEST_F(Dispatcher, BankChunkRoundTrips)
{
  plug.Parameter(ParamTune)->SetValue(5.0);
  void* data = nullptr;
  const intptr_t size = instance.Call(effGetChunk, 0, 0, &data);
  ASSERT_EQ(size, 8 + 4 + 4 + 1 + 8 * kTestParamCount);  // one slot named "Init"
  // The chunk belongs to the plugin, so the test takes a copy, as a host would that writes it to
  // disk. The restore below then reads from memory unrelated to the plugin's.
  const std::vector<unsigned char> saved(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);

  // Moves the live value away from the saved one, so that reading 5 again can come only from the
  // restore.
  plug.Parameter(ParamTune)->SetValue(-3.0);
  plug.calls.clear();
  EXPECT_EQ(instance.Call(effSetChunk, 0, size, const_cast<unsigned char*>(saved.data())), 1);
  EXPECT_EQ(plug.Parameter(ParamTune)->Value(), 5.0);
  // At least one notice for the tune parameter, whose index is 2; the exact number is left open.
  EXPECT_GE(plug.Calls("ParameterChanged 2"), 1);
}

// A host may restore straight from the bytes it was handed, without a copy.
TEST_F(Dispatcher, ChunkHandedBackUnchangedRestoresIt)
{
  // Both kinds of chunk are tried, since the bank and the program are saved in different layouts.
  for (int32_t index : {0, 1}) {
    plug.Parameter(ParamTune)->SetValue(5.0);
    void* data = nullptr;
    const intptr_t size = instance.Call(effGetChunk, index, 0, &data);
    ASSERT_GT(size, 0);
    plug.Parameter(ParamTune)->SetValue(-3.0);
    // Source and saved bytes are the same memory here, so a restore that rewrote its buffer before
    // it had finished reading would lose the 5.
    EXPECT_EQ(instance.Call(effSetChunk, index, size, data), 1) << index;
    EXPECT_EQ(plug.Parameter(ParamTune)->Value(), 5.0) << index;
  }
}

// A host may also hand back part of those bytes in place: the values of a
// program chunk without its header are a program state too. Reading them
// into the buffer they live in would overlap (or free) the host's source.
TEST_F(Dispatcher, ChunkHandedBackFromInsideTheSavedBytesRestoresIt)
{
  plug.Parameter(ParamTune)->SetValue(5.0);
  void* data = nullptr;
  const intptr_t size = instance.Call(effGetChunk, 1, 0, &data);
  ASSERT_EQ(size, 8 + 8 * kTestParamCount);
  plug.Parameter(ParamTune)->SetValue(-3.0);
  // Skips the 8 header bytes, leaving 8 * kTestParamCount bytes of plain values that start inside
  // the plugin's own buffer. The restore must treat them as it does values without a magic.
  EXPECT_EQ(instance.Call(effSetChunk, 1, size - 8, static_cast<unsigned char*>(data) + 8), 1);
  EXPECT_EQ(plug.Parameter(ParamTune)->Value(), 5.0);
}

// A bank chunk without the header is a program state too (index 0 is the bank).
TEST(DispatcherChunks, ChunkWithoutMagicIsReadAsPlainValues)
{
  for (int32_t index : {0, 1}) {
    // A new host and plugin for each index. With a shared one, the values restored in the first
    // pass would satisfy the checks of the second.
    FakeHost host;
    PluginInstance instance;
    TestPlugin& plug = *instance.Plug();
    // One value per parameter in index order, each within its range so that clamping cannot alter
    // it.
    double values[kTestParamCount] = {0.125, 1.0, -4.0, 2.0, 440.0};
    EXPECT_EQ(instance.Call(effSetChunk, index, sizeof(values), values), 1) << index;
    EXPECT_EQ(plug.Parameter(ParamLevel)->Value(), 0.125) << index;
    EXPECT_EQ(plug.Parameter(ParamTune)->Value(), -4.0) << index;
    EXPECT_EQ(plug.Parameter(ParamCutoff)->Value(), 440.0) << index;
    // The current program took the restored values.
    double stored = 0.0;
    // Looks past the live parameters into the stored program. Had only the live values changed,
    // the restored state would not be in the slot. Position 0 holds the first parameter, the
    // level.
    ASSERT_GT(plug.PresetSlot(0)->state.GetDouble(&stored, 0), 0) << index;
    EXPECT_EQ(stored, 0.125) << index;
  }
}

TEST_F(Dispatcher, UnusableChunksAnswerZeroAndChangeNothing)
{
  unsigned char bytes[16] = {0x74, 0x66, 0x66, 0x70};  // magic, version cut off
  // Differs from the initial 0.5, so a reset to defaults would be noticed as well as a partly
  // applied chunk.
  plug.Parameter(ParamLevel)->SetValue(0.7);
  plug.calls.clear();
  EXPECT_EQ(instance.Call(effSetChunk, 1, -1, bytes), 0);
  EXPECT_EQ(instance.Call(effSetChunk, 1, 16, nullptr), 0);
  // The length ends right after the magic, so the chunk is recognised by its first four bytes but
  // its version cannot be read.
  EXPECT_EQ(instance.Call(effSetChunk, 1, 4, bytes), 0);
#if INTPTR_MAX > INT32_MAX
  // The size does not fit 32 bits, and its low 32 bits are all zero, so cutting it down would turn
  // it into 0. It must be refused on the size alone, as just 16 bytes exist. The guard keeps the
  // shift out of builds where intptr_t is too narrow for it.
  EXPECT_EQ(instance.Call(effSetChunk, 1, static_cast<intptr_t>(1) << 40, bytes), 0);
#endif
  EXPECT_EQ(plug.Parameter(ParamLevel)->Value(), 0.7);
  EXPECT_TRUE(plug.calls.empty());
}

TEST_F(Dispatcher, ShortChunkFailsWithoutApplyingAnything)
{
  plug.Parameter(ParamTune)->SetValue(5.0);
  plug.Parameter(ParamCutoff)->SetValue(300.0);
  plug.calls.clear();
  // Enough for the level and the switch, but not for the rest. Both could be read before the data
  // runs out, yet neither may be applied: the level stays at 0.5 and not 0.2, the switch at 0 and
  // not 1. A restore has to read the whole state before it changes a parameter.
  double values[2] = {0.2, 1.0};
  EXPECT_EQ(instance.Call(effSetChunk, 1, sizeof(values), values), 0);
  EXPECT_EQ(plug.Parameter(ParamLevel)->Value(), 0.5);
  EXPECT_EQ(plug.Parameter(ParamSwitch)->Value(), 0.0);
  EXPECT_EQ(plug.Parameter(ParamTune)->Value(), 5.0);
  EXPECT_EQ(plug.Parameter(ParamCutoff)->Value(), 300.0);
  EXPECT_EQ(plug.Calls("ParameterChanged 0"), 0) << "nobody is told of a change that did not happen";
}

TEST_F(Dispatcher, FailedSaveLeavesTheHostPointerAlone)
{
  plug.failSaveState = true;
  // A marker address that is compared but never dereferenced. A host that looked at its pointer
  // after a failed save would find what it had put there, not a stale or half-built chunk.
  void* data = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(instance.Call(effGetChunk, 1, 0, &data), 0);
  EXPECT_EQ(data, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(instance.Call(effGetChunk, 1, 0, nullptr), 0);
}

// Channels -------------------------------------------------------------------

TEST_F(Dispatcher, OutputPinsPairUpAndInputsHaveNone)
{
  VstPinProperties pin = {};
  ASSERT_EQ(instance.Call(effGetOutputProperties, 0, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Output 1");
  // The stereo flag sits on the first pin of a pair; the second pin is marked active and nothing
  // more.
  EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
  ASSERT_EQ(instance.Call(effGetOutputProperties, 1, 0, &pin), 1);
  EXPECT_STREQ(pin.label, "Output 2");
  EXPECT_EQ(pin.flags, kVstPinIsActive);
  // The default layout has two outputs, so index 2 is the first one past the end. It has no
  // inputs, so there even index 0 is refused.
  EXPECT_EQ(instance.Call(effGetOutputProperties, 2, 0, &pin), 0);
  EXPECT_EQ(instance.Call(effGetOutputProperties, -1, 0, &pin), 0);
  EXPECT_EQ(instance.Call(effGetOutputProperties, 0, 0, nullptr), 0);
  EXPECT_EQ(instance.Call(effGetInputProperties, 0, 0, &pin), 0);
}

TEST(DispatcherChannels, LastUnpairedPinIsMono)
{
  FakeHost host;
  TestPluginOptions options;
  options.layouts = "3-3";
  PluginInstance instance(options);
  // 3 is the active and stereo flags together and 1 is active alone. Pin 0 pairs with pin 1, while
  // pin 2 has no pin 3 to pair with and so stays mono.
  const int32_t expected[] = {3, 1, 1};
  for (int i = 0; i < 3; ++i) {
    VstPinProperties pin = {};
    ASSERT_EQ(instance.Call(effGetInputProperties, i, 0, &pin), 1);
    EXPECT_EQ(pin.flags, expected[i]) << i;
    EXPECT_EQ(std::string(pin.label), "Input " + std::to_string(i + 1));
  }
}

TEST(DispatcherChannels, SpeakerArrangementsDescribeTheChannels)
{
  FakeHost host;
  TestPluginOptions options;
  options.layouts = "3-3";
  PluginInstance instance(options);
  VstSpeakerArrangement* in = nullptr;
  VstSpeakerArrangement* out = nullptr;
  // Two pointers have to travel in one call: the input record goes through the integer argument
  // and the output record through the pointer argument. The plugin fills in addresses of records
  // it owns, which the test must not free.
  EXPECT_EQ(instance.Call(effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 1);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(in->type, kSpeakerArrUserDefined);
  EXPECT_EQ(in->numChannels, 3);

  // The host asks for one input and two outputs: the rest is disconnected.
  VstSpeakerArrangement mono = {};
  mono.numChannels = 1;
  VstSpeakerArrangement stereo = {};
  stereo.numChannels = 2;
  EXPECT_EQ(instance.Call(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&mono), &stereo), 1);
  TestPlugin& plug = *instance.Plug();
  // Channels below the requested count are connected and those from it upwards are not: input 0 of
  // the three, and outputs 0 and 1.
  EXPECT_TRUE(plug.IsInputConnected(0));
  EXPECT_FALSE(plug.IsInputConnected(1));
  EXPECT_TRUE(plug.IsOutputConnected(1));
  EXPECT_FALSE(plug.IsOutputConnected(2));
  EXPECT_EQ(in->numChannels, 3);  // the instance's own records stay
  // Null arrangements on both sides are still accepted with 1.
  EXPECT_EQ(instance.Call(effSetSpeakerArrangement, 0, 0, nullptr), 1);
}

TEST_F(Dispatcher, DefaultArrangementsAreEmptyAndStereo)
{
  VstSpeakerArrangement* in = nullptr;
  VstSpeakerArrangement* out = nullptr;
  // Starting both pointers at null lets the fatal checks below catch a call that did not fill them
  // in.
  instance.Call(effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(in->type, kSpeakerArrEmpty);
  EXPECT_EQ(in->numChannels, 0);
  EXPECT_EQ(out->type, kSpeakerArrStereo);
  EXPECT_EQ(out->numChannels, 2);
}

// Identity, capabilities, vendor queries --------------------------------------

TEST_F(Dispatcher, IdentityStrings)
{
  char text[128];
  EXPECT_EQ(instance.Call(effGetEffectName, 0, 0, text), 1);
  EXPECT_STREQ(text, "Test Drum Effect");
  EXPECT_EQ(instance.Call(effGetVendorString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Test Maker");
  EXPECT_EQ(instance.Call(effGetProductString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Test Product");
  // Without a buffer there is nothing to write to, and the answer changes to 0.
  EXPECT_EQ(instance.Call(effGetEffectName, 0, 0, nullptr), 0);
}

TEST_F(Dispatcher, CanDo)
{
  // The match is exact: a change of case or one extra letter at the end makes a known text
  // unknown, and an empty text answers 0 as well.
  const struct
  {
    const char* text;
    intptr_t answer;
  } cases[] = {
      {"receiveVstTimeInfo", 1},  {"sendVstEvents", 1},        {"sendVstMidiEvent", 1},
      {"receiveVstEvents", 1},    {"receiveVstMidiEvent", 1},  {"", 0},
      {"receivevstmidievent", 0}, {"receiveVstMidiEvents", 0}, {"bypass", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(instance.Call(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
  EXPECT_EQ(instance.Call(effCanDo, 0, 0, nullptr), 0);
}

TEST(DispatcherCanDo, MidiAnswersFollowDoesMidi)
{
  FakeHost host;
  TestPluginOptions options;
  options.doesMidi = false;
  PluginInstance instance(options);
  // A plugin that takes no MIDI denies the MIDI text but still confirms the time query, so the
  // option must not switch off every answer.
  EXPECT_EQ(instance.Call(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 0);
  EXPECT_EQ(instance.Call(effCanDo, 0, 0, const_cast<char*>("receiveVstTimeInfo")), 1);
}

TEST_F(Dispatcher, VendorFormatsAnyValueWithinTheField)
{
  char text[64];
  std::memset(text, '#', sizeof(text));
  // The value argument picks the parameter and the float gives a position from 0 to 1. The middle
  // of the tune range is shown as "0", and position 1.0 of the mode gives its text "saw". The
  // parameter is only formatted, never set.
  EXPECT_EQ(instance.Call(effVendorSpecific, 7, ParamTune, text, 0.5f), 0xBEEF);
  EXPECT_STREQ(text, "0");
  EXPECT_EQ(instance.Call(effVendorSpecific, 7, ParamMode, text, 1.0f), 0xBEEF);
  EXPECT_STREQ(text, "saw");
  EXPECT_DOUBLE_EQ(plug.Parameter(ParamTune)->Value(), 0.0);  // not changed

  // Huge and non-finite positions still fit the 32-byte field.
  const float extremes[] = {3.0e38f, -3.0e38f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
  for (int index : {ParamLevel, ParamTune, ParamMode}) {
    for (float v : extremes) {
      std::memset(text, '#', sizeof(text));
      EXPECT_EQ(instance.Call(effVendorSpecific, 7, index, text, v), 0xBEEF);
      EXPECT_LT(std::strlen(text), 32u) << index << " " << v;
      // The first byte after the field must be untouched, which a length check alone would not
      // show.
      EXPECT_EQ(text[32], '#');
    }
  }

  std::memset(text, '#', sizeof(text));
  // The answer is the same as for a valid parameter, so a host cannot tell from it that the index
  // was wrong. Only the untouched buffer shows it.
  EXPECT_EQ(instance.Call(effVendorSpecific, 7, kTestParamCount, text, 0.5f), 0xBEEF);
  EXPECT_EQ(text[0], '#');  // nothing written
  EXPECT_EQ(instance.Call(effVendorSpecific, 7, ParamLevel, nullptr, 0.5f), 0);
}

TEST_F(Dispatcher, VendorTellsSteppedParameters)
{
  // The switch and the tune parameter count as stepped, the level and the cutoff do not. An index
  // on either side of the range answers 0, just like a continuous parameter.
  const struct
  {
    intptr_t parameter;
    intptr_t answer;
  } cases[] = {{ParamLevel, 0}, {ParamSwitch, 0xBEEF}, {ParamTune, 0xBEEF}, {ParamCutoff, 0},
               {-1, 0},         {kTestParamCount, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(instance.Call(effVendorSpecific, 8, c.parameter), c.answer) << c.parameter;
  // Uses a parameter that is stepped, so the 0 comes from the unknown request number and not from
  // the parameter.
  EXPECT_EQ(instance.Call(effVendorSpecific, 9, ParamTune), 0);
}

TEST_F(Dispatcher, MidiKeyNames)
{
  MidiKeyName key = {};
  key.thisKeyNumber = 36;
  // Filled without a terminator, so the string comparison holds only if the plugin writes one
  // itself.
  std::memset(key.keyName, 'z', sizeof(key.keyName));
  EXPECT_EQ(instance.Call(effGetMidiKeyName, 0, 0, &key), 1);
  EXPECT_STREQ(key.keyName, "Kick");
  key.thisKeyNumber = 37;
  // Filled again because "Kick" is still there. A key without a name answers 0 but must also empty
  // the field, so the old name is not shown for it.
  std::memset(key.keyName, 'z', sizeof(key.keyName));
  EXPECT_EQ(instance.Call(effGetMidiKeyName, 0, 0, &key), 0);
  EXPECT_STREQ(key.keyName, "");
  EXPECT_EQ(instance.Call(effGetMidiKeyName, 0, 0, nullptr), 0);
}
