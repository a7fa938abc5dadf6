/*
 * Saves a plugin's state to a preset file, or opens a plugin with such a file applied and prints
 * its listing. Both commands return 1 when no session opens, and RunSave also when capturing or
 * writing fails.
 */
#include <cstdio>
#include <string>

#include "tools/host/Commands.h"
#include "tools/host/PluginSession.h"
#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/PresetTransfer.h"

namespace {

// Folds ASCII capitals in text only, so suffix must be given in lower case: "Lead.FXB" matches
// ".fxb".
bool EndsWithIgnoringCase(const std::string& text, const char* suffix)
{
  const std::string s(suffix);
  if (text.size() < s.size())
    return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = text[text.size() - s.size() + i];
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
    if (c != s[i])
      return false;
  }
  return true;
}

}  // namespace

int RunSave(const HostOptions& options)
{
  std::unique_ptr<hostkit::Plugin> plugin = OpenPluginSession(options);
  if (!plugin)
    return 1;
  // A positive choice forces a bank and a negative one a program; zero goes by the file name. The
  // next line follows the same pattern, with zero asking the plugin.
  const bool asBank = options.bankChoice != 0 ? options.bankChoice > 0 : EndsWithIgnoringCase(options.filePath, ".fxb");
  const bool asChunk = options.chunkChoice != 0 ? options.chunkChoice > 0 : plugin->HasChunks();
  std::string bytes, error;
  if (asBank) {
    hostkit::FxBank bank;
    if (!hostkit::CaptureBank(*plugin, asChunk, &bank, &error)) {
      ReportError(error);
      return 1;
    }
    bytes = hostkit::SerializeFxBank(bank);
  } else {
    hostkit::FxProgram program;
    if (!hostkit::CaptureProgram(*plugin, asChunk, &program, &error)) {
      ReportError(error);
      return 1;
    }
    bytes = hostkit::SerializeFxProgram(program);
  }
  if (!hostkit::WriteFileAtomically(options.filePath, bytes.data(), bytes.size(), &error)) {
    ReportError(error);
    return 1;
  }
  std::printf("wrote %s (%s as %s, %zu bytes)\n", options.filePath.c_str(), asBank ? "bank" : "program",
              asChunk ? "chunk" : "parameters", bytes.size());
  return 0;
}

HostOptions WithFileLoadedFirst(const HostOptions& options)
{
  HostOptions withLoad = options;
  // Inserted at the front so that the actions already in the options come after the file and are
  // not overwritten by it.
  withLoad.actions.insert(withLoad.actions.begin(), StateAction{StateAction::LoadPreset, options.filePath, ""});
  return withLoad;
}

int RunLoad(const HostOptions& options)
{
  std::unique_ptr<hostkit::Plugin> plugin = OpenPluginSession(WithFileLoadedFirst(options));
  if (!plugin)
    return 1;
  std::printf("loaded %s\n", options.filePath.c_str());
  PrintPluginListing(*plugin, options);
  return 0;
}
