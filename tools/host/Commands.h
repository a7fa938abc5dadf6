#pragma once
#include "tools/host/CommandLine.h"
#include "tools/hostkit/Plugin.h"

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

// Identity, programs and parameters as info prints them. Main thread.
void PrintPluginListing(hostkit::Plugin& plugin, const HostOptions& options);

// What a render wrote: path, duration, peak and RMS, and a warning for
// non-finite samples, for either plugin format. Main thread.
void PrintRenderSummary(const HostOptions& options, const hostkit::WavFileWriter& wav, int channels);
