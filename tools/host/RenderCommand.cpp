#include <cmath>
#include <cstdio>
#include <string>

#include "tools/host/Commands.h"
#include "tools/host/DemoPattern.h"
#include "tools/host/PluginSession.h"
#include "tools/hostkit/MidiFile.h"
#include "tools/hostkit/Renderer.h"
#include "tools/hostkit/WavFile.h"

namespace {

std::string Decibels(double value)
{
  if (std::isinf(value))
    return "-inf dBFS";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dBFS", value);
  return text;
}

}  // namespace

void PrintRenderSummary(const HostOptions& options, const hostkit::WavFileWriter& wav, int channels)
{
  const hostkit::WavLevels& levels = wav.Levels();
  std::printf("wrote %s\n", options.filePath.c_str());
  std::printf("duration: %.3f s (%llu frames at %d Hz, %d channels, %s, %d-bit processing)\n",
              double(wav.FramesWritten()) / options.sampleRate, (unsigned long long)wav.FramesWritten(),
              options.sampleRate, channels, hostkit::WavFormatName(options.format), options.doublePrecision ? 64 : 32);
  std::printf("peak: %s\n", Decibels(levels.PeakDbfs()).c_str());
  std::printf("rms: %s\n", Decibels(levels.RmsDbfs()).c_str());
  if (levels.nonFinite > 0)
    ReportWarning("the plugin produced " + std::to_string(levels.nonFinite) +
                  " NaN or infinite samples (written as 0)");
}

int RunRender(const HostOptions& options)
{
  // Read the score before touching the plugin: a damaged file fails fast and writes nothing.
  hostkit::MidiFile song;
  std::string error;
  if (!options.demo && !hostkit::ReadMidiFile(options.midiPath, &song, &error)) {
    ReportError(error);
    return 1;
  }
  std::unique_ptr<hostkit::Plugin> plugin = OpenPluginSession(options);
  if (!plugin)
    return 1;
  const int channels = plugin->Effect()->numOutputs;
  if (channels < 1 || channels > 64) {
    ReportError("the plugin has " + std::to_string(channels) + " outputs; 1 to 64 can be written");
    return 1;
  }

  std::vector<hostkit::TimelineEvent> events;
  hostkit::TempoMap demoTempo(480);
  double seconds;
  if (options.demo) {
    std::vector<std::string> skipped;
    events = BuildDemoPattern([&](const std::string& name) { return plugin->FindParameter(name); }, options.sampleRate,
                              &skipped);
    std::string names;
    for (const std::string& name : skipped)
      names += (names.empty() ? "\"" : ", \"") + name + "\"";
    if (!names.empty())
      ReportWarning("demo: the plugin has no parameter " + names + "; those changes are skipped");
    demoTempo.AddTempoChange(0, uint32_t(60e6 / kDemoTempo));
    plugin->Host().SetTempoMap(&demoTempo);
    seconds = kDemoSeconds;
  } else {
    hostkit::AppendMidiFileEvents(song, options.sampleRate, &events);
    hostkit::SortTimeline(&events);
    plugin->Host().SetTempoMap(&song.tempoMap);
    seconds = song.lengthSeconds + options.tailSeconds;
  }
  if (options.lengthSeconds >= 0.0)
    seconds = options.lengthSeconds;

  hostkit::RenderSettings settings;
  settings.totalFrames = int64_t(std::llround(seconds * options.sampleRate));
  settings.blockSizes = options.blockSizes;
  settings.doublePrecision = options.doublePrecision;
  settings.noiseFill = options.noiseFill;
  settings.processLevel = options.realtime ? kVstProcessLevelRealtime : kVstProcessLevelOffline;

  hostkit::WavFileWriter wav;
  if (!wav.Open(options.filePath, channels, options.sampleRate, options.format, &error)) {
    ReportError(error);
    return 1;
  }
  hostkit::RenderSink sink = [&wav](const float* const* floats, const double* const* doubles, int frames) {
    return floats ? wav.WriteFloat(floats, frames) : wav.WriteDouble(doubles, frames);
  };
  hostkit::Renderer renderer;
  const bool rendered = renderer.Run(*plugin, events, settings, sink, &error);
  plugin->Host().SetTempoMap(nullptr);
  if (!rendered) {
    wav.Abort();
    ReportError(error);
    return 1;
  }
  if (!wav.Commit(&error)) {
    ReportError(error);
    return 1;
  }
  PrintRenderSummary(options, wav, channels);
  return 0;
}
