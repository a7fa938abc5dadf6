#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clap/ClapAbi.h"
#include "tools/hostkit/ClapEvents.h"
#include "tools/hostkit/ClapHost.h"
#include "tools/hostkit/ClapModule.h"

namespace hostkit {

// One hosted CLAP plugin instance: its library, its host record and thin
// calls on its functions in the order CLAP allows (created, initialised,
// activated, processing). The thread that loads it is its main thread;
// the [audio] calls run on the thread inside a ClapHost::AudioScope.
class ClapPlugin
{
public:
  // Loads the library, creates the plugin with this id (the first one when
  // empty) and initialises it; null with a message on failure.
  static std::unique_ptr<ClapPlugin> Load(const std::string& path, const std::string& pluginId, std::string* error);
  // Stops processing, deactivates, closes the editor and destroys the instance, then unloads the library.
  ~ClapPlugin();

  const clap_plugin* Instance() const { return plugin; }
  const clap_plugin_descriptor& Descriptor() const { return *plugin->desc; }
  ClapHost& Host() { return *host; }
  const ClapModule& Module() const { return *module; }
  // The plugin's table for an extension id, or null. Any thread.
  template <typename T>
  const T* Extension(const char* id) const
  {
    return static_cast<const T*>(plugin->get_extension(plugin, id));
  }

  // Lifecycle. Main thread, except Start/Stop/Process/Reset: audio thread.
  bool Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void Deactivate();
  bool StartProcessing();
  void StopProcessing();
  void Reset();
  clap_process_status Process(const clap_process& process);
  bool Active() const { return active; }
  bool Processing() const { return processing; }
  double SampleRate() const { return sampleRate; }

  // Ports. Main thread.
  uint32_t AudioPortCount(bool input) const;
  bool AudioPort(uint32_t index, bool input, clap_audio_port_info* out) const;
  uint32_t NotePortCount(bool input) const;
  bool NotePort(uint32_t index, bool input, clap_note_port_info* out) const;
  // Channels of the main output port (0 when there is none).
  uint32_t OutputChannels() const;

  // Parameters. Main thread (Flush: audio thread while active).
  uint32_t ParameterCount() const;
  bool ParameterInfo(uint32_t index, clap_param_info* out) const;
  bool ParameterValue(clap_id id, double* out) const;
  std::string ParameterText(clap_id id, double value) const;  // "" when the plugin gives none
  bool ParameterFromText(clap_id id, const std::string& text, double* out) const;
  // Index by exact name, then case-insensitive name, then a plain index or id; -1 when none.
  int FindParameter(const std::string& nameOrIndex) const;
  // Sends parameter values through params.flush (inactive) and keeps what the plugin answered.
  bool FlushParameters(const ClapInputEvents& in, ClapOutputEvents* out);

  // State bytes through the plugin's state extension; `step` caps the bytes moved per stream call.
  bool SaveState(std::string* out, std::string* error, uint64_t step = 0);
  bool LoadState(const std::string& bytes, std::string* error, uint64_t step = 0);

private:
  ClapPlugin() = default;

  std::unique_ptr<ClapModule> module;
  std::unique_ptr<ClapHost> host;
  const clap_plugin* plugin = nullptr;
  const clap_plugin_params* params = nullptr;
  const clap_plugin_audio_ports* audioPorts = nullptr;
  const clap_plugin_note_ports* notePorts = nullptr;
  const clap_plugin_state* state = nullptr;
  bool active = false;
  bool processing = false;
  double sampleRate = 0.0;
};

}  // namespace hostkit
