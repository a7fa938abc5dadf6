#pragma once
#include <functional>
#include <string>

#include "tools/host/CommandLine.h"
#include "tools/hostkit/Plugin.h"
#include "tools/hostkit/Renderer.h"

namespace hostkit {
class WavFileWriter;
}

// Each command answers the process exit code: 0 success, 1 failure, 2 usage. Main thread.
int RunInfo(const HostOptions& options);
int RunRender(const HostOptions& options);
int RunSave(const HostOptions& options);
int RunLoad(const HostOptions& options);
int RunEditor(const HostOptions& options);
int RunCompare(const HostOptions& options);
int RunPresets(const HostOptions& options);

// The load command's options: the file it names is applied before the other
// state actions of the command line. Main thread.
HostOptions WithFileLoadedFirst(const HostOptions& options);

// Identity, programs and parameters as info prints them. Main thread.
void PrintPluginListing(hostkit::Plugin& plugin, const HostOptions& options);

// What a render wrote: path, duration, peak and RMS, and a warning for
// non-finite samples, for either plugin format. Main thread.
void PrintRenderSummary(const HostOptions& options, const hostkit::WavFileWriter& wav, int channels);

// Renders into the command line's WAV file, for either plugin format: render
// hands each piece to the sink; the file is committed only after a whole
// render and left out when it fails. False after reporting the error. Main thread.
using WavRender = std::function<bool(const hostkit::RenderSink& sink, std::string* error)>;
bool RenderToWav(const HostOptions& options, int channels, const WavRender& render, hostkit::WavFileWriter* wav);
