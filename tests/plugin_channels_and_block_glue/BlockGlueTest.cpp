/*
 * These tests drive the path from host buffers through RenderBlock and back, for float and double
 * hosts. A test fixes the layout and the connections, sets a maximum block length, then binds host
 * buffers and calls a render method, which ends in RenderBlock with one pointer per channel. The
 * base pass-through shows where samples are routed, while PatternPlugin writes values that name
 * their channel and frame. The order matters: SetMaxBlockFrames clears the conversion buffers when
 * the size changes, so binding comes after it.
 */
#include "tests/support/AllocationWatch.h"
#include "tests/support/RecordingPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Writes a recognisable pattern (channel * 1000 + frame + 1) to every output
// and keeps what it saw of the inputs.
class PatternPlugin : public RecordingPlugin
{
public:
  using RecordingPlugin::RecordingPlugin;
  // Replaces the inherited pass-through, so outputs depend only on channel and frame. The input is
  // read only when there is a channel and at least one frame; otherwise the recorded sample is
  // 0.0, which keeps a layout such as "0-2" from touching in[0].
  void RenderBlock(double** in, double** out, int frames) override
  {
    renderedFrames = frames;
    firstInputSample = InputCount() > 0 && frames > 0 ? in[0][0] : 0.0;
    for (int c = 0; c < OutputCount(); ++c) {
      for (int f = 0; f < frames; ++f) {
        // Channel 1, frame 0 gives 1001. Values this small are exact in float as well, so the
        // tests can compare with plain equality.
        out[c][f] = c * 1000 + f + 1;
      }
    }
  }
  // The start value -1 differs from the 0 that a block with a negative length reports, so a render
  // that never happened can't pass for an empty one.
  int renderedFrames = -1;
  double firstInputSample = 0.0;
};

IAudioPluginConfig Layout(const char* text)
{
  IAudioPluginConfig config;
  config.channelLayouts = text;
  return config;
}

// Builds the array of channel pointers that the bind calls take. The pointers refer to the storage
// of the inner vectors, so the buffers must outlive the result and must not be resized;
// overwriting their samples is fine.
template <typename T>
std::vector<T*> Pointers(std::vector<std::vector<T>>& buffers)
{
  std::vector<T*> pointers;
  for (auto& b : buffers) {
    pointers.push_back(b.data());
  }
  return pointers;
}

}  // namespace

TEST(BlockGlue, DefaultRenderPassesInputsThroughAndSilencesTheRest)
{
  RecordingPlugin plugin(Layout("1-3"));
  plugin.SetInputsConnected(0, 1, true);
  plugin.SetOutputsConnected(0, 3, true);
  plugin.SetMaxBlockFrames(4);
  std::vector<std::vector<double>> in = {{1, 2, 3, 4}};
  // The 9.0 filling makes silence visible: channels 1 and 2 have no matching input, and they only
  // compare equal to zero if the render really writes zeros.
  std::vector<std::vector<double>> out(3, std::vector<double>(4, 9.0));
  auto inPtr = Pointers(in);
  auto outPtr = Pointers(out);
  plugin.BindInputs(1, inPtr.data(), 4);
  plugin.BindOutputs(3, outPtr.data());
  plugin.RenderDoubleBlock(4);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], std::vector<double>(4, 0.0));
  EXPECT_EQ(out[2], std::vector<double>(4, 0.0));
}

TEST(BlockGlue, DisconnectedChannelsReadSilenceAndConsumeNoHostBuffer)
{
  RecordingPlugin plugin(Layout("3-3"));
  plugin.SetInputsConnected(0, 3, true);
  plugin.SetOutputsConnected(0, 3, true);
  plugin.SetInputsConnected(1, 1, false);
  plugin.SetOutputsConnected(1, 1, false);
  plugin.SetMaxBlockFrames(3);
  // There are two host buffers for three channels, because channel 1 is disconnected on both
  // sides. The host array holds connected channels only.
  std::vector<std::vector<float>> in = {{1, 2, 3}, {7, 8, 9}};
  std::vector<std::vector<float>> out(2, std::vector<float>(3, -5.0f));
  auto inPtr = Pointers(in);
  auto outPtr = Pointers(out);

  // The 3 counts plugin channels, not host buffers. Channel 0 takes buffer 0, channel 1 takes none
  // and channel 2 takes buffer 1, so a third entry of inPtr must not be read.
  plugin.BindInputs(3, inPtr.data(), 3);
  plugin.BindOutputs(3, outPtr.data());
  double** inputs = plugin.InputPointers();
  EXPECT_EQ(inputs[0][2], 3.0);
  EXPECT_EQ(inputs[1][0], 0.0) << "disconnected input reads silence";
  EXPECT_EQ(inputs[2][0], 7.0) << "second host buffer goes to the next connected input";
  plugin.RenderFloatBlock(3);
  // Pass-through: input 0 -> host buffer 0, input 2 -> host buffer 1; output 1 is discarded.
  EXPECT_EQ(out[0], (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(out[1], (std::vector<float>{7, 8, 9}));
}

TEST(BlockGlue, FloatRenderOverwritesAndAddVariantAccumulates)
{
  PatternPlugin plugin(Layout("0-2"));
  plugin.SetOutputsConnected(0, 2, true);
  plugin.SetMaxBlockFrames(4);
  std::vector<std::vector<float>> out(2, std::vector<float>(4, 0.5f));
  auto outPtr = Pointers(out);

  plugin.BindOutputs(2, outPtr.data());
  plugin.RenderFloatBlockAdd(4);
  // Each sample is the old 0.5 plus the pattern: frame 0 of channel 1 gives 0.5 + 1001 = 1001.5.
  EXPECT_EQ(out[0], (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f}));
  EXPECT_EQ(out[1], (std::vector<float>{1001.5f, 1002.5f, 1003.5f, 1004.5f}));

  plugin.BindOutputs(2, outPtr.data());
  plugin.RenderFloatBlock(4);
  // The buffers still hold the accumulated sums here, so plain pattern values prove that this
  // variant replaces instead of adding.
  EXPECT_EQ(out[0], (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(out[1], (std::vector<float>{1001, 1002, 1003, 1004}));
}

TEST(BlockGlue, OutputsNotHandedABufferThisBlockNeverReachAnOldOne)
{
  PatternPlugin plugin(Layout("0-2"));
  plugin.SetOutputsConnected(0, 2, true);
  plugin.SetMaxBlockFrames(2);
  std::vector<std::vector<double>> first(2, std::vector<double>(2, 0.0));
  auto firstPtr = Pointers(first);
  plugin.BindOutputs(2, firstPtr.data());
  plugin.RenderDoubleBlock(2);
  ASSERT_EQ(first[1][0], 1001.0);

  std::vector<std::vector<double>> second(1, std::vector<double>(2, 0.0));
  auto secondPtr = Pointers(second);
  // Marks the old buffer. A second write through the stale pointer would put 1001 back here.
  first[1][0] = -1.0;
  // Only output 0 gets a buffer this time, though output 1 is still connected and PatternPlugin
  // still writes to it. That channel has to land somewhere other than first[1].
  plugin.BindOutputs(1, secondPtr.data());
  plugin.RenderDoubleBlock(2);
  EXPECT_EQ(second[0][0], 1.0);
  EXPECT_EQ(first[1][0], -1.0) << "output 1 wrote into the previous block's buffer";
}

TEST(BlockGlue, BlocksLongerThanTheBuffersAreClampedNotOverrun)
{
  // Sanitizers catch any write past the 8-frame conversion buffers.
  PatternPlugin plugin(Layout("1-2"));
  plugin.SetInputsConnected(0, 1, true);
  plugin.SetOutputsConnected(0, 2, true);
  plugin.SetMaxBlockFrames(8);
  std::vector<std::vector<float>> in(1, std::vector<float>(32, 0.25f));
  std::vector<std::vector<float>> out(2, std::vector<float>(32, 9.0f));
  auto inPtr = Pointers(in);
  auto outPtr = Pointers(out);

  plugin.BindInputs(1, inPtr.data(), 32);
  plugin.BindOutputs(2, outPtr.data());
  // The host asks for 32 frames but the buffers hold 8, so RenderBlock sees 8. Frame 7 carries 7 +
  // 1 = 8, the last pattern value, and frames 8 to 31 are zeroed.
  plugin.RenderFloatBlock(32);
  EXPECT_EQ(plugin.renderedFrames, 8);
  EXPECT_EQ(plugin.firstInputSample, 0.25);
  EXPECT_EQ(out[0][7], 8.0f);
  EXPECT_EQ(out[0][8], 0.0f) << "frames that could not be rendered are silence";
  EXPECT_EQ(out[1][31], 0.0f);

  // Restores a known base for the add variant: frame 0 becomes 9 + 1 = 10, while frame 8 lies past
  // the limit and keeps its 9.
  std::fill(out[0].begin(), out[0].end(), 9.0f);
  plugin.BindOutputs(2, outPtr.data());
  plugin.RenderFloatBlockAdd(32);
  EXPECT_EQ(out[0][0], 10.0f);
  EXPECT_EQ(out[0][8], 9.0f) << "the add variant leaves what it cannot render alone";

  // Only the frame count that reaches RenderBlock is checked here: 1000 is cut to 8 and -5 is
  // raised to 0.
  plugin.RenderDoubleBlock(1000);
  EXPECT_EQ(plugin.renderedFrames, 8);
  plugin.RenderFloatBlock(-5);
  EXPECT_EQ(plugin.renderedFrames, 0);
}

TEST(BlockGlue, BindingRenderingAndConvertingAllocateNothing)
{
  PatternPlugin plugin(Layout("2-2"));
  plugin.SetInputsConnected(0, 2, true);
  plugin.SetOutputsConnected(0, 2, true);
  plugin.SetMaxBlockFrames(64);
  std::vector<std::vector<float>> in(2, std::vector<float>(64, 0.1f));
  std::vector<std::vector<float>> out(2, std::vector<float>(64, 0.0f));
  std::vector<std::vector<double>> in64(2, std::vector<double>(64, 0.1));
  std::vector<std::vector<double>> out64(2, std::vector<double>(64, 0.0));
  auto inPtr = Pointers(in);
  auto outPtr = Pointers(out);
  auto in64Ptr = Pointers(in64);
  auto out64Ptr = Pointers(out64);

  {
    // The watch starts after the vectors and the plugin buffers exist, so it counts only what
    // binding and rendering do. Setup moved into this scope would break the zero.
    AllocationWatch watch;
    for (int block = 0; block < 10; ++block) {
      plugin.BindInputs(2, inPtr.data(), 64);
      plugin.BindOutputs(2, outPtr.data());
      plugin.RenderFloatBlock(64);
      plugin.RenderFloatBlockAdd(64);
      plugin.BindInputs(2, in64Ptr.data(), 64);
      plugin.BindOutputs(2, out64Ptr.data());
      plugin.RenderDoubleBlock(64);
    }
    EXPECT_EQ(watch.Seen(), 0);
  }
  // Channel 1, frame 63 is 1000 + 63 + 1 = 1064, which shows that the double path rendered up to
  // its last frame.
  EXPECT_EQ(out64[1][63], 1064.0);

  // A counter that never counts would also pass the zero check above. Growing from 64 to 128
  // frames must allocate, so this proves that the watch works.
  AllocationWatch watch;
  plugin.SetMaxBlockFrames(128);
  EXPECT_GT(watch.Seen(), 0) << "the counter sees the buffers being made";
}

TEST(BlockGlue, NewBlockSizeClearsConversionBuffersSameSizeDoesNot)
{
  RecordingPlugin plugin(Layout("1-1"));
  plugin.SetInputsConnected(0, 1, true);
  plugin.SetOutputsConnected(0, 1, true);
  plugin.SetMaxBlockFrames(4);
  EXPECT_EQ(plugin.MaxBlockFrames(), 4);
  std::vector<std::vector<float>> in = {{1, 2, 3, 4}};
  auto inPtr = Pointers(in);
  plugin.BindInputs(1, inPtr.data(), 4);
  ASSERT_EQ(plugin.InputPointers()[0][3], 4.0);

  plugin.SetMaxBlockFrames(4);
  EXPECT_EQ(plugin.InputPointers()[0][3], 4.0) << "same size keeps the buffers";

  plugin.SetMaxBlockFrames(16);
  EXPECT_EQ(plugin.MaxBlockFrames(), 16);
  for (int f = 0; f < 16; ++f) {
    // The pointers are fetched anew for each check, because a size change may replace the buffers
    // and leave earlier pointers stale.
    EXPECT_EQ(plugin.InputPointers()[0][f], 0.0) << f;
  }

  plugin.BindInputs(1, inPtr.data(), 4);
  // Disconnecting after the bind must take effect at once, with no new bind or render in between.
  plugin.SetInputsConnected(0, 1, false);
  EXPECT_EQ(plugin.InputPointers()[0][0], 0.0) << "a disconnected input reads silence, not the last block";
}
