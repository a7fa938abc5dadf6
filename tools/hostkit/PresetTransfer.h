#pragma once
#include <string>

#include "tools/hostkit/Plugin.h"
#include "tools/hostkit/PresetFile.h"

namespace hostkit {

// Applies a parsed .fxp/.fxb to the plugin: parameters through setParameter
// and program names, chunks through effSetChunk. Refuses files made for
// another plugin (fxID). Notes about partial fits, and a plugin answering 0
// to a chunk (common even when it took it), go to *warning.
// Control thread.
bool ApplyFxFile(Plugin& plugin, const FxFile& file, std::string* error, std::string* warning);

// Captures the current program or the whole bank, as parameters or as the
// plugin's chunk. Saving a parameter bank visits every program and returns
// to the current one. Control thread.
bool CaptureProgram(Plugin& plugin, bool asChunk, FxProgram* out, std::string* error);
bool CaptureBank(Plugin& plugin, bool asChunk, FxBank* out, std::string* error);

// Four-character code as text, for messages ("Vdk1", or hex when unprintable).
std::string FourCharacterText(int32_t code);

}  // namespace hostkit
