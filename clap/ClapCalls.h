#pragma once
// The host's entry points into an instance: the plugin record's functions and
// every extension table, each a static function that finds the instance,
// lets no exception out and calls one member. One file per extension defines
// its part.
#include "clap/ClapAbi.h"
#include "clap/IAudioPluginClap.h"

struct ClapCalls
{
  // The thread its table entry names. Runs one host call on the instance
  // behind a record; failed for a foreign record or when the call throws, so
  // no exception leaves it.
  template <typename Result, typename Body>
  static Result Guarded(const clap_plugin* plugin, Result failed, Body body)
  {
    IAudioPluginClap* plug = IAudioPluginClap::FromRecord(plugin);
    if (!plug)
      return failed;
    try {
      return body(*plug);
    } catch (...) {
      return failed;
    }
  }
  // Main thread. The same for a call that may raise host requests: they go
  // out after it (AfterMainCall), not when it throws.
  template <typename Result, typename Body>
  static Result GuardedMain(const clap_plugin* plugin, Result failed, Body body)
  {
    return Guarded(plugin, failed, [&](IAudioPluginClap& plug) {
      Result result = body(plug);
      AfterMainCall(plug);
      return result;
    });
  }

  // The record's own functions (IAudioPluginClap.cpp).
  static bool CLAP_ABI Init(const clap_plugin* plugin);
  static void CLAP_ABI Destroy(const clap_plugin* plugin);
  static bool CLAP_ABI Activate(const clap_plugin* plugin, double rate, uint32_t minFrames, uint32_t maxFrames);
  static void CLAP_ABI Deactivate(const clap_plugin* plugin);
  static bool CLAP_ABI StartProcessing(const clap_plugin* plugin);
  static void CLAP_ABI StopProcessing(const clap_plugin* plugin);
  static void CLAP_ABI Reset(const clap_plugin* plugin);
  static clap_process_status CLAP_ABI Process(const clap_plugin* plugin, const clap_process* process);
  static const void* CLAP_ABI GetExtension(const clap_plugin* plugin, const char* id);
  static void CLAP_ABI OnMainThread(const clap_plugin* plugin);
  // After every main-thread call, no lock held: the host requests it raised.
  static void AfterMainCall(IAudioPluginClap& plug);

  // Extension tables, each defined beside its calls.
  static const clap_plugin_audio_ports kAudioPorts;        // ClapPorts.cpp
  static const clap_plugin_note_ports kNotePorts;          // ClapPorts.cpp
  static const clap_plugin_latency kLatency;               // ClapPorts.cpp
  static const clap_plugin_params kParams;                 // ClapParams.cpp
  static const clap_plugin_state kState;                   // ClapState.cpp
  static const clap_plugin_gui kGui;                       // ClapGui.cpp
  static const clap_plugin_timer_support kTimer;           // ClapGui.cpp
  static const clap_plugin_posix_fd_support kDescriptors;  // ClapGui.cpp
  static const clap_plugin_preset_load kPresetLoad;        // ClapPresetLoad.cpp
};
