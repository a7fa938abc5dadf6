// Ardour plays build/linux/Tamblor.so on a MIDI track and exports a WAV: every
// hit starts on its note's frame, out of silence, at the pitch its note asks
// for (MIDI Tune on), and the whole export matches what our own host renders
// from the same library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/hostkit/Plugin.h"
#include "tools/hostkit/Renderer.h"
#include "tools/hostkit/Timeline.h"
#include "tools/hostkit/WavFile.h"

namespace fs = std::filesystem;

namespace {
constexpr int kRate = 48000;
constexpr int64_t kFrames = 4 * kRate + kRate / 2;
constexpr int kMidiTune = 6;
constexpr int kDecay = 4;
// The previous hit's tail is below -120 dBFS before each note; a hit's
// first frame is far above it.
constexpr double kSilence = 1e-6;
constexpr double kOnset = 1e-4;
constexpr const char* kPresetId = "0b8e3f52-3c1d-4f7e-a2a4-9d6c5e1f7b23";
constexpr const char* kArdourLibraries = "/usr/lib/ardour7";

struct Hit
{
  int64_t frame;
  int note;
  int velocity;
};
// One second apart, at 120 BPM each on a beat; an octave and a fifth apart.
const Hit kHits[] = {{24000, 36, 100}, {72000, 48, 100}, {120000, 43, 60}, {168000, 36, 127}};

std::string Run(const std::string& command, int* status)
{
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output.append(buffer, n);
  *status = pclose(pipe);
  return output;
}

class ArdourSession
{
public:
  ArdourSession() : work(TAMBLOR_WORK_DIR)
  {
    fs::remove_all(work);
    fs::create_directories(work / "vst");
    fs::create_directories(work / "config/ardour7/export");
    fs::create_directories(work / "cache");
    for (const char* file : {"FloatWav.format", "FloatWav.preset"})
      fs::copy_file(fs::path(TAMBLOR_FIXTURES) / file, work / "config/ardour7/export" / file);
    plugin = work / "vst/Tamblor.so";
    fs::copy_file(TAMBLOR_PLUGIN_FILE, plugin);
    // Ardour trusts a cache entry only when it is newer than the library, to
    // the second: a copy made in the scanner's second would be skipped.
    struct timeval past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    utimes(plugin.c_str(), past);
  }

  // Ardour's Lua tool sees only plugins its scanner has put in the cache.
  bool Index(std::string* output)
  {
    int status = 0;
    *output = Run(Environment() + " LD_LIBRARY_PATH=" + kArdourLibraries + " " + kArdourLibraries +
                      "/ardour-vst-scanner " + plugin.string(),
                  &status);
    return status == 0 && output->find("Found Plugin") != std::string::npos;
  }

  // Ardour 7.3's export sometimes corrupts its own heap and aborts, before
  // or after the WAV is complete, with or without any plugin: a render is
  // judged by its file, and a failed one is tried again.
  bool Render(const std::string& notes, const std::string& params, hostkit::WavData* wav, std::string* log)
  {
    for (int attempt = 1; attempt <= 3; ++attempt) {
      const fs::path dir = work / ("render" + std::to_string(attempt));
      fs::create_directories(dir);
      int status = 0;
      const std::string output =
          Run(Environment() + " RENDER_DIR=" + dir.string() + " RENDER_FRAMES=" + std::to_string(kFrames) +
                  " RENDER_NOTES='" + notes + "' RENDER_PARAMS='" + params + "' RENDER_PRESET=" + kPresetId +
                  " timeout 180 ardour7-lua " + TAMBLOR_FIXTURES + "/RenderInArdour.lua",
              &status);
      *log += "attempt " + std::to_string(attempt) + ", status " + std::to_string(status) + ":\n" + output;
      std::string error;
      const fs::path file = dir / "render.wav";
      if (fs::exists(file) && hostkit::ReadWavFile(file.string(), wav, &error) && wav->channels == 2 &&
          int64_t(wav->samples[0].size()) == kFrames)
        return true;
      *log += "no complete WAV: " + error + "\n";
    }
    return false;
  }

private:
  std::string Environment() const
  {
    return "env XDG_CONFIG_HOME=" + (work / "config").string() + " XDG_CACHE_HOME=" + (work / "cache").string() +
           " LXVST_PATH=" + (work / "vst").string();
  }

  fs::path work;
  fs::path plugin;
};

// The same notes and parameters through our own host and the same library.
std::vector<float> ReferenceRender(const std::vector<std::pair<int, float>>& params)
{
  std::string error;
  std::unique_ptr<hostkit::Plugin> plugin = hostkit::Plugin::Load(TAMBLOR_PLUGIN_FILE, &error);
  EXPECT_TRUE(plugin) << error;
  if (!plugin)
    return {};
  plugin->Open();
  plugin->SetSampleRate(kRate);
  plugin->SetBlockSize(1024);
  for (const auto& [index, value] : params)
    plugin->SetParameter(index, value);
  std::vector<hostkit::TimelineEvent> events;
  for (const Hit& hit : kHits) {
    events.push_back(hostkit::TimelineEvent::Note(hit.frame, 0x90, uint8_t(hit.note), uint8_t(hit.velocity)));
    events.push_back(hostkit::TimelineEvent::Note(hit.frame + kRate / 10, 0x80, uint8_t(hit.note), 0));
  }
  hostkit::SortTimeline(&events);
  hostkit::RenderSettings settings;
  settings.totalFrames = kFrames;
  settings.blockSizes = {1024};
  std::vector<float> left;
  hostkit::Renderer renderer;
  EXPECT_TRUE(renderer.Run(
      *plugin, events, settings,
      [&](const float* const* f, const double* const*, int n) {
        left.insert(left.end(), f[0], f[0] + n);
        return true;
      },
      &error))
      << error;
  return left;
}

// Mean period between rising zero crossings (interpolated) over a window, in Hz.
template <typename Samples>
double PitchHz(const Samples& x, int64_t from, int64_t to)
{
  double first = -1.0, last = -1.0;
  int periods = -1;
  for (int64_t i = from + 1; i < to; ++i) {
    if (x[i - 1] < 0.0 && x[i] >= 0.0) {
      const double at = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
      if (first < 0.0)
        first = at;
      last = at;
      ++periods;
    }
  }
  return periods > 0 ? kRate * periods / (last - first) : 0.0;
}
}  // namespace

TEST(LinuxPluginInArdour, PlaysEachNoteOnItsFrameAtItsPitchAndAsOurHostDoes)
{
  ASSERT_TRUE(fs::exists(fs::path(kArdourLibraries) / "ardour-vst-scanner"))
      << "Ardour is missing: scripts/setup installs the ardour package";
  ArdourSession ardour;
  std::string log;
  ASSERT_TRUE(ardour.Index(&log)) << log;

  // MIDI Tune on: the note sets the pitch. Decay 0: each hit has died away before the next.
  const std::vector<std::pair<int, float>> params = {{kMidiTune, 1.0f}, {kDecay, 0.0f}};
  std::ostringstream notes, values;
  for (const Hit& hit : kHits)
    notes << hit.frame << ':' << hit.note << ':' << hit.velocity << ' ';
  for (const auto& [index, value] : params)
    values << index << ':' << value << ' ';

  hostkit::WavData wav;
  ASSERT_TRUE(ardour.Render(notes.str(), values.str(), &wav, &log)) << log;
  EXPECT_EQ(wav.sampleRate, kRate);
  const std::vector<double>& left = wav.samples[0];
  EXPECT_EQ(left, wav.samples[1]) << "both outputs carry the same drum";

  // Pitch over the first 20 to 100 ms of each hit, where it still rings at
  // Decay 0. The short downward glide makes the ratios between notes only
  // nearly equal-tempered; a wrong semitone is 6 % off.
  const std::vector<float> reference = ReferenceRender(params);
  ASSERT_EQ(int64_t(reference.size()), kFrames);
  auto pitchAt = [](const auto& samples, int64_t frame) { return PitchHz(samples, frame + 960, frame + 4800); };
  const double rootPitch = pitchAt(left, kHits[0].frame);
  EXPECT_GT(rootPitch, 30.0);
  for (const Hit& hit : kHits) {
    SCOPED_TRACE("note " + std::to_string(hit.note) + " at frame " + std::to_string(hit.frame));
    for (int64_t i = hit.frame - 4000; i < hit.frame; ++i)
      ASSERT_LT(std::fabs(left[i]), kSilence) << "sound at frame " << i << ", before the note";
    EXPECT_GT(std::fabs(left[hit.frame]), kOnset) << "no hit on the note's own frame";
    const double pitch = pitchAt(left, hit.frame);
    EXPECT_NEAR(pitch / rootPitch / std::pow(2.0, (hit.note - kHits[0].note) / 12.0), 1.0, 0.03) << pitch << " Hz";
    EXPECT_NEAR(pitch, pitchAt(reference, hit.frame), 0.001 * pitch);
  }

  double largest = 0.0;
  int64_t where = 0;
  for (int64_t i = 0; i < kFrames; ++i)
    if (std::fabs(left[i] - reference[i]) > largest)
      largest = std::fabs(left[i] - reference[i]), where = i;
  EXPECT_LE(largest, 1e-6) << "at frame " << where;
}
