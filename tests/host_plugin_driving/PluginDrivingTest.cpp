/*
 * Drives the probe plugin through hostkit and checks both sides of the exchange: the audio that
 * comes back and what the probe noted about its host. LoadOpen gives a test a fresh instance,
 * RenderProbe sends a timeline through hostkit's Renderer in a chosen block pattern and collects
 * both channels as doubles, and Observed reads the probe's counters through its dispatcher. The
 * counts add up over an instance's life, so a test reads them after the render they describe. The
 * build must define PROBE_PATH, PROBE_MAIN_ONLY_PATH and NO_ENTRY_PATH.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/host_plugin_driving/ProbePlugin.h"
#include "tools/hostkit/Plugin.h"
#include "tools/hostkit/PresetTransfer.h"
#include "tools/hostkit/Renderer.h"

namespace {

using hostkit::Plugin;
using hostkit::TimelineEvent;

// A failed load is recorded as a test failure but still returns null, so callers assert on the
// pointer before using it.
std::unique_ptr<Plugin> LoadOpen(const char* path)
{
  std::string error;
  std::unique_ptr<Plugin> plugin = Plugin::Load(path, &error);
  EXPECT_TRUE(plugin) << error;
  if (plugin) {
    plugin->Open();
    plugin->SetSampleRate(48000.0);
  }
  return plugin;
}

// The probe answers 0 both for a query outside its 16 counters and for a counter that never moved.
intptr_t Observed(Plugin& plugin, ProbeQuery query)
{
  return plugin.Dispatch(effVendorSpecific, kProbeVendorIndex, query);
}

struct Rendered
{
  std::vector<double> left, right;
};

Rendered RenderProbe(Plugin& plugin, const std::vector<TimelineEvent>& events, std::vector<int> blocks, int64_t frames,
                     bool doublePrecision = false, bool noise = false)
{
  // The block size is announced before the run and has to cover the largest entry of the pattern:
  // 333 for {1, 64, 0, 333}.
  plugin.SetBlockSize(hostkit::LargestBlock(blocks));
  hostkit::RenderSettings settings;
  settings.totalFrames = frames;
  settings.blockSizes = blocks;
  settings.doublePrecision = doublePrecision;
  settings.noiseFill = noise;
  Rendered out;
  // One sink serves both precisions by reading whichever buffer set is not null. Widening a float
  // to double is exact, so renders of either precision can later be compared with ==.
  hostkit::RenderSink sink = [&](const float* const* f, const double* const* d, int n) {
    for (int i = 0; i < n; ++i) {
      out.left.push_back(f ? f[0][i] : d[0][i]);
      out.right.push_back(f ? f[1][i] : d[1][i]);
    }
    return true;
  };
  hostkit::Renderer renderer;
  std::string error;
  EXPECT_TRUE(renderer.Run(plugin, events, settings, sink, &error)) << error;
  return out;
}

// Ascending and without duplicates, because the list is compared with the frames found in a
// left-to-right scan. Several sit at block edges: 511 and 512 are the last frame of one 512-frame
// block and the first of the next.
const int64_t kNoteFrames[] = {0, 1, 63, 64, 65, 332, 333, 334, 500, 511, 512, 1000, 1333, 2047};

std::vector<TimelineEvent> NoteTimeline()
{
  std::vector<TimelineEvent> events;
  // Fourteen notes in steps of 7 run from 20 to 111, so the velocities differ and stay within
  // MIDI's limit of 127.
  int velocity = 20;
  for (int64_t frame : kNoteFrames) {
    events.push_back(TimelineEvent::Note(frame, 0x90, 36, uint8_t(velocity)));
    // The note-off shares the note's frame. The probe acts on note-ons alone, so this one must
    // leave no mark in the output.
    events.push_back(TimelineEvent::Note(frame, 0x80, 36, 0));
    velocity += 7;
  }
  events.push_back(TimelineEvent::ParameterChange(700, 0, 0.25f));
  events.push_back(TimelineEvent::ParameterChange(1500, 0, 0.75f));
  // The changes at 700 and 1500 were appended after the note at 2047, so the list is out of order
  // until this sort.
  hostkit::SortTimeline(&events);
  return events;
}

TEST(HostPluginDriving, EntryPointsAndLoadFailures)
{
  std::string error;
  std::unique_ptr<Plugin> both = Plugin::Load(PROBE_PATH, &error);
  ASSERT_TRUE(both) << error;
  // This build of the probe exports both names, so the check shows which one the loader prefers.
  EXPECT_STREQ(both->EntryName(), "VSTPluginMain");
  std::unique_ptr<Plugin> mainOnly = Plugin::Load(PROBE_MAIN_ONLY_PATH, &error);
  ASSERT_TRUE(mainOnly) << error;
  EXPECT_STREQ(mainOnly->EntryName(), "main");
  EXPECT_EQ(mainOnly->EffectName(), "Probe");

  EXPECT_FALSE(Plugin::Load(NO_ENTRY_PATH, &error));
  EXPECT_NE(error.find("neither VSTPluginMain nor main"), std::string::npos) << error;
  EXPECT_FALSE(Plugin::Load(std::string(PROBE_PATH) + ".missing", &error));
  EXPECT_NE(error.find("plugin not found"), std::string::npos) << error;
}

TEST(HostPluginDriving, AnswersTheRequestsOfTheEntryAndOfEachBlock)
{
  std::unique_ptr<Plugin> plugin = LoadOpen(PROBE_PATH);
  ASSERT_TRUE(plugin);
  // Asked from inside the entry point, before the host knows the record.
  EXPECT_EQ(Observed(*plugin, ProbeHostVersion), 2400);
  EXPECT_EQ(Observed(*plugin, ProbeProductMatches), 1);
  // The pattern includes an empty block, which the check on ProbeEmptyProcessCalls below depends
  // on.
  RenderProbe(*plugin, NoteTimeline(), {1, 64, 0, 333}, 3000);
  EXPECT_EQ(Observed(*plugin, ProbeTimeMismatches), 0);
  EXPECT_EQ(Observed(*plugin, ProbeProcessLevel), kVstProcessLevelOffline);
  // 12000 stands for a tempo of 120, since the probe stores it times 100.
  EXPECT_EQ(Observed(*plugin, ProbeTempoTimes100), 12000);
  EXPECT_GT(Observed(*plugin, ProbeEmptyProcessCalls), 0);
  EXPECT_EQ(Observed(*plugin, ProbeLateEvents), 0);
  // The probe asks for the time once in each process call, so the host's own request count must
  // equal the number of calls.
  EXPECT_EQ(plugin->Host().RequestCount(audioMasterGetTime), Observed(*plugin, ProbeProcessCalls));
}

// Every note lands on its own frame and parameter changes take effect at
// their frame, whatever the block pattern and precision.
TEST(HostPluginDriving, EventsAreSampleAccurateForEveryBlockPattern)
{
  const std::vector<std::vector<int>> patterns = {{512}, {1}, {1, 64, 0, 333}, {2048}, {7, 0, 0, 5}, {4096}};
  // Filled by the first render, 512-frame blocks in single precision. The later renders must equal
  // it exactly, the double precision ones included.
  Rendered reference;
  for (bool doublePrecision : {false, true})
    for (const std::vector<int>& blocks : patterns) {
      std::unique_ptr<Plugin> plugin = LoadOpen(PROBE_PATH);
      ASSERT_TRUE(plugin);
      Rendered out = RenderProbe(*plugin, NoteTimeline(), blocks, 2100, doublePrecision);
      // An assertion rather than an expectation, because the fixed indices below, up to 1500, need
      // the full length.
      ASSERT_EQ(out.left.size(), 2100u);
      std::vector<int64_t> hits;
      for (size_t i = 0; i < out.left.size(); ++i)
        if (out.left[i] != 0.0)
          hits.push_back(int64_t(i));
      EXPECT_EQ(hits, std::vector<int64_t>(std::begin(kNoteFrames), std::end(kNoteFrames)))
          << "blocks " << blocks[0] << "... double " << doublePrecision;
      // Frame 699 still carries the Gain default of 0.5 and frame 700 already the new value, so a
      // change applied at a block start instead of its own frame would show here.
      EXPECT_FLOAT_EQ(float(out.right[699]), 0.5f);
      EXPECT_FLOAT_EQ(float(out.right[700]), 0.25f);
      EXPECT_FLOAT_EQ(float(out.right[1499]), 0.25f);
      EXPECT_FLOAT_EQ(float(out.right[1500]), 0.75f);
      if (reference.left.empty())
        reference = out;
      else
        EXPECT_TRUE(out.left == reference.left && out.right == reference.right);
      EXPECT_EQ(Observed(*plugin, ProbeLateEvents), 0);
    }
}

TEST(HostPluginDriving, NoiseFillExposesOutputsThePluginLeavesAlone)
{
  for (bool skipWriting : {false, true})
    for (bool noise : {false, true}) {
      std::unique_ptr<Plugin> plugin = LoadOpen(PROBE_PATH);
      ASSERT_TRUE(plugin);
      // With Gain at 0 and no notes, a probe that writes its outputs gives pure silence.
      plugin->SetParameter(0, 0.0f);
      plugin->SetParameter(1, skipWriting ? 1.0f : 0.0f);
      Rendered out = RenderProbe(*plugin, {}, {256}, 1024, false, noise);
      double energy = 0.0;
      for (double v : out.left)
        energy += v * v;
      // Over 1024 samples an energy above 1.0 needs a root mean square of about 0.031, which
      // silence cannot reach. It is expected only when the buffers hold noise and the probe leaves
      // them alone.
      EXPECT_EQ(energy > 1.0, skipWriting && noise) << "skip " << skipWriting << " noise " << noise;
    }
}

TEST(HostPluginDriving, TextsFromThePluginAreBounded)
{
  std::unique_ptr<Plugin> plugin = LoadOpen(PROBE_PATH);
  ASSERT_TRUE(plugin);
  EXPECT_EQ(plugin->ParameterName(0), "Gain");
  // The probe writes 300 characters here, and the host must cut them to its own limit.
  EXPECT_EQ(plugin->ParameterName(2), std::string(hostkit::kKeptTextLength, 'x'));
  // Index 3 is past the last parameter, so the probe writes nothing and the result must be empty.
  EXPECT_EQ(plugin->ParameterName(3), "");
  EXPECT_EQ(plugin->ParameterDisplay(0), "high");
  // The probe spells it "Skip Writing", so the lookup must ignore case. Text that is a number is
  // taken as an index, but only when that parameter exists: "2" is found and "3" is not.
  EXPECT_EQ(plugin->FindParameter("skip writing"), 1);
  EXPECT_EQ(plugin->FindParameter("2"), 2);
  EXPECT_EQ(plugin->FindParameter("3"), -1);
  EXPECT_EQ(plugin->FindParameter("Missing"), -1);
}

// Parameter and chunk forms, program and bank, through the file layouts.
TEST(HostPluginDriving, PresetsRoundTripThroughFiles)
{
  for (bool asBank : {false, true})
    for (bool asChunk : {false, true}) {
      std::unique_ptr<Plugin> source = LoadOpen(PROBE_PATH);
      ASSERT_TRUE(source);
      // Both values differ from the defaults 0.5 and 0, and both are exact in binary, so the
      // checks after the round trip can use plain equality.
      source->SetParameter(0, 0.125f);
      source->SetParameter(2, 0.875f);
      std::string bytes, error;
      if (asBank) {
        hostkit::FxBank bank;
        ASSERT_TRUE(hostkit::CaptureBank(*source, asChunk, &bank, &error)) << error;
        bytes = hostkit::SerializeFxBank(bank);
      } else {
        hostkit::FxProgram program;
        ASSERT_TRUE(hostkit::CaptureProgram(*source, asChunk, &program, &error)) << error;
        EXPECT_EQ(program.name, "Probe Program");
        bytes = hostkit::SerializeFxProgram(program);
      }
      hostkit::FxFile file;
      ASSERT_TRUE(hostkit::ParseFxFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &file, &error))
          << error;
      EXPECT_EQ(file.isBank, asBank);
      EXPECT_EQ(asBank ? file.bank.isChunk : file.program.isChunk, asChunk);

      // A second instance starts from the defaults, so the values checked below can only have come
      // from the file.
      std::unique_ptr<Plugin> target = LoadOpen(PROBE_PATH);
      ASSERT_TRUE(target);
      std::string warning;
      ASSERT_TRUE(hostkit::ApplyFxFile(*target, file, &error, &warning)) << error;
      EXPECT_EQ(target->GetParameter(0), 0.125f) << "bank " << asBank << " chunk " << asChunk;
      EXPECT_EQ(target->GetParameter(2), 0.875f);

      // The same bytes are refused by a plugin with another id.
      (asBank ? file.bank.fxId : file.program.fxId) = VstFourCC('O', 't', 'h', 'r');
      // The probe's id is Prb1. The refusal has to name the id found in the file.
      EXPECT_FALSE(hostkit::ApplyFxFile(*target, file, &error, &warning));
      EXPECT_NE(error.find("Othr"), std::string::npos) << error;
    }
}

}  // namespace
