/*
 * These tests cover the life of a preset slot: filled by AddPreset or FillEmptyPresets, loaded by
 * RecallPreset and written back by ModifyCurrentPreset. A slot holds a name, a used flag and a
 * chunk of doubles in parameter order, separate from the live parameters. StoredValues and
 * LiveValues read the two sides, so a test can tell whether a call changed the slot, the
 * parameters or both. Stored values may lie out of range, since clamping happens on loading.
 */
#include "tests/support/RecordingPlugin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Instrument : RecordingPlugin
{
  explicit Instrument(int presetCount = 1) : RecordingPlugin(TamblorConfig(presetCount))
  {
    SetupTamblorParameters(*this);
  }
};

// Decodes a slot by reading doubles until its chunk ends. GetDouble returns the next read position
// or a negative number on failure; a failed read ends the loop and adds no value. Eleven values
// move the position from 0 to 88 in steps of 8.
std::vector<double> StoredValues(const IPresetSlot& slot)
{
  std::vector<double> values;
  for (int position = 0; position >= 0 && position < slot.state.Size();) {
    double v = 0.0;
    position = slot.state.GetDouble(&v, position);
    if (position >= 0) {
      values.push_back(v);
    }
  }
  return values;
}

std::vector<double> LiveValues(IAudioPlugin& plugin)
{
  std::vector<double> values;
  for (int i = 0; i < plugin.ParameterCount(); ++i) {
    values.push_back(plugin.Parameter(i)->Value());
  }
  return values;
}

// Indexed by the parameter constants, so kTune reads the entry at 2. A new plugin and the Init
// preset both hold these values.
const std::vector<double> kSetupValues = {0.5, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0};

}  // namespace

TEST(Presets, StartUpGivesOneProgramNamedInit)
{
  Instrument plugin;
  AddTamblorInitPreset(plugin);
  // The only slot is already used, so filling must leave its name and values alone.
  plugin.FillEmptyPresets(plugin.PresetCount());
  EXPECT_EQ(plugin.PresetCount(), 1);
  EXPECT_STREQ(plugin.PresetName(0), "Init");
  EXPECT_TRUE(plugin.PresetSlot(0)->used);
  EXPECT_EQ(plugin.CurrentPreset(), 0);
  EXPECT_EQ(StoredValues(*plugin.PresetSlot(0)), kSetupValues);
  EXPECT_STREQ(plugin.PresetName(-1), "");
  EXPECT_STREQ(plugin.PresetName(1), "");
  EXPECT_EQ(plugin.PresetSlot(1), nullptr);
}

TEST(Presets, AddPresetReadsIntsForSteppedKindsAndStoresValuesUnchanged)
{
  Instrument plugin(2);
  plugin.Parameter(kLevel)->SetValue(0.9);
  // Values follow parameter order, with stepped parameters passed as ints and the others as
  // doubles. Keep the literal types when editing: 40 and 40.0 are not interchangeable here.
  plugin.AddPreset("Wild", 7.3, 0.25, 40, -100, 0.125, 0.75, 1, 0, 1, 0, 1);
  EXPECT_EQ(StoredValues(*plugin.PresetSlot(0)),
            (std::vector<double>{7.3, 0.25, 40, -100, 0.125, 0.75, 1, 0, 1, 0, 1}));
  EXPECT_EQ(plugin.Parameter(kLevel)->Value(), 0.9) << "live parameters are not touched";

  ASSERT_TRUE(plugin.RecallPreset(0));
  // Loading brings 7.3 down to 1.0 and 40 down to 12, while -100 is the lower limit of its range
  // and stays.
  EXPECT_EQ(LiveValues(plugin), (std::vector<double>{1.0, 0.25, 12, -100, 0.125, 0.75, 1, 0, 1, 0, 1}))
      << "clamped when loaded";

  plugin.AddPreset("Second", 0.1, 0.1, 1, 1, 0.1, 0.1, 0, 0, 0, 0, 0);
  // Both slots are taken, so this call has no effect and slot 1 keeps the values of "Second".
  plugin.AddPreset("Ignored", 0.2, 0.2, 2, 2, 0.2, 0.2, 0, 0, 0, 0, 0);
  EXPECT_STREQ(plugin.PresetName(1), "Second");
  EXPECT_EQ(StoredValues(*plugin.PresetSlot(1))[2], 1.0);
}

TEST(Presets, FillEmptyPresetsUsesTheLiveStateAndStopsWhenFull)
{
  Instrument plugin(3);
  AddTamblorInitPreset(plugin);
  plugin.Parameter(kTune)->SetValue(5.0);  // after AddPreset: the fill takes the live values
  plugin.FillEmptyPresets(3);
  for (int i = 1; i < 3; ++i) {
    EXPECT_STREQ(plugin.PresetName(i), "Empty");
    EXPECT_TRUE(plugin.PresetSlot(i)->used);
    EXPECT_EQ(StoredValues(*plugin.PresetSlot(i))[kTune], 5.0);
  }
  // Filling skips used slots, so slot 0 keeps tune 0 although the live value is 5.
  EXPECT_STREQ(plugin.PresetName(0), "Init");
  EXPECT_EQ(StoredValues(*plugin.PresetSlot(0))[kTune], 0.0);
}

TEST(Presets, RecallOfAnUnusedSlotNamesItAfterTheUserPresetsAlreadyThere)
{
  Instrument plugin(4);
  AddTamblorInitPreset(plugin);
  plugin.ModifyCurrentPreset("my user preset");  // a host-given name that counts
  plugin.Parameter(kDecay)->SetValue(0.8);

  ASSERT_TRUE(plugin.RecallPreset(2));
  // The number comes from the names already present, not from the slot index: one name contains
  // "user preset", so slot 2 becomes number 2, and slot 1, recalled later, becomes number 3.
  EXPECT_STREQ(plugin.PresetName(2), "user preset 2");
  EXPECT_EQ(plugin.CurrentPreset(), 2);
  EXPECT_EQ(plugin.presetChanges, 1);
  EXPECT_EQ(StoredValues(*plugin.PresetSlot(2))[kDecay], 0.8) << "the slot captures the live state";
  EXPECT_EQ(plugin.Parameter(kDecay)->Value(), 0.8);

  ASSERT_TRUE(plugin.RecallPreset(1));
  EXPECT_STREQ(plugin.PresetName(1), "user preset 3");

  Instrument fresh(2);
  ASSERT_TRUE(fresh.RecallPreset(1));
  EXPECT_STREQ(fresh.PresetName(1), "user preset 1");
}

TEST(Presets, RecallLoadsClampedValuesAndNotifiesEveryParameter)
{
  Instrument plugin(2);
  AddTamblorInitPreset(plugin);
  plugin.FillEmptyPresets(2);
  // Moves a live value away from the preset, so that equal values afterwards prove a real load.
  plugin.Parameter(kFine)->SetValue(33.0);
  plugin.changed.clear();

  ASSERT_TRUE(plugin.RecallPreset(0));
  EXPECT_EQ(LiveValues(plugin), kSetupValues);
  EXPECT_EQ(plugin.changed.size(), 11u);

  // Rejected indexes must leave the current preset unchanged as well as return false.
  EXPECT_FALSE(plugin.RecallPreset(2));
  EXPECT_FALSE(plugin.RecallPreset(-1));
  EXPECT_EQ(plugin.CurrentPreset(), 0);

  // A used slot whose state is gone fails to load; the current index stays.
  plugin.PresetSlot(1)->state.Clear();
  EXPECT_FALSE(plugin.RecallPreset(1));
  EXPECT_EQ(plugin.CurrentPreset(), 0);
}

TEST(Presets, SwitchingProgramsKeepsEditsWithTheSlotTheyWereMadeIn)
{
  Instrument plugin(2);
  AddTamblorInitPreset(plugin);
  plugin.FillEmptyPresets(2);
  auto switchTo = [&plugin](int n) {  // the host's program switch without state chunks
    // Has to come first: it saves the live values into the slot being left, and the recall then
    // overwrites them. The null name keeps the slot's own name.
    plugin.ModifyCurrentPreset(nullptr);
    plugin.RecallPreset(n);
  };
  plugin.Parameter(kTone)->SetValue(0.1);
  switchTo(1);
  // Slot 1 was filled before the edit, so it still holds 0.5; the 0.1 went to slot 0 and returns
  // when that slot is recalled.
  EXPECT_EQ(plugin.Parameter(kTone)->Value(), 0.5);
  plugin.Parameter(kTone)->SetValue(0.9);
  switchTo(0);
  EXPECT_EQ(plugin.Parameter(kTone)->Value(), 0.1);
  switchTo(1);
  EXPECT_EQ(plugin.Parameter(kTone)->Value(), 0.9);
  EXPECT_STREQ(plugin.PresetName(0), "Init");
  EXPECT_STREQ(plugin.PresetName(1), "Empty");
}

TEST(Presets, ModifyCurrentPresetRenamesOnlyWithARealName)
{
  Instrument plugin;
  AddTamblorInitPreset(plugin);
  plugin.Parameter(kLevel)->SetValue(0.2);
  // An empty name still saves the state, as the stored 0.2 shows; only the renaming is skipped.
  plugin.ModifyCurrentPreset("");
  EXPECT_STREQ(plugin.PresetName(0), "Init");
  EXPECT_EQ(StoredValues(*plugin.PresetSlot(0))[kLevel], 0.2);
  plugin.ModifyCurrentPreset(nullptr);
  EXPECT_STREQ(plugin.PresetName(0), "Init");
  plugin.ModifyCurrentPreset("Deep");
  EXPECT_STREQ(plugin.PresetName(0), "Deep");

  const std::string longName(400, 'z');
  plugin.ModifyCurrentPreset(longName.c_str());
  // Names are cut to 255 characters, and AddPreset applies the same limit below.
  EXPECT_EQ(std::string(plugin.PresetName(0)), longName.substr(0, 255));

  Instrument unused;
  unused.ModifyCurrentPreset("Named");
  EXPECT_FALSE(unused.PresetSlot(0)->used) << "the used flag is not changed";
  EXPECT_STREQ(unused.PresetName(0), "Named");

  Instrument longAdd;
  longAdd.AddPreset(longName.c_str(), 0.5, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0);
  EXPECT_EQ(std::string(longAdd.PresetName(0)), longName.substr(0, 255));
}
