/*
 * Brings a plugin into the state the command line asks for and holds the message output shared by
 * the commands. OpenPluginSession loads and configures the plugin, then hands each state action to
 * ApplyAction and stops at the first that fails. Messages go to standard error, which keeps them
 * apart from what the commands print as results.
 */
#include "tools/host/PluginSession.h"

#include <cstdio>
#include <cstdlib>

#include "tools/hostkit/PresetFile.h"
#include "tools/hostkit/PresetTransfer.h"
#include "tools/hostkit/Renderer.h"

namespace {

bool ApplyAction(hostkit::Plugin& plugin, const StateAction& action)
{
  switch (action.kind) {
    // Both ways of setting a parameter share the lookup, which accepts a name or a number and
    // answers below zero when nothing matches.
    case StateAction::SetNormalized:
    case StateAction::SetText: {
      const int index = plugin.FindParameter(action.target);
      if (index < 0) {
        ReportError("no parameter named or numbered '" + action.target + "'");
        return false;
      }
      if (action.kind == StateAction::SetNormalized)
        plugin.SetParameter(index, float(std::strtod(action.value.c_str(), nullptr)));
      else if (!plugin.ParameterFromText(index, action.value)) {
        ReportError("the plugin did not accept '" + action.value + "' for parameter '" + action.target + "'");
        return false;
      }
      return true;
    }
    case StateAction::LoadPreset: {
      hostkit::FxFile file;
      std::string error, warning;
      // The file is applied only if reading it succeeded; whichever step fails leaves its reason
      // in error.
      if (!hostkit::ReadFxFile(action.target, &file, &error) || !hostkit::ApplyFxFile(plugin, file, &error, &warning)) {
        ReportError(error);
        return false;
      }
      // A warning does not fail the action: the preset has been applied and the session goes on.
      if (!warning.empty())
        ReportWarning(action.target + ": " + warning);
      return true;
    }
    case StateAction::SelectProgram: {
      const int program = std::atoi(action.value.c_str());
      // Programs count from 0, so with 16 programs 15 is the last one and 16 is refused.
      if (program >= plugin.ProgramCount()) {
        ReportError("program " + action.value + " does not exist (the plugin has " +
                    std::to_string(plugin.ProgramCount()) + ")");
        return false;
      }
      plugin.SetProgram(program);
      return true;
    }
  }
  return false;
}

}  // namespace

void ReportError(const std::string& message)
{
  std::fprintf(stderr, "tamblor-host: error: %s\n", message.c_str());
}

void ReportWarning(const std::string& message)
{
  std::fprintf(stderr, "tamblor-host: warning: %s\n", message.c_str());
}

std::unique_ptr<hostkit::Plugin> OpenPluginSession(const HostOptions& options)
{
  std::string error;
  std::unique_ptr<hostkit::Plugin> plugin = hostkit::Plugin::Load(options.pluginPath, &error);
  if (!plugin) {
    ReportError(error);
    return nullptr;
  }
  plugin->Open();
  plugin->SetSampleRate(options.sampleRate);
  // The plugin hears one block size up front, so it is given the largest that the options list.
  plugin->SetBlockSize(hostkit::LargestBlock(options.blockSizes));
  // Later actions build on earlier ones: a parameter set after a preset changes that preset, while
  // the reverse order could overwrite it. On failure the local pointer releases the plugin.
  for (const StateAction& action : options.actions)
    if (!ApplyAction(*plugin, action))
      return nullptr;
  return plugin;
}
