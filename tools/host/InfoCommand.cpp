/*
 * Prints a text listing of a plugin on standard output: its identity, its programs and its
 * parameters. RunInfo opens the session first, so the state actions of the command line have
 * already been applied and the listing shows their effect. PrintPluginListing does the printing on
 * a plugin that is already open, which lets other code use it without a second session.
 */
#include <cstdio>
#include <string>

#include "tools/host/Commands.h"
#include "tools/host/PluginSession.h"
#include "tools/host/SetBitNames.h"
#include "tools/hostkit/PresetTransfer.h"

namespace {

// Caps the program list; PrintPrograms reports the rest as a count.
constexpr int kProgramsListed = 128;

std::string FlagNames(int32_t flags)
{
  // A flag without an entry here gets no name, but PrintIdentity also prints the raw value in
  // hexadecimal, so its bit can still be read there.
  return SetBitNames(uint32_t(flags), {{effFlagsHasEditor, "editor"},
                                       {effFlagsCanMono, "mono"},
                                       {effFlagsCanReplacing, "replacing"},
                                       {effFlagsProgramChunks, "chunks"},
                                       {effFlagsIsSynth, "synth"},
                                       {effFlagsNoSoundInStop, "no-sound-in-stop"},
                                       {effFlagsCanDoubleReplacing, "double"}});
}

const char* CategoryName(int32_t category)
{
  // The position in this table is the category number, so the order must stay as it is: 2 is
  // "synth" and 11 "generator".
  static const char* const kNames[] = {"unknown", "effect",   "synth",       "analysis", "mastering", "spatializer",
                                       "room fx", "surround", "restoration", "offline",  "shell",     "generator"};
  // Numbers outside the table, such as -1 or 12, give "other"; the range is checked before the
  // table is read.
  return category >= 0 && category < int32_t(sizeof kNames / sizeof kNames[0]) ? kNames[category] : "other";
}

void PrintIdentity(hostkit::Plugin& plugin, const HostOptions& options)
{
  AEffect* e = plugin.Effect();
  std::printf("plugin: %s\n", options.pluginPath.c_str());
  std::printf("entry: %s\n", plugin.EntryName());
  // The id is shown both as four characters and as a number, since it need not consist of
  // printable characters.
  std::printf("unique id: %s (0x%08X)\n", hostkit::FourCharacterText(e->uniqueID).c_str(), unsigned(e->uniqueID));
  std::printf("version: %d\n", e->version);
  std::printf("effect name: %s\n", plugin.EffectName().c_str());
  std::printf("vendor: %s\n", plugin.VendorString().c_str());
  std::printf("product: %s\n", plugin.ProductString().c_str());
  std::printf("vendor version: %d\n", plugin.VendorVersion());
  std::printf("vst version: %d\n", plugin.VstVersion());
  const int32_t category = plugin.Category();
  std::printf("category: %d (%s)\n", category, CategoryName(category));
  std::printf("flags: 0x%X (%s)\n", unsigned(e->flags), FlagNames(e->flags).c_str());
  std::printf("inputs: %d\noutputs: %d\ninitial delay: %d\n", e->numInputs, e->numOutputs, e->initialDelay);
  static const char* const kCapabilities[] = {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
                                              "sendVstEvents", "sendVstMidiEvent"};
  // Collects the capabilities that the plugin confirms, separated by spaces. If it confirms none,
  // the line ends after "can do: ".
  std::string yes;
  for (const char* capability : kCapabilities)
    if (plugin.CanDo(capability))
      yes += (yes.empty() ? "" : " ") + std::string(capability);
  std::printf("can do: %s\n", yes.c_str());
}

void PrintPrograms(hostkit::Plugin& plugin)
{
  std::printf("programs: %d (current %d)\n", plugin.ProgramCount(), plugin.CurrentProgram());
  const int current = plugin.CurrentProgram();
  // With 300 programs the loop lists 0 to 127 and the last line says "... 172 more".
  const int shown = plugin.ProgramCount() < kProgramsListed ? plugin.ProgramCount() : kProgramsListed;
  for (int i = 0; i < shown; ++i) {
    // Tells an unanswered request for a name from a name that is really empty; only the first case
    // may fall back to ProgramName.
    bool answered = false;
    std::string name = plugin.ProgramNameIndexed(i, &answered);
    if (!answered && i == current)
      name = plugin.ProgramName();  // plugins without indexed names still name the current one
    std::printf("  %d: %s\n", i, name.c_str());
  }
  if (plugin.ProgramCount() > shown)
    std::printf("  ... %d more\n", plugin.ProgramCount() - shown);
}

void PrintParameters(hostkit::Plugin& plugin)
{
  std::printf("parameters: %d\n", plugin.ParameterCount());
  for (int i = 0; i < plugin.ParameterCount(); ++i) {
    // The space before the unit depends on the label: display "-6.0" with label "dB" prints as
    // (-6.0 dB), with an empty label as (-6.0).
    const std::string label = plugin.ParameterLabel(i);
    std::printf("  %d: %s = %.6f (%s%s%s)\n", i, plugin.ParameterName(i).c_str(), double(plugin.GetParameter(i)),
                plugin.ParameterDisplay(i).c_str(), label.empty() ? "" : " ", label.c_str());
  }
}

}  // namespace

void PrintPluginListing(hostkit::Plugin& plugin, const HostOptions& options)
{
  PrintIdentity(plugin, options);
  PrintPrograms(plugin);
  PrintParameters(plugin);
}

// Gives exit code 1 when the session cannot be opened; OpenPluginSession has printed the reason by
// then.
int RunInfo(const HostOptions& options)
{
  std::unique_ptr<hostkit::Plugin> plugin = OpenPluginSession(options);
  if (!plugin)
    return 1;
  PrintPluginListing(*plugin, options);
  return 0;
}
