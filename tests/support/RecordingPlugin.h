#pragma once
// A concrete plugin for the core tests: implements the host operations by
// recording them, plus the instrument's parameter table as a fixture.
#include "core/IAudioPlugin.h"

#include <string>
#include <utility>
#include <vector>

class RecordingPlugin : public IAudioPlugin
{
public:
  explicit RecordingPlugin(const IAudioPluginConfig& config) : IAudioPlugin(config) {}

  void ParameterChanged(int index) override
  {
    changed.push_back(index);
    log.push_back("changed " + std::to_string(index));
    IAudioPlugin::ParameterChanged(index);
  }
  void PresetChanged() override { ++presetChanges; }

  void HostBeginEdit(int index) override { log.push_back("begin " + std::to_string(index)); }
  void HostAutomate(int index, double normalized) override
  {
    automated.emplace_back(index, normalized);
    log.push_back("automate " + std::to_string(index));
  }
  void HostEndEdit(int index) override { log.push_back("end " + std::to_string(index)); }
  void HostPresetsChanged() override { log.push_back("presets changed"); }
  int HostSamplePosition() override { return 0; }
  double HostTempo() override { return 120.0; }
  void HostTimeSignature(int* numerator, int* denominator) override
  {
    *numerator = 4;
    *denominator = 4;
  }
  void HostTransport(ITransportInfo* /*info*/) override {}
  void EditorResized(int width, int height) override { resized.emplace_back(width, height); }
  bool SendMidiToHost(IMidiEvent* event) override
  {
    sentMidi.push_back(*event);
    return true;
  }

  void SetSampleRate(double rate) { sampleRate = rate; }

  std::vector<int> changed;
  std::vector<std::pair<int, double>> automated;
  std::vector<std::pair<int, int>> resized;
  std::vector<IMidiEvent> sentMidi;
  std::vector<std::string> log;
  int presetChanges = 0;
};

// Identity of the drum instrument, with a chosen number of preset slots.
inline IAudioPluginConfig InstrumentConfig(int presetCount = 1)
{
  IAudioPluginConfig config;
  config.parameterCount = 11;
  config.presetCount = presetCount;
  config.channelLayouts = "0-1 0-2";
  config.effectName = "Velmoran Dromka";
  config.productName = "";
  config.makerName = "Velmoran Instruments";
  config.version = 0x10101;
  config.uniqueId = ('V' << 24) | ('d' << 16) | ('k' << 8) | '1';
  config.makerId = ('-' << 24) | ('V' << 16) | ('I' << 8) | '-';
  config.latency = 0;
  config.doesMidi = true;
  config.stateChunks = false;
  config.isInstrument = true;
  config.apiKind = 0;
  return config;
}

// The instrument's eleven parameters, in index order.
enum InstrumentParameter
{
  kLevel, kTone, kTune, kFine, kDecay, kAccent, kMidiTune, kMidiAccent, kLongDecay, kMidiLearn, kMidiClear,
};

inline void SetupInstrumentParameters(IAudioPlugin& plugin)
{
  plugin.Parameter(kLevel)->SetupDouble("Level", 0.5, 0.0, 1.0, 0.0001, "");
  plugin.Parameter(kTone)->SetupDouble("Tone", 0.5, 0.0, 1.0, 0.0001, "");
  plugin.Parameter(kTune)->SetupInt("Tune", 0, -12, 12, "");
  plugin.Parameter(kFine)->SetupInt("Fine", 0, -100, 100, "");
  plugin.Parameter(kDecay)->SetupDouble("Decay", 0.5, 0.0, 1.0, 0.0001, "");
  plugin.Parameter(kAccent)->SetupDouble("Accent", 0.5, 0.0, 1.0, 0.0001, "");
  plugin.Parameter(kMidiTune)->SetupBool("MIDI Tune", false, "");
  plugin.Parameter(kMidiAccent)->SetupBool("MIDI Accent", false, "");
  plugin.Parameter(kLongDecay)->SetupBool("Long Decay", false, "");
  plugin.Parameter(kMidiLearn)->SetupBool("MIDI Learn", false, "");
  plugin.Parameter(kMidiClear)->SetupBool("MIDI Clear", false, "");
}

// The instrument's one factory preset, "Init", with the set-up values.
inline void AddInitPreset(IAudioPlugin& plugin)
{
  plugin.AddPreset("Init", 0.5, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0);
}
