/*
 * Loads two plugins installed on the machine, renders a short chord through them and checks the
 * audio and the saved state. LOAD_INSTALLED ends the test if a plugin is missing or does not load;
 * Render plays Chord through hostkit::Renderer and gathers one vector per output. Energy and
 * FirstSound reduce the audio to figures that can be judged without reference recordings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/Plugin.h"
#include "tools/hostkit/PresetTransfer.h"
#include "tools/hostkit/Renderer.h"

namespace {

// amsynth exports VSTPluginMain and main; Kars only main.
constexpr const char* kAmsynth = "/usr/lib/vst/amsynth_vst.so";
constexpr const char* kKars = "/usr/lib/vst/Kars-vst.so";

// scripts/setup installs both packages: a missing plugin is a machine that
// was not set up, and the test says so instead of passing untested.
std::unique_ptr<hostkit::Plugin> LoadInstalled(const char* path)
{
  std::string error;
  std::unique_ptr<hostkit::Plugin> plugin = hostkit::Plugin::Load(path, &error);
  // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. The null
  // pointer goes back to the caller, whose own ASSERT ends the test.
  EXPECT_TRUE(plugin) << error;
  if (plugin) {
    plugin->Open();
    plugin->SetSampleRate(48000.0);
  }
  return plugin;
}

// A macro so that a failed ASSERT returns from the test itself. It expands to several statements
// and declares var in the caller's scope, so it cannot stand as the unbraced body of an if.
#define LOAD_INSTALLED(var, path, package)                                                          \
  ASSERT_TRUE(hostkit::FileExists(path)) << path << " is missing: scripts/setup installs " package; \
  auto var = LoadInstalled(path);                                                                   \
  ASSERT_TRUE(var)

// Notes start at frames 1000, 1777 and 2554 and end at 20000, 20333 and 20666. The loop adds them
// in on and off pairs, out of time order, hence the sort.
std::vector<hostkit::TimelineEvent> Chord()
{
  std::vector<hostkit::TimelineEvent> events;
  const uint8_t notes[] = {48, 52, 55};
  for (int i = 0; i < 3; ++i) {
    events.push_back(hostkit::TimelineEvent::Note(1000 + 777 * i, 0x90, notes[i], 100));
    events.push_back(hostkit::TimelineEvent::Note(20000 + 333 * i, 0x80, notes[i], 0));
  }
  hostkit::SortTimeline(&events);
  return events;
}

std::vector<std::vector<float>> Render(hostkit::Plugin& plugin, const std::vector<int>& blocks, int64_t frames)
{
  // The plugin is told its largest block before the run: for 1, 64, 0, 333 that is 333.
  plugin.SetBlockSize(hostkit::LargestBlock(blocks));
  hostkit::RenderSettings settings;
  settings.totalFrames = frames;
  settings.blockSizes = blocks;
  std::vector<std::vector<float>> out(size_t(plugin.Effect()->numOutputs));
  // Appends each block as it comes, so blocks of differing lengths join without gaps; the
  // double-precision pointers are ignored.
  hostkit::RenderSink sink = [&](const float* const* f, const double* const*, int n) {
    for (size_t c = 0; c < out.size(); ++c)
      out[c].insert(out[c].end(), f[c], f[c] + n);
    return true;
  };
  hostkit::Renderer renderer;
  std::string error;
  EXPECT_TRUE(renderer.Run(plugin, Chord(), settings, sink, &error)) << error;
  return out;
}

// Counts from up to, but not including, to and stops early at the end of the samples.
double Energy(const std::vector<float>& samples, size_t from, size_t to)
{
  double sum = 0.0;
  for (size_t i = from; i < to && i < samples.size(); ++i)
    sum += double(samples[i]) * samples[i];
  return sum;
}

size_t FirstSound(const std::vector<float>& samples)
{
  for (size_t i = 0; i < samples.size(); ++i)
    if (samples[i] != 0.0f)
      return i;
  // A silent channel gives its length, here 30000, which fails the check for an onset at 1000.
  return samples.size();
}

// Kars excites its strings with noise, so renders differ sample by sample;
// the onset must still sit on the note's frame whatever the block pattern.
TEST(HostLinuxPlugins, KarsLoadsThroughMainAndStartsNotesOnTheirFrame)
{
  // The patterns put frame 1000 at different places in a block: with 512 it is at offset 488 of
  // the second block, with 999 at offset 1.
  for (const std::vector<int>& blocks :
       {std::vector<int>{512}, std::vector<int>{1, 64, 0, 333}, std::vector<int>{999}}) {
    // Loaded anew for each pattern, so no string still ringing from the previous run can sound
    // before the onset.
    LOAD_INSTALLED(kars, kKars, "dpf-plugins-vst");
    EXPECT_STREQ(kars->EntryName(), "main");
    EXPECT_EQ(kars->EffectName(), "Kars");
    const auto audio = Render(*kars, blocks, 30000);
    ASSERT_EQ(audio.size(), 1u);
    ASSERT_EQ(audio[0].size(), 30000u);
    EXPECT_EQ(FirstSound(audio[0]), 1000u) << "blocks of " << blocks[0] << "...";
    EXPECT_GT(Energy(audio[0], 1000, 20000), 1.0);
  }
}

TEST(HostLinuxPlugins, AmsynthRendersAndRestoresItsChunk)
{
  LOAD_INSTALLED(synth, kAmsynth, "amsynth");
  EXPECT_STREQ(synth->EntryName(), "VSTPluginMain");
  EXPECT_TRUE(synth->HasChunks());
  ASSERT_GT(synth->ParameterCount(), 10);
  const auto audio = Render(*synth, {256}, 30000);
  ASSERT_EQ(audio.size(), 2u);
  // Before the first note at frame 1000 the output must be exactly zero.
  EXPECT_EQ(Energy(audio[0], 0, 1000), 0.0);
  EXPECT_GT(Energy(audio[0], 1000, 20000) + Energy(audio[1], 1000, 20000), 1e-3);

  const int parameter = 3;
  synth->SetParameter(parameter, 0.3f);
  hostkit::FxProgram program;
  std::string error, warning;
  ASSERT_TRUE(hostkit::CaptureProgram(*synth, true, &program, &error)) << error;
  const std::string bytes = hostkit::SerializeFxProgram(program);
  hostkit::FxFile file;
  ASSERT_TRUE(hostkit::ParseFxFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &file, &error));

  LOAD_INSTALLED(restored, kAmsynth, "amsynth");
  // Set away from 0.3 first, so that a match at the end must come from the applied file.
  restored->SetParameter(parameter, 0.9f);
  ASSERT_TRUE(hostkit::ApplyFxFile(*restored, file, &error, &warning)) << error;
  // Compared with what synth reports and not with 0.3, so a plugin that rounds the values it is
  // given still passes.
  EXPECT_NEAR(restored->GetParameter(parameter), synth->GetParameter(parameter), 1e-4);
}

}  // namespace
