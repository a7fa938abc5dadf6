// The commands for CLAP plugins: the same command line as for VST 2.4 ones,
// through the CLAP host.
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/host/ClapCommands.h"
#include "tools/host/ClapSession.h"
#include "tools/host/Commands.h"
#include "tools/host/PluginSession.h"
#include "tools/host/RenderScore.h"
#include "tools/host/SetBitNames.h"
#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/ClapRenderer.h"
#include "tools/hostkit/WavFile.h"

namespace {

// Turns null into an empty string, since neither std::string nor %s accepts a null pointer.
// Optional descriptor fields pass through here before printing.
std::string Text(const char* text)
{
  return text ? text : "";
}

std::string ParameterFlags(uint32_t flags)
{
  return SetBitNames(flags, {{CLAP_PARAM_IS_STEPPED, "stepped"},
                             {CLAP_PARAM_IS_PERIODIC, "periodic"},
                             {CLAP_PARAM_IS_HIDDEN, "hidden"},
                             {CLAP_PARAM_IS_READONLY, "readonly"},
                             {CLAP_PARAM_IS_BYPASS, "bypass"},
                             {CLAP_PARAM_IS_AUTOMATABLE, "automatable"},
                             {CLAP_PARAM_IS_MODULATABLE, "modulatable"},
                             {CLAP_PARAM_REQUIRES_PROCESS, "requires-process"},
                             {CLAP_PARAM_IS_ENUM, "enum"}});
}

// Serves both the supported set and the preferred dialect, which uses the same bits. A value with
// no named bit reads as "none" rather than leaving a gap in the port line.
std::string Dialects(uint32_t dialects)
{
  const std::string text = SetBitNames(dialects, {{CLAP_NOTE_DIALECT_CLAP, "clap"},
                                                  {CLAP_NOTE_DIALECT_MIDI, "midi"},
                                                  {CLAP_NOTE_DIALECT_MIDI_MPE, "midi-mpe"},
                                                  {CLAP_NOTE_DIALECT_MIDI2, "midi2"}});
  return text.empty() ? "none" : text;
}

void PrintIdentity(hostkit::ClapPlugin& plugin, const HostOptions& options)
{
  const clap_plugin_descriptor& d = plugin.Descriptor();
  // This is the CLAP version the module's entry declares, not the version of the plugin, which
  // comes from the descriptor below.
  const clap_version& v = plugin.Module().Entry()->clap_version;
  std::printf("plugin: %s\n", options.pluginPath.c_str());
  std::printf("format: CLAP %u.%u.%u\n", v.major, v.minor, v.revision);
  std::printf("id: %s\nname: %s\nvendor: %s\nversion: %s\n", Text(d.id).c_str(), Text(d.name).c_str(),
              Text(d.vendor).c_str(), Text(d.version).c_str());
  std::printf("description: %s\nurl: %s\n", Text(d.description).c_str(), Text(d.url).c_str());
  std::string features;
  // The list ends with a null pointer; testing f as well covers a plugin that gives no list.
  for (const char* const* f = d.features; f && *f; ++f)
    features += (features.empty() ? "" : " ") + std::string(*f);
  std::printf("features: %s\n", features.c_str());
  static const char* const kExtensions[] = {
      CLAP_EXT_AUDIO_PORTS, CLAP_EXT_NOTE_PORTS,    CLAP_EXT_PARAMS,           CLAP_EXT_STATE,
      CLAP_EXT_GUI,         CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT, CLAP_EXT_LATENCY,
      CLAP_EXT_TAIL,        CLAP_EXT_RENDER,        CLAP_EXT_NOTE_NAME,        CLAP_EXT_REMOTE_CONTROLS,
      CLAP_EXT_PRESET_LOAD, CLAP_EXT_STATE_CONTEXT, CLAP_EXT_VOICE_INFO};
  std::string answered;
  // An extension counts as present when the instance answers its id with a non-null pointer. Ids
  // outside the table are not asked for, so they do not show up in the listing.
  for (const char* id : kExtensions)
    if (plugin.Instance()->get_extension(plugin.Instance(), id))
      answered += (answered.empty() ? "" : " ") + std::string(id);
  std::printf("extensions: %s\n", answered.c_str());
}

void PrintPorts(hostkit::ClapPlugin& plugin)
{
  // The count is printed before the ports are queried, and a port whose query fails gets no line,
  // so fewer lines than the count may follow.
  for (bool input : {true, false}) {
    const uint32_t count = plugin.AudioPortCount(input);
    std::printf("audio %s: %u\n", input ? "inputs" : "outputs", count);
    for (uint32_t i = 0; i < count; ++i) {
      clap_audio_port_info info;
      // Text() makes a null port type compare as empty, so the raw pointer is printed only when it
      // points to a non-empty string.
      if (plugin.AudioPort(i, input, &info))
        std::printf("  %u: %s (id %u, %u channels, %s%s)\n", i, info.name, info.id, info.channel_count,
                    Text(info.port_type).empty() ? "unspecified" : info.port_type,
                    (info.flags & CLAP_AUDIO_PORT_IS_MAIN) ? ", main" : "");
    }
  }
  for (bool input : {true, false}) {
    const uint32_t count = plugin.NotePortCount(input);
    std::printf("note %s: %u\n", input ? "inputs" : "outputs", count);
    for (uint32_t i = 0; i < count; ++i) {
      clap_note_port_info info;
      if (plugin.NotePort(i, input, &info))
        std::printf("  %u: %s (id %u, dialects %s, preferred %s)\n", i, info.name, info.id,
                    Dialects(info.supported_dialects).c_str(), Dialects(info.preferred_dialect).c_str());
    }
  }
}

void PrintParameters(hostkit::ClapPlugin& plugin)
{
  const uint32_t count = plugin.ParameterCount();
  std::printf("parameters: %u\n", count);
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info info;
    if (!plugin.ParameterInfo(i, &info))
      continue;
    // Starts at zero so that the line below has a defined number to print even if the query leaves
    // it untouched.
    double value = 0.0;
    plugin.ParameterValue(info.id, &value);
    // The leading number is the parameter's id, not its index. A module path goes in front of the
    // name: module "Osc" with name "Tune" prints as Osc/Tune, and an empty module adds no slash.
    std::printf("  %u: %s%s%s = %g (%s) range %g..%g default %g [%s]\n", info.id, info.module,
                info.module[0] ? "/" : "", info.name, value, plugin.ParameterText(info.id, value).c_str(),
                info.min_value, info.max_value, info.default_value, ParameterFlags(info.flags).c_str());
  }
}

void PrintListing(hostkit::ClapPlugin& plugin, const HostOptions& options)
{
  PrintIdentity(plugin, options);
  PrintPorts(plugin);
  PrintParameters(plugin);
  // Comes last so that rules broken while answering the queries above can be reported as well.
  ReportClapViolations(plugin);
}

int RunClapInfo(const HostOptions& options)
{
  std::unique_ptr<hostkit::ClapPlugin> plugin = OpenClapSession(options);
  if (!plugin)
    return 1;
  PrintListing(*plugin, options);
  return 0;
}

int RunClapRender(const HostOptions& options)
{
  RenderScore score(options);
  // Reading the song first means a bad one ends the command before the plugin is opened.
  if (!score.ReadSong())
    return 1;
  std::unique_ptr<hostkit::ClapPlugin> plugin = OpenClapSession(options);
  if (!plugin)
    return 1;
  const uint32_t channels = plugin->OutputChannels();
  // Checked before anything is rendered, which also keeps the later casts to int in range. A
  // plugin without a main output channel ends here.
  if (channels < 1 || channels > 64) {
    ReportError("the plugin's main output has " + std::to_string(channels) + " channels; 1 to 64 can be written");
    return 1;
  }
  // Needs the open plugin, because names in the score are looked up among its parameters.
  score.LayOut([&](const std::string& name) { return plugin->FindParameter(name); });
  hostkit::ClapRenderSettings settings;
  settings.base = score.Settings();
  // Only a pointer is kept, so score has to outlive the render.
  settings.tempo = &score.Tempo();
  // Anything other than "clap" or "midi" leaves the choice to the plugin's preferred dialect.
  settings.notes = options.noteDialect == "clap"   ? hostkit::ClapNoteDialect::Clap
                   : options.noteDialect == "midi" ? hostkit::ClapNoteDialect::Midi
                                                   : hostkit::ClapNoteDialect::Preferred;

  hostkit::WavFileWriter wav;
  hostkit::ClapRenderer renderer;
  // Binds plugin, events and settings, so RenderToWav has to supply just a sink and an error
  // string. The captures are references, valid because these locals outlive the call.
  const WavRender render = [&](const hostkit::RenderSink& sink, std::string* error) {
    return renderer.Run(*plugin, options.sampleRate, score.Events(), settings, sink, error);
  };
  if (!RenderToWav(options, int(channels), render, &wav))
    return 1;
  // Only a warning: the WAV is already written and the exit code stays 0.
  if (!renderer.OutputEvents().FirstFault().empty())
    ReportWarning("the plugin's output events broke a rule: " + renderer.OutputEvents().FirstFault());
  ReportClapViolations(*plugin);
  PrintRenderSummary(options, wav, static_cast<int>(channels));
  return 0;
}

int RunClapSave(const HostOptions& options)
{
  std::unique_ptr<hostkit::ClapPlugin> plugin = OpenClapSession(options);
  if (!plugin)
    return 1;
  std::string bytes, error;
  // A failed SaveState skips the write, so the target file is not touched, and error holds the
  // message of whichever step failed.
  if (!plugin->SaveState(&bytes, &error) ||
      !hostkit::WriteFileAtomically(options.filePath, bytes.data(), bytes.size(), &error)) {
    ReportError(error);
    return 1;
  }
  std::printf("wrote %s (state, %zu bytes)\n", options.filePath.c_str(), bytes.size());
  return 0;
}

int RunClapLoad(const HostOptions& options)
{
  // There is no separate load step here: the state file travels in the options WithFileLoadedFirst
  // returns, so the "loaded" line is reached only if the session opened with them.
  std::unique_ptr<hostkit::ClapPlugin> plugin = OpenClapSession(WithFileLoadedFirst(options));
  if (!plugin)
    return 1;
  std::printf("loaded %s\n", options.filePath.c_str());
  PrintListing(*plugin, options);
  return 0;
}

}  // namespace

int RunClapCommand(const HostOptions& options)
{
  if (options.command == "info")
    return RunClapInfo(options);
  if (options.command == "render")
    return RunClapRender(options);
  if (options.command == "save")
    return RunClapSave(options);
  if (options.command == "load")
    return RunClapLoad(options);
  if (options.command == "editor")
    return RunClapEditor(options);
  ReportError("the " + options.command + " command is for VST 2.4 plugins only");
  // 2 marks a command this format does not offer, while the commands in this file answer 1 when
  // they were tried and failed.
  return 2;
}
