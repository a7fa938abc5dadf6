/*
 * Renders a score through the plugin into a WAV file and prints a summary of the result. RunRender
 * prepares the score and the plugin, and wraps the actual rendering in a callback. RenderToWav
 * opens the file, runs that callback with a sink that feeds the writer, and commits the file only
 * if rendering succeeded.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/host/Commands.h"
#include "tools/host/PluginSession.h"
#include "tools/host/RenderScore.h"
#include "tools/hostkit/Renderer.h"
#include "tools/hostkit/WavFile.h"

namespace {

std::string Decibels(double value)
{
  // Silence has an infinite level, which gets a fixed text; a value of -6.0206 prints as "-6.02
  // dBFS".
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

bool RenderToWav(const HostOptions& options, int channels, const WavRender& render, hostkit::WavFileWriter* wav)
{
  std::string error;
  if (!wav->Open(options.filePath, channels, options.sampleRate, options.format, &error)) {
    ReportError(error);
    return false;
  }
  // The renderer passes either float or double channels; a null floats pointer means that doubles
  // holds the block. The result of the write goes back to the renderer.
  hostkit::RenderSink sink = [wav](const float* const* floats, const double* const* doubles, int frames) {
    return floats ? wav->WriteFloat(floats, frames) : wav->WriteDouble(doubles, frames);
  };
  if (!render(sink, &error)) {
    // A failed render must not end in Commit, so the writer is told to give up the file.
    wav->Abort();
    ReportError(error);
    return false;
  }
  if (!wav->Commit(&error)) {
    ReportError(error);
    return false;
  }
  return true;
}

int RunRender(const HostOptions& options)
{
  // The song is read before the plugin is loaded, so a bad song ends the command early.
  RenderScore score(options);
  if (!score.ReadSong())
    return 1;
  std::unique_ptr<hostkit::Plugin> plugin = OpenPluginSession(options);
  if (!plugin)
    return 1;
  const int channels = plugin->Effect()->numOutputs;
  if (channels < 1 || channels > 64) {
    ReportError("the plugin has " + std::to_string(channels) + " outputs; 1 to 64 can be written");
    return 1;
  }
  std::string names;
  // LayOut needs the open plugin to look up parameters by name. The names it returns are only
  // reported, and rendering continues.
  for (const std::string& name : score.LayOut([&](const std::string& name) { return plugin->FindParameter(name); }))
    names += (names.empty() ? "\"" : ", \"") + name + "\"";
  if (!names.empty())
    ReportWarning("demo: the plugin has no parameter " + names + "; those changes are skipped");

  hostkit::WavFileWriter wav;
  const WavRender render = [&](const hostkit::RenderSink& sink, std::string* error) {
    // The host borrows the tempo map from score. It is taken back after the run, whether or not
    // that succeeded, so the host keeps no pointer to it.
    plugin->Host().SetTempoMap(&score.Tempo());
    hostkit::Renderer renderer;
    const bool rendered = renderer.Run(*plugin, score.Events(), score.Settings(), sink, error);
    plugin->Host().SetTempoMap(nullptr);
    return rendered;
  };
  if (!RenderToWav(options, channels, render, &wav))
    return 1;
  // The writer outlives the render so that its levels and frame count can be read here.
  PrintRenderSummary(options, wav, channels);
  return 0;
}
