/*
 * Checks how the instrument's parameters and preset slots are written to byte chunks and restored
 * from them, with whole, short and damaged input. Doubles, Name and Concat build chunk contents
 * piece by piece, and RestoreHostChunk feeds them in by the path a host takes, as one program or a
 * whole bank. The tests then compare live parameter values, the slots' stored bytes and the
 * `changed` list of notifications. Live values and slot contents are separate, so a test calls
 * ModifyCurrentPreset to store live values in the current slot and RecallPreset to bring a slot's
 * values back.
 */
#include "tests/support/RecordingPlugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Instrument : RecordingPlugin
{
  explicit Instrument(int presetCount = 1) : RecordingPlugin(TamblorConfig(presetCount))
  {
    SetupTamblorParameters(*this);
    AddTamblorInitPreset(*this);
    FillEmptyPresets(PresetCount());
    // Drops whatever the set-up recorded, so that a test sees only the notifications it causes
    // itself.
    changed.clear();
  }
};

std::vector<uint8_t> Bytes(const IStateChunk& chunk)
{
  const uint8_t* data = chunk.Data();
  // An empty chunk answers null from Data(), which becomes an empty vector here.
  return data ? std::vector<uint8_t>(data, data + chunk.Size()) : std::vector<uint8_t>();
}

void Load(IStateChunk* chunk, const std::vector<uint8_t>& bytes)
{
  chunk->Clear();
  // GrowZeroed answers the size before the call, which is 0 after Clear. A failed assertion leaves
  // only this function, not the test that called it.
  ASSERT_EQ(chunk->GrowZeroed(static_cast<int>(bytes.size())), 0);
  // With no bytes Data() may be null, and memcpy must not be given a null pointer even for a
  // length of 0.
  if (!bytes.empty()) {
    memcpy(chunk->Data(), bytes.data(), bytes.size());
  }
}

// The host adapter's restore of a program or bank chunk.
int RestoreHostChunk(IAudioPlugin& plugin, const std::vector<uint8_t>& bytes, bool isBank)
{
  IStateChunk chunk;
  Load(&chunk, bytes);
  return plugin.RestoreHostChunk(&chunk, isBank);
}

// Four bytes of magic, then four of version. These constants are written out by hand so the layout
// tests do not depend on the chunk's own encoder.
const std::vector<uint8_t> kHeader = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};
const std::vector<uint8_t> kHalf = {0, 0, 0, 0, 0, 0, 0xE0, 0x3F};  // 0.5
const std::vector<uint8_t> kZero(8, 0);

// The eleven set-up values as they are stored: 0.5 0.5 0 0 0.5 0.5 0 0 0 0 0.
std::vector<uint8_t> SetupState()
{
  std::vector<uint8_t> out;
  for (const auto* v : {&kHalf, &kHalf, &kZero, &kZero, &kHalf, &kHalf, &kZero, &kZero, &kZero, &kZero, &kZero}) {
    out.insert(out.end(), v->begin(), v->end());
  }
  return out;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
  std::vector<uint8_t> out;
  for (const auto& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// Encodes through PutDouble, so input built this way follows the chunk's own format; SetupState is
// what pins that format down.
std::vector<uint8_t> Doubles(std::initializer_list<double> values)
{
  IStateChunk chunk;
  for (double v : values) {
    chunk.PutDouble(v);
  }
  return Bytes(chunk);
}

std::vector<uint8_t> Name(const std::string& name)
{
  IStateChunk chunk;
  chunk.PutString(name.c_str());
  return Bytes(chunk);
}

}  // namespace

TEST(PluginState, ProgramChunkIsHeaderAndElevenDoubles)
{
  Instrument plugin;
  IStateChunk chunk;
  ASSERT_TRUE(WriteChunkHeader(&chunk));
  ASSERT_TRUE(plugin.SaveState(&chunk));
  // 8 bytes of header plus 11 * 8 bytes of values.
  EXPECT_EQ(chunk.Size(), 96);
  EXPECT_EQ(Bytes(chunk), Concat({kHeader, SetupState()}));
}

TEST(PluginState, BankChunkWithOneInitSlotIs105Bytes)
{
  Instrument plugin;
  IStateChunk chunk;
  ASSERT_TRUE(WriteChunkHeader(&chunk));
  // A null name stores the live values and leaves the slot's name alone: the expected bytes still
  // say "Init".
  plugin.ModifyCurrentPreset(nullptr);
  ASSERT_TRUE(plugin.SerializePresets(&chunk));
  // Header 8, name length 4, "Init" 4, in-use flag 1, values 88.
  EXPECT_EQ(chunk.Size(), 105);
  EXPECT_EQ(Bytes(chunk), Concat({kHeader, {4, 0, 0, 0, 'I', 'n', 'i', 't', 1}, SetupState()}));
}

TEST(PluginState, ProgramRestoresWithOrWithoutHeader)
{
  const std::vector<uint8_t> values = Doubles({0.1, 0.2, -3, 50, 0.3, 0.4, 1, 1, 0, 1, 0});
  for (bool withHeader : {false, true}) {
    Instrument plugin;
    int end = RestoreHostChunk(plugin, withHeader ? Concat({kHeader, values}) : values, false);
    // The answer is the position after the last byte read: 8 + 88 with a header, 88 without.
    EXPECT_EQ(end, withHeader ? 96 : 88);
    EXPECT_EQ(plugin.Parameter(kTune)->Value(), -3.0);
    EXPECT_EQ(plugin.Parameter(kMidiLearn)->Value(), 1.0);
    // Eleven notifications, although some of the restored values equal those from the set-up.
    EXPECT_EQ(plugin.changed.size(), 11u);
    // Recalling loads the values from the slot again, so a restore that had changed only the live
    // parameters would show here.
    plugin.RecallPreset(0);
    EXPECT_EQ(plugin.Parameter(kFine)->Value(), 50.0) << "the restored values became the current slot's";
  }
}

TEST(PluginState, ShortStateFailsWithoutApplyingOrNotifyingAnything)
{
  Instrument plugin;
  // Moved away from their set-up values, so that a failed restore which reset parameters to
  // defaults would be noticed.
  plugin.Parameter(kMidiTune)->SetValue(1.0);
  plugin.Parameter(kLongDecay)->SetValue(1.0);
  IStateChunk chunk;
  Load(&chunk, Doubles({0.1, 0.2, 4, -7, 0.3}));  // 40 bytes
  EXPECT_EQ(plugin.UnserializeParams(&chunk, 0), -1);
  EXPECT_EQ(plugin.Parameter(kLevel)->Value(), 0.5);
  EXPECT_EQ(plugin.Parameter(kFine)->Value(), 0.0);
  EXPECT_EQ(plugin.Parameter(kMidiTune)->Value(), 1.0);
  EXPECT_EQ(plugin.Parameter(kLongDecay)->Value(), 1.0);
  EXPECT_TRUE(plugin.changed.empty());

  // The same through the host's restore: the current slot keeps its state.
  const std::vector<uint8_t> stored = Bytes(plugin.PresetSlot(0)->state);
  // Here 48 bytes, a valid header with five of the eleven values; the next line restores an empty
  // chunk. Both must fail before the slot is written.
  EXPECT_EQ(RestoreHostChunk(plugin, Concat({kHeader, Doubles({0.1, 0.2, 4, -7, 0.3})}), false), -1);
  EXPECT_EQ(RestoreHostChunk(plugin, {}, false), -1);
  EXPECT_EQ(Bytes(plugin.PresetSlot(0)->state), stored);
  EXPECT_EQ(plugin.Parameter(kLevel)->Value(), 0.5);
  EXPECT_TRUE(plugin.changed.empty());
}

TEST(PluginState, MagicWithoutVersionFailsWithoutChangingAnything)
{
  Instrument plugin;
  plugin.Parameter(kTone)->SetValue(0.7);
  // Magic alone is a damaged header, not a state without one.
  EXPECT_EQ(RestoreHostChunk(plugin, {0x74, 0x66, 0x66, 0x70}, false), -1);
  EXPECT_EQ(plugin.Parameter(kTone)->Value(), 0.7);
  EXPECT_EQ(plugin.Parameter(kLevel)->Value(), 0.5);
}

TEST(PluginState, RestoredValuesAreClampedButNotRounded)
{
  Instrument plugin;
  IStateChunk chunk;
  // Twelve values for eleven parameters: reading stops at 88 and the 99 is left over. 7.3, -1 and
  // 1000 are pulled to the limits 1, 0 and 100, while 2.4 and 0.6 lie in range and stay as they
  // are.
  Load(&chunk, Doubles({7.3, -1, 2.4, 1000, 0.5, 0.5, 0.6, 0, 0, 0, 0, 99}));
  EXPECT_EQ(plugin.UnserializeParams(&chunk, 0), 88) << "surplus ignored";
  EXPECT_EQ(plugin.Parameter(kLevel)->Value(), 1.0);
  EXPECT_EQ(plugin.Parameter(kTone)->Value(), 0.0);
  EXPECT_EQ(plugin.Parameter(kTune)->Value(), 2.4);
  EXPECT_EQ(plugin.Parameter(kFine)->Value(), 100.0);
  EXPECT_EQ(plugin.Parameter(kMidiTune)->Value(), 0.6);

  // NaN compares false with any limit, so a clamp made only of comparisons could let it through;
  // 0.0 is expected instead.
  const std::vector<uint8_t> nan = {0, 0, 0, 0, 0, 0, 0xF8, 0x7F};
  Load(&chunk, Concat({nan, Doubles({0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0})}));
  EXPECT_EQ(plugin.UnserializeParams(&chunk, 0), 88);
  EXPECT_EQ(plugin.Parameter(kLevel)->Value(), 0.0) << "a NaN in a damaged state never reaches the voice";
}

TEST(PluginState, BankRestoresNamesFlagsAndStatesThenRecallsTheCurrentSlot)
{
  Instrument plugin(3);
  // Slots 0 and 1 get different decays, 0.9 and 0.2, so the check further down can tell slot 1's
  // own state from another one.
  plugin.Parameter(kDecay)->SetValue(0.9);
  plugin.ModifyCurrentPreset(nullptr);
  ASSERT_TRUE(plugin.RecallPreset(1));
  plugin.Parameter(kDecay)->SetValue(0.2);
  plugin.ModifyCurrentPreset(nullptr);  // slot 1 keeps decay 0.2
  ASSERT_TRUE(plugin.RecallPreset(0));

  // Slot 1 has flag 0 and no values after it: a slot not in use is stored as name and flag only,
  // and the next name follows directly.
  const std::vector<uint8_t> bank = Concat({
      kHeader,
      Name(""),
      {1},
      Doubles({7.3, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0}),
      Name("Kept state"),
      {0},
      Name("Third"),
      {1},
      Doubles({0.5, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0}),
  });
  EXPECT_EQ(RestoreHostChunk(plugin, bank, true), static_cast<int>(bank.size()));
  EXPECT_STREQ(plugin.PresetName(0), "");
  EXPECT_STREQ(plugin.PresetName(1), "Kept state");
  EXPECT_STREQ(plugin.PresetName(2), "Third");
  EXPECT_FALSE(plugin.PresetSlot(1)->used);
  double decay = 0.0;
  // Slot states carry no header, so parameter n starts at byte 8 * n.
  plugin.PresetSlot(1)->state.GetDouble(&decay, 8 * kDecay);
  EXPECT_EQ(decay, 0.2) << "a slot stored as not in use keeps its state";

  // The current slot 0 was recalled last: its clamped values are live, and it
  // holds them in the layout the plugin writes itself.
  EXPECT_EQ(plugin.CurrentPreset(), 0);
  EXPECT_EQ(plugin.Parameter(kLevel)->Value(), 1.0);
  const std::vector<uint8_t> slot0 = Bytes(plugin.PresetSlot(0)->state);
  ASSERT_EQ(slot0.size(), 88u);
  // The bank held 7.3, but the slot now holds 1.0, so the clamped values were written back to it.
  EXPECT_EQ(std::vector<uint8_t>(slot0.begin(), slot0.begin() + 8), Doubles({1.0}));

  // Making the unused slot current captures the live state under a new name.
  ASSERT_TRUE(plugin.RecallPreset(1));
  EXPECT_TRUE(plugin.PresetSlot(1)->used);
  EXPECT_STREQ(plugin.PresetName(1), "user preset 1");
}

TEST(PluginState, DamagedBankChangesNoSlotAndNoParameter)
{
  // A complete first slot with values unlike the set-up's: restoring slot by slot would leave
  // "First" or its values behind before the damage is reached.
  const std::vector<uint8_t> first = Concat({Name("First"), {1}, Doubles({0.25, 0.5, 3, 0, 0.5, 0.5, 0, 0, 0, 0, 0})});
  const std::vector<uint8_t> cases[] = {
      Concat({kHeader, first, {0xFF, 0xFF, 0xFF, 0x7F}, {'x'}}),           // huge name length
      Concat({kHeader, first, Name("Second")}),                            // flag missing
      Concat({kHeader, first, Name("Second"), {1}, Doubles({0.5, 0.5})}),  // state cut off
  };
  for (const auto& bank : cases) {
    Instrument p(2);
    // Makes a slot other than 0 current, so a restore that fell back to slot 0 would show. The
    // recall's own notifications are cleared before the check.
    ASSERT_TRUE(p.RecallPreset(1));
    p.changed.clear();
    EXPECT_EQ(RestoreHostChunk(p, bank, true), -1);
    EXPECT_STREQ(p.PresetName(0), "Init");
    EXPECT_STREQ(p.PresetName(1), "Empty");
    EXPECT_EQ(p.CurrentPreset(), 1);
    EXPECT_EQ(p.Parameter(kTune)->Value(), 0.0);
    EXPECT_TRUE(p.changed.empty());
  }
}

TEST(PluginState, BankRoundTripsIntoAFreshInstance)
{
  Instrument source(3);
  source.Parameter(kFine)->SetValue(-42.0);
  source.ModifyCurrentPreset("Punch");
  source.RecallPreset(2);
  source.Parameter(kTone)->SetValue(0.125);
  // A 300-character name: however much of it the slot keeps, target and source must agree after
  // the round trip.
  source.ModifyCurrentPreset(std::string(300, 'L').c_str());
  IStateChunk bank;
  ASSERT_TRUE(WriteChunkHeader(&bank));
  ASSERT_TRUE(source.SerializePresets(&bank));

  Instrument target(3);
  EXPECT_EQ(RestoreHostChunk(target, Bytes(bank), true), bank.Size());
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(target.PresetName(i), source.PresetName(i));
    EXPECT_EQ(Bytes(target.PresetSlot(i)->state), Bytes(source.PresetSlot(i)->state)) << i;
  }
  EXPECT_EQ(target.Parameter(kFine)->Value(), -42.0) << "target's current slot 0 recalled";
  IStateChunk again;
  ASSERT_TRUE(WriteChunkHeader(&again));
  ASSERT_TRUE(target.SerializePresets(&again));
  // Saving the restored bank gives the same bytes, so nothing was lost or altered on the way.
  EXPECT_EQ(Bytes(again), Bytes(bank));
}
