#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "tools/hostkit/HostCallback.h"
#include "tools/hostkit/PluginModule.h"
#include "vst/VstAbi.h"

namespace hostkit {

// Longest text kept from any plugin answer; plugins write into a much larger
// zeroed buffer, so one that ignores the nominal widths cannot run past it.
constexpr size_t kKeptTextLength = 255;

// One hosted plugin instance: its library, its host callback and thin calls
// on its effect record. All calls from the thread that drives the plugin.
class Plugin
{
public:
  // Loads the library, calls its entry and checks the record; null with a message on failure.
  static std::unique_ptr<Plugin> Load(const std::string& path, std::string* error);
  ~Plugin();  // effClose, then the library is unloaded

  AEffect* Effect() const { return effect; }
  HostCallback& Host() { return *host; }
  const char* EntryName() const { return module.EntryName(); }
  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

  // Lifecycle in the order hosts use it.
  void Open();
  void SetSampleRate(double rate);
  void SetBlockSize(int frames);
  void SetProcessPrecision(bool doublePrecision);
  void Resume();
  void Suspend();

  // Identity.
  std::string EffectName();
  std::string VendorString();
  std::string ProductString();
  int32_t VendorVersion();
  int32_t VstVersion();
  int32_t Category();
  bool CanDo(const char* capability);
  int32_t UniqueId() const { return effect->uniqueID; }
  int32_t Version() const { return effect->version; }

  // Parameters; an index out of range gives empty text or 0.
  int ParameterCount() const { return effect->numParams; }
  std::string ParameterName(int index);
  std::string ParameterLabel(int index);
  std::string ParameterDisplay(int index);
  float GetParameter(int index);
  void SetParameter(int index, float normalized);
  bool ParameterFromText(int index, const std::string& text);
  // Exact name first, then case-insensitive, then a plain index; -1 when none.
  int FindParameter(const std::string& nameOrIndex);

  // Programs.
  int ProgramCount() const { return effect->numPrograms; }
  int CurrentProgram();
  void SetProgram(int index);
  std::string ProgramName();
  std::string ProgramNameIndexed(int index, bool* answered);
  void SetProgramName(const std::string& name);

  // State chunks: isProgram selects the current program, otherwise the bank.
  bool GetChunk(bool isProgram, std::string* out, std::string* error);
  bool SetChunk(bool isProgram, const std::string& bytes);
  bool HasChunks() const { return (effect->flags & effFlagsProgramChunks) != 0; }

  // Texts written by the plugin into host buffers, bounded and cleaned for printing.
  std::string ReadText(int32_t opcode, int32_t index);

private:
  Plugin() = default;

  PluginModule module;
  std::unique_ptr<HostCallback> host;
  AEffect* effect = nullptr;
};

}  // namespace hostkit
