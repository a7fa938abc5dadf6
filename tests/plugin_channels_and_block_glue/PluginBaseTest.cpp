/*
 * These tests pin the base behaviour that a concrete plugin inherits: construction defaults, name
 * limits, parameter access, editor changes, state comparison and the default hooks. Most use
 * Instrument, which adds eleven parameters to a configured RecordingPlugin; a few use a bare
 * config to isolate one field. The recorder's lists of automation, change and MIDI calls show
 * which notifications went out and in what order.
 */
#include "tests/support/RecordingPlugin.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

struct Instrument : RecordingPlugin
{
  Instrument() : RecordingPlugin(TamblorConfig()) { SetupTamblorParameters(*this); }
};

}  // namespace

TEST(PluginBase, ConstructionCopiesIdentityAndLeavesDefaults)
{
  Instrument plugin;
  EXPECT_STREQ(plugin.EffectName(), "Velmoran Dromka");
  EXPECT_STREQ(plugin.ProductName(), "");
  EXPECT_STREQ(plugin.MakerName(), "Velmoran Instruments");
  EXPECT_EQ(plugin.UniqueId(), 0x56646B31);
  EXPECT_EQ(plugin.MakerId(), 0x2D56492D);
  EXPECT_EQ(plugin.DecimalVersion(), 10101);
  EXPECT_EQ(plugin.HostKind(), -1);
  EXPECT_EQ(plugin.IdentifyHost(), -1);
  EXPECT_EQ(plugin.PluginApi(), 0);
  EXPECT_EQ(plugin.SampleRate(), 44100.0);
  EXPECT_EQ(plugin.MaxBlockFrames(), 0);
  EXPECT_EQ(plugin.CurrentPreset(), 0);
  EXPECT_EQ(plugin.Editor(), nullptr);
  EXPECT_TRUE(plugin.IsInstrument());
  EXPECT_FALSE(plugin.StateChunks());
  EXPECT_EQ(plugin.ParameterCount(), 11);
  EXPECT_EQ(plugin.PresetCount(), 1);
  // The slot exists before any preset is added, but it is unused and carries the placeholder name
  // "empty".
  EXPECT_STREQ(plugin.PresetName(0), "empty");
  EXPECT_FALSE(plugin.PresetSlot(0)->used);
  EXPECT_EQ(plugin.InputCount(), 0);
  EXPECT_EQ(plugin.OutputCount(), 2);
  EXPECT_EQ(plugin.ChannelLayoutCount(), 2);

  IAudioPluginConfig versions;
  versions.version = 0x020A03;
  versions.latency = 64;
  RecordingPlugin other(versions);
  // The packed bytes 2, 10 and 3 become 2 * 10000 + 10 * 100 + 3 = 21003, so each part takes two
  // decimal digits.
  EXPECT_EQ(other.DecimalVersion(), 21003);
  EXPECT_EQ(other.ProcessingDelay(), 64);
  other.SetProcessingDelay(12);
  EXPECT_EQ(other.ProcessingDelay(), 12);
}

TEST(PluginBase, NamesLongerThanTheirFieldsAreCut)
{
  const std::string longName(300, 'q');
  IAudioPluginConfig config;
  config.effectName = longName.c_str();
  // A null name is accepted and reads back as an empty string.
  config.productName = nullptr;
  config.makerName = longName.c_str();
  RecordingPlugin plugin(config);
  EXPECT_EQ(std::string(plugin.EffectName()), longName.substr(0, 127));
  EXPECT_STREQ(plugin.ProductName(), "");
  EXPECT_EQ(std::string(plugin.MakerName()), longName.substr(0, 127));
}

TEST(PluginBase, ParameterIndexOutOfRangeIsNull)
{
  Instrument plugin;
  EXPECT_NE(plugin.Parameter(0), nullptr);
  EXPECT_NE(plugin.Parameter(10), nullptr);
  EXPECT_EQ(plugin.Parameter(-1), nullptr);
  EXPECT_EQ(plugin.Parameter(11), nullptr);
  // Indexes just outside 0..10 are dropped before anything is announced, hence the empty log.
  plugin.ParameterFromEditor(11, 0.5);
  plugin.ParameterFromEditor(-1, 0.5);
  EXPECT_TRUE(plugin.log.empty());
}

TEST(PluginBase, EditorChangeStoresRoundedValueAutomatesWithReceivedOne)
{
  Instrument plugin;
  plugin.ParameterFromEditor(kTune, 0.53);
  // 0.53 maps to -12 + 0.53 * 24 = 0.72, which is stored as the whole step 1. The host still
  // receives the unrounded 0.53, and it is told before the change hook runs.
  EXPECT_EQ(plugin.Parameter(kTune)->Value(), 1.0);
  ASSERT_EQ(plugin.automated.size(), 1u);
  EXPECT_EQ(plugin.automated[0].first, kTune);
  EXPECT_EQ(plugin.automated[0].second, 0.53);
  EXPECT_EQ(plugin.log, (std::vector<std::string>{"automate 2", "changed 2"}));
}

TEST(PluginBase, NotifyAllParametersWalksEveryIndexUpward)
{
  Instrument plugin;
  plugin.NotifyAllParameters();
  EXPECT_EQ(plugin.changed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(PluginBase, StateMatchesWithinFloatPrecision)
{
  Instrument plugin;
  // The leading 99 is a decoy. Comparison starts at the given index, so 1 lines the rest up with
  // the parameters, while 0 compares 99 with the first one.
  std::vector<double> values = {99, 0.5, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0};
  EXPECT_TRUE(plugin.StateMatches(values.data(), 1));
  EXPECT_FALSE(plugin.StateMatches(values.data(), 0));

  const struct
  {
    // Replaces the first compared value, whose live counterpart is 0.5. A gap of 1e-7 passes
    // although it exceeds one float step there (about 6e-8), so casting both sides to float and
    // testing equality would be too strict. The huge values don't fit a float, and NaN makes every
    // ordered comparison false, so a check written as "difference > tolerance" would let it
    // through.
    double level;
    bool matches;
  } cases[] = {
      {0.5 + 1e-7, true},
      {0.5 - 1e-7, true},
      {0.5 + 1e-4, false},
      {0.5 - 1e-4, false},
      {1e300, false},
      {-1e300, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    values[1] = c.level;
    EXPECT_EQ(plugin.StateMatches(values.data(), 1), c.matches) << c.level;
  }

  IAudioPluginConfig empty;
  RecordingPlugin none(empty);
  // With no parameters there is nothing to read, so null data is acceptable and counts as a match.
  EXPECT_TRUE(none.StateMatches(nullptr, 0));
}

TEST(PluginBase, DefaultHooksAnswerNeutrally)
{
  Instrument plugin;
  IMidiEvent note;
  // A note-on for key 36 with velocity 100. The default handler is expected to pass it on to the
  // host.
  note.statusByte = 0x90;
  note.dataByte1 = 36;
  note.dataByte2 = 100;
  plugin.HandleMidiMessage(&note);
  ASSERT_EQ(plugin.sentMidi.size(), 1u) << "MIDI thru";
  EXPECT_EQ(plugin.sentMidi[0].dataByte1, 36);

  // Filled in advance so that the check below fails unless the call clears the name even when it
  // returns false.
  char keyName[64] = "stale";
  EXPECT_FALSE(plugin.GetMidiKeyName(36, keyName));
  EXPECT_STREQ(keyName, "");
  EXPECT_FALSE(plugin.SendSysExToHost(nullptr));
  EXPECT_FALSE(plugin.HostIsRenderingOffline());
  EXPECT_FALSE(plugin.SpareQuery());
  plugin.AttachEditor(nullptr);
  EXPECT_EQ(plugin.Editor(), nullptr);
  plugin.RefreshParamControls();  // no editor: nothing to do

  // The lock is re-entrant: a save nests inside a held lock.
  IStateChunk chunk;
  plugin.plugLock.Lock();
  plugin.plugLock.Lock();
  EXPECT_TRUE(plugin.SaveState(&chunk));
  plugin.plugLock.Unlock();
  plugin.plugLock.Unlock();
  // Eleven parameters at 8 bytes per double make 88, with no header or names in the chunk.
  EXPECT_EQ(chunk.Size(), 88);
}
