#pragma once
// A concrete plugin for the core tests: implements the host operations by
// recording them; with the instrument's set-up it is the instrument's core.
#include "core/IAudioPlugin.h"
#include "instrument/TamblorSetup.h"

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

// The instrument's parameter indexes under short names for the tests; the
// identity, the table and "Init" come from the instrument's own set-up
// (TamblorConfig, SetupTamblorParameters, AddTamblorInitPreset).
enum InstrumentParameter
{
  kLevel = TamblorParameters::kLevel,
  kTone = TamblorParameters::kTone,
  kTune = TamblorParameters::kTune,
  kFine = TamblorParameters::kFine,
  kDecay = TamblorParameters::kDecay,
  kAccent = TamblorParameters::kAccent,
  kMidiTune = TamblorParameters::kMidiTune,
  kMidiAccent = TamblorParameters::kMidiAccent,
  kLongDecay = TamblorParameters::kLongDecay,
  kMidiLearn = TamblorParameters::kMidiLearn,
  kMidiClear = TamblorParameters::kMidiClear,
};
