/*
 * These tests cover how a layout text becomes channel counts and how those counts bound the later
 * calls. The text is read at construction into a list of layouts, and the largest input and output
 * counts decide how many channels exist. LegalIO searches the list, while the connection calls and
 * KeepStereoOnly work on the channels.
 */
#include "tests/support/RecordingPlugin.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

TEST(ChannelLayouts, ParsedInTextOrderWithChannelRecordsForTheLargestCounts)
{
  // Each case pairs a text with the layouts in order and the resulting channel counts. The two
  // maxima are taken separately, and a negative count stays in its layout but yields no channels,
  // so "-1-2" gives 0 inputs and 2 outputs.
  const struct
  {
    const char* text;
    std::vector<std::pair<int, int>> layouts;
    int inputs, outputs;
  } cases[] = {
      {"0-1 0-2", {{0, 1}, {0, 2}}, 0, 2},
      {"1-1 2-2", {{1, 1}, {2, 2}}, 2, 2},
      {"4-4", {{4, 4}}, 4, 4},
      {"x-2 1-1", {{0, 0}, {1, 1}}, 1, 1},  // an unreadable entry counts 0 and is kept
      {"3", {{3, 0}}, 3, 0},
      {"0-1  0-2", {{0, 1}, {0, 2}, {0, 2}}, 0, 2},  // two spaces repeat the next entry
      {"-1-2", {{-1, 2}}, 0, 2},
  };
  for (const auto& c : cases) {
    IAudioPluginConfig config;
    config.channelLayouts = c.text;
    RecordingPlugin plugin(config);
    // This must stop the test on a mismatch, since the loop below indexes c.layouts with the
    // plugin's own count.
    ASSERT_EQ(plugin.ChannelLayoutCount(), static_cast<int>(c.layouts.size())) << c.text;
    for (int i = 0; i < plugin.ChannelLayoutCount(); ++i) {
      EXPECT_EQ(plugin.ChannelLayout(i)->inputs, c.layouts[i].first) << c.text << " #" << i;
      EXPECT_EQ(plugin.ChannelLayout(i)->outputs, c.layouts[i].second) << c.text << " #" << i;
    }
    EXPECT_EQ(plugin.ChannelLayout(plugin.ChannelLayoutCount()), nullptr);
    EXPECT_EQ(plugin.InputCount(), c.inputs) << c.text;
    EXPECT_EQ(plugin.OutputCount(), c.outputs) << c.text;
  }
}

TEST(ChannelLayouts, LegalIOMatchesAnyCountForNegatives)
{
  IAudioPluginConfig instrument;
  instrument.channelLayouts = "0-1 0-2";
  RecordingPlugin drum(instrument);
  EXPECT_TRUE(drum.LegalIO(0, 2));
  EXPECT_TRUE(drum.LegalIO(0, 1));
  // A negative count is a wildcard for its side only: (0, -1) needs some layout with 0 inputs, and
  // (1, -1) fails because neither layout has 1 input.
  EXPECT_TRUE(drum.LegalIO(0, -1));
  EXPECT_TRUE(drum.LegalIO(-1, -1));
  EXPECT_FALSE(drum.LegalIO(1, -1));
  EXPECT_FALSE(drum.LegalIO(2, 2));
  EXPECT_FALSE(drum.LegalIO(0, 3));

  IAudioPluginConfig effect;
  effect.channelLayouts = "1-1 2-2";
  RecordingPlugin fx(effect);
  EXPECT_TRUE(fx.LegalIO(1, -1));
  EXPECT_TRUE(fx.LegalIO(2, 2));
  // Both numbers occur in the text, but not in the same layout, so the pair is refused.
  EXPECT_FALSE(fx.LegalIO(1, 2));

  IAudioPluginConfig none;
  none.channelLayouts = nullptr;
  RecordingPlugin empty(none);
  // Even two wildcards need a layout to match, and a null text yields none.
  EXPECT_FALSE(empty.LegalIO(-1, -1));
  EXPECT_EQ(empty.OutputCount(), 0);
}

TEST(ChannelLayouts, ConnectionIsClippedToTheChannelsThatExist)
{
  IAudioPluginConfig config;
  config.channelLayouts = "3-3";
  RecordingPlugin plugin(config);
  EXPECT_FALSE(plugin.IsInputConnected(0));
  EXPECT_FALSE(plugin.IsOutputConnected(0));

  // Channels 1 to 10 are requested and only 1 and 2 exist; the rest of the range is ignored.
  plugin.SetOutputsConnected(1, 10, true);
  EXPECT_FALSE(plugin.IsOutputConnected(0));
  EXPECT_TRUE(plugin.IsOutputConnected(1));
  EXPECT_TRUE(plugin.IsOutputConnected(2));
  EXPECT_FALSE(plugin.IsOutputConnected(3));
  // A range may start below zero or carry the largest int as its count; neither may reach outside
  // channels 0 to 2.
  plugin.SetInputsConnected(-1, 2, true);
  plugin.SetInputsConnected(0, 2147483647, true);
  EXPECT_TRUE(plugin.IsInputConnected(2));
  EXPECT_FALSE(plugin.IsInputConnected(-1));
  EXPECT_STREQ(plugin.InputLabel(0), "");
  EXPECT_STREQ(plugin.OutputLabel(7), "");
}

TEST(ChannelLayouts, KeepStereoOnlyDropsExtraInputsAndOpensExtraOutputs)
{
  IAudioPluginConfig wide;
  wide.channelLayouts = "4-4";
  RecordingPlugin plugin(wide);
  // Inputs start connected and outputs disconnected, so each change from channel 2 upward shows,
  // and channels 0 and 1 can be seen to keep their state.
  plugin.SetInputsConnected(0, 4, true);
  plugin.SetOutputsConnected(0, 4, false);
  plugin.KeepStereoOnly();
  const bool inputs[] = {true, true, false, false};
  const bool outputs[] = {false, false, true, true};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(plugin.IsInputConnected(i), inputs[i]) << i;
    EXPECT_EQ(plugin.IsOutputConnected(i), outputs[i]) << i;
  }

  IAudioPluginConfig drum;
  drum.channelLayouts = "0-1 0-2";
  RecordingPlugin stereo(drum);
  stereo.SetOutputsConnected(0, 2, true);
  stereo.KeepStereoOnly();
  EXPECT_TRUE(stereo.IsOutputConnected(0));
  EXPECT_TRUE(stereo.IsOutputConnected(1));
  EXPECT_EQ(stereo.InputCount(), 0);
}
