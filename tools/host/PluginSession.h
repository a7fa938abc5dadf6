#pragma once
#include <memory>
#include <string>

#include "tools/host/CommandLine.h"
#include "tools/hostkit/Plugin.h"

// Loads and opens the plugin the way a host does before any work: effOpen,
// sample rate, block size, then the state actions in command-line order.
// Null after printing a message when any step fails. Main thread.
std::unique_ptr<hostkit::Plugin> OpenPluginSession(const HostOptions& options);

// Prints a failure in the host's format.
void ReportError(const std::string& message);
void ReportWarning(const std::string& message);
