/*
 * Turns a plugin path and an ordered list of state actions into a loaded CLAP plugin with those
 * actions applied. OpenClapSession loads the plugin and passes each action to ApplyAction.
 * Parameter values, whether typed on the command line or read from a preset's parameter program,
 * end in SetClapParameter, while raw state bytes and preset chunks end in the plugin's LoadState.
 * The first failing action stops the sequence, so no later one runs.
 */
#include "tools/host/ClapSession.h"

#include <cstdlib>

#include "tools/host/PluginSession.h"
#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/ClapRenderer.h"
#include "tools/hostkit/PresetFile.h"

namespace {

// 64 MiB (67,108,864 bytes), the size limit LoadStateFile hands to ReadWholeFile.
constexpr size_t kMaxStateBytes = 64u << 20;

bool FindInfo(hostkit::ClapPlugin& plugin, const std::string& target, clap_param_info* info)
{
  const int index = plugin.FindParameter(target);
  if (index < 0 || !plugin.ParameterInfo(uint32_t(index), info)) {
    ReportError("no parameter named or numbered '" + target + "'");
    return false;
  }
  return true;
}

// A standard preset file's parameter program, by index, as normalized values.
bool ApplyParameterProgram(hostkit::ClapPlugin& plugin, const std::vector<float>& values)
{
  // Stops at the shorter of the two lists: 10 values for a plugin with 8 parameters set 8, and 5
  // values leave the last 3 parameters as they were.
  for (size_t i = 0; i < values.size() && i < plugin.ParameterCount(); ++i) {
    clap_param_info info;
    if (!plugin.ParameterInfo(uint32_t(i), &info) ||
        !SetClapParameter(plugin, info, hostkit::ClapPlainValue(info, values[i])))
      return false;
  }
  return true;
}

// A state file: the plugin's own bytes, or a standard .fxp/.fxb whose chunk
// is handed over as the state (parameter programs go value by value).
bool LoadStateFile(hostkit::ClapPlugin& plugin, const std::string& path)
{
  std::string bytes, error;
  if (!hostkit::ReadWholeFile(path, &bytes, kMaxStateBytes, &error)) {
    ReportError(error);
    return false;
  }
  // A file shorter than four bytes, even an empty one, compares unequal here without throwing and
  // goes to the plugin as raw state.
  if (bytes.compare(0, 4, "CcnK") == 0) {
    hostkit::FxFile file;
    if (!hostkit::ParseFxFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &file, &error)) {
      ReportError(path + ": " + error);
      return false;
    }
    const bool isChunk = file.isBank ? file.bank.isChunk : file.program.isChunk;
    if (!isChunk) {
      const hostkit::FxProgram* program = &file.program;
      if (file.isBank) {
        if (file.bank.programs.empty()) {
          ReportError(path + ": the bank holds no program");
          return false;
        }
        // With 3 programs, index 5 falls back to program 0. A negative index would turn into a
        // huge size_t and land there too.
        const size_t current = size_t(file.bank.currentProgram);
        program = &file.bank.programs[current < file.bank.programs.size() ? current : 0];
      }
      return ApplyParameterProgram(plugin, program->values);
    }
    bytes = file.isBank ? file.bank.chunk : file.program.chunk;
  }
  if (!plugin.LoadState(bytes, &error)) {
    ReportError(path + ": " + error);
    return false;
  }
  return true;
}

bool ApplyAction(hostkit::ClapPlugin& plugin, const StateAction& action)
{
  switch (action.kind) {
    case StateAction::SetNormalized:
    case StateAction::SetText: {
      clap_param_info info;
      if (!FindInfo(plugin, action.target, &info))
        return false;
      double value = 0.0;
      // The strtod result needs no check here because ParseCommandLine already refuses --set
      // values that are not numbers from 0 to 1.
      if (action.kind == StateAction::SetNormalized)
        value = hostkit::ClapPlainValue(info, std::strtod(action.value.c_str(), nullptr));
      else if (!plugin.ParameterFromText(info.id, action.value, &value)) {
        ReportError("the plugin did not accept '" + action.value + "' for parameter '" + action.target + "'");
        return false;
      }
      return SetClapParameter(plugin, info, value);
    }
    case StateAction::LoadPreset:
      return LoadStateFile(plugin, action.target);
    case StateAction::SelectProgram:
      ReportError("CLAP plugins have no programs (--program)");
      return false;
  }
  return false;
}

}  // namespace

bool SetClapParameter(hostkit::ClapPlugin& plugin, const clap_param_info& info, double plainValue)
{
  hostkit::ClapInputEvents in;
  hostkit::ClapOutputEvents out;
  // The id and cookie both come from info, so info must have been filled in by this same plugin.
  const clap_event_param_value event = hostkit::ClapParamValue(0, info.id, plainValue, info.cookie);
  in.Add(event.header);
  if (!plugin.FlushParameters(in, &out)) {
    ReportError("the plugin has no params.flush to take parameter values");
    return false;
  }
  return true;
}

void ReportClapViolations(hostkit::ClapPlugin& plugin)
{
  for (const std::string& violation : plugin.Host().Violations())
    ReportWarning("the plugin broke a host rule: " + violation);
}

std::unique_ptr<hostkit::ClapPlugin> OpenClapSession(const HostOptions& options)
{
  std::string error;
  std::unique_ptr<hostkit::ClapPlugin> plugin = hostkit::ClapPlugin::Load(options.pluginPath, "", &error);
  if (!plugin) {
    ReportError(error);
    return nullptr;
  }
  plugin->Host().EchoLog(true);
  // Returning null destroys the plugin through its unique_ptr, so a caller never receives one with
  // only part of its actions applied.
  for (const StateAction& action : options.actions)
    if (!ApplyAction(*plugin, action))
      return nullptr;
  return plugin;
}
