#pragma once
#include <memory>
#include <string>

#include "tools/host/CommandLine.h"
#include "tools/hostkit/ClapPlugin.h"

// Loads, creates and initialises a CLAP plugin the way a host does before any
// work, then applies the state actions in command-line order (parameter
// values go through params.flush while inactive). Null after printing a
// message when any step fails. Main thread.
std::unique_ptr<hostkit::ClapPlugin> OpenClapSession(const HostOptions& options);

// Sends one plain parameter value through params.flush. Main thread, plugin inactive.
bool SetClapParameter(hostkit::ClapPlugin& plugin, const clap_param_info& info, double plainValue);

// Warns about every host rule the plugin broke so far. Main thread.
void ReportClapViolations(hostkit::ClapPlugin& plugin);
