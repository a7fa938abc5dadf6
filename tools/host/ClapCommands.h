#pragma once
#include "tools/host/CommandLine.h"

// The commands on a .clap file (info, render, save, load, editor); the
// process exit code as the VST commands answer it. Main thread.
int RunClapCommand(const HostOptions& options);
// The editor command: in builds with a window system it opens the plugin's GUI embedded in a frame.
int RunClapEditor(const HostOptions& options);
