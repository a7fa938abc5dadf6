/*
 * Moves presets between a live plugin and the FxProgram and FxBank values of the preset files.
 * ApplyFxFile checks the plugin id first, then sends either a chunk or single values; the Capture
 * functions go the other way. Values and names belong to whichever program is current, so the bank
 * loops select a program before they touch it.
 */
#include "tools/hostkit/PresetTransfer.h"

#include <cstdio>

#include "tools/hostkit/Failure.h"

namespace hostkit {

namespace {

// Appends, so several notes end up joined by "; ". A null warning drops them.
void Note(std::string* warning, const std::string& what)
{
  if (warning)
    *warning += (warning->empty() ? "" : "; ") + what;
}

void ApplyValues(Plugin& plugin, const FxProgram& program, std::string* warning)
{
  const size_t count = program.values.size();
  if (count != size_t(plugin.ParameterCount()))
    Note(warning,
         "preset has " + std::to_string(count) + " parameters, the plugin " + std::to_string(plugin.ParameterCount()));
  // The shorter count wins: 10 values for a plugin with 8 parameters set the first 8, while 6
  // values leave the last 2 unset.
  for (size_t i = 0; i < count && i < size_t(plugin.ParameterCount()); ++i)
    plugin.SetParameter(int(i), program.values[i]);
  plugin.SetProgramName(program.name);
}

void CaptureValues(Plugin& plugin, FxProgram* out)
{
  out->values.resize(size_t(plugin.ParameterCount()));
  for (int i = 0; i < plugin.ParameterCount(); ++i)
    out->values[size_t(i)] = plugin.GetParameter(i);
  out->parameterCount = plugin.ParameterCount();
}

}  // namespace

std::string FourCharacterText(int32_t code)
{
  char text[16];
  const uint32_t v = uint32_t(code);
  const char c[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  bool printable = true;
  // Bytes from 0x80 up fail this test whether char is signed or not. 0x56646B31 gives "Vdk1", and
  // 0 gives "0x00000000".
  for (char ch : c)
    printable = printable && ch >= 0x20 && ch < 0x7F;
  if (printable)
    std::snprintf(text, sizeof text, "%c%c%c%c", c[0], c[1], c[2], c[3]);
  else
    std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

bool ApplyFxFile(Plugin& plugin, const FxFile& file, std::string* error, std::string* warning)
{
  const int32_t fileId = file.isBank ? file.bank.fxId : file.program.fxId;
  // Checked before anything is sent, so a refused file leaves the plugin unchanged.
  if (fileId != plugin.UniqueId())
    return Fail(error, "the preset is for plugin id " + FourCharacterText(fileId) + ", this plugin is " +
                           FourCharacterText(plugin.UniqueId()));
  const int32_t fileVersion = file.isBank ? file.bank.fxVersion : file.program.fxVersion;
  if (fileVersion != plugin.Version())
    Note(warning, "preset saved by plugin version " + std::to_string(fileVersion) + ", this is " +
                      std::to_string(plugin.Version()));
  if (!file.isBank) {
    if (!file.program.isChunk) {
      ApplyValues(plugin, file.program, warning);
      return true;
    }
    // Many plugins answer 0 even after taking a chunk: a note, not a failure.
    if (!plugin.SetChunk(true, file.program.chunk))
      Note(warning, "the plugin answered 0 to the program chunk");
    return true;
  }
  if (file.bank.isChunk) {
    if (!plugin.SetChunk(false, file.bank.chunk))
      Note(warning, "the plugin answered 0 to the bank chunk");
    return true;
  }
  const size_t programs = file.bank.programs.size();
  if (programs != size_t(plugin.ProgramCount()))
    Note(warning,
         "bank has " + std::to_string(programs) + " programs, the plugin " + std::to_string(plugin.ProgramCount()));
  for (size_t i = 0; i < programs && i < size_t(plugin.ProgramCount()); ++i) {
    plugin.SetProgram(int(i));
    // No warning is passed, or the same parameter mismatch could be noted once per program.
    ApplyValues(plugin, file.bank.programs[i], nullptr);
  }
  int current = file.bank.version >= 2 ? file.bank.currentProgram : 0;
  // ParseBank checks the index against the bank, not the plugin: program 12 of a 16-program bank
  // falls back to 0 in a plugin with 8.
  if (current >= plugin.ProgramCount())
    current = 0;
  plugin.SetProgram(current);
  return true;
}

bool CaptureProgram(Plugin& plugin, bool asChunk, FxProgram* out, std::string* error)
{
  *out = FxProgram{};
  out->fxId = plugin.UniqueId();
  out->fxVersion = plugin.Version();
  out->name = plugin.ProgramName();
  out->isChunk = asChunk;
  if (asChunk) {
    // Goes into the file's count field, as a chunk has no values to count.
    out->parameterCount = plugin.ParameterCount();
    return plugin.GetChunk(true, &out->chunk, error);
  }
  CaptureValues(plugin, out);
  return true;
}

bool CaptureBank(Plugin& plugin, bool asChunk, FxBank* out, std::string* error)
{
  *out = FxBank{};
  out->fxId = plugin.UniqueId();
  out->fxVersion = plugin.Version();
  out->isChunk = asChunk;
  out->programCount = plugin.ProgramCount();
  out->currentProgram = plugin.CurrentProgram();
  // An answer outside the plugin's own range becomes 0, which is then also the program restored
  // after the loop.
  if (out->currentProgram < 0 || out->currentProgram >= plugin.ProgramCount())
    out->currentProgram = 0;
  if (asChunk)
    return plugin.GetChunk(false, &out->chunk, error);
  const int current = out->currentProgram;
  for (int i = 0; i < plugin.ProgramCount(); ++i) {
    // A plugin with one program is already on it and gets no SetProgram call, here or after the
    // loop.
    if (plugin.ProgramCount() > 1)
      plugin.SetProgram(i);
    FxProgram program;
    program.fxId = out->fxId;
    program.fxVersion = out->fxVersion;
    program.name = plugin.ProgramName();
    CaptureValues(plugin, &program);
    out->programs.push_back(std::move(program));
  }
  if (plugin.ProgramCount() > 1)
    plugin.SetProgram(current);
  return true;
}

}  // namespace hostkit
