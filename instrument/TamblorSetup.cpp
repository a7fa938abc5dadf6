#include "instrument/TamblorSetup.h"

#include "vst/VstAbi.h"

IAudioPluginConfig TamblorConfig(int presetCount)
{
  IAudioPluginConfig config;
  config.parameterCount = TamblorParameters::kParameterCount;
  config.presetCount = presetCount;
  config.channelLayouts = "0-1 0-2";
  config.effectName = "Velmoran Dromka";
  config.productName = "";
  config.makerName = "Velmoran Instruments";
  config.version = 0x10101;
  config.uniqueId = VstFourCC('V', 'd', 'k', '1');
  config.makerId = VstFourCC('-', 'V', 'I', '-');
  config.latency = 0;
  config.doesMidi = true;
  config.stateChunks = false;
  config.isInstrument = true;
  config.apiKind = 0;
  return config;
}

void SetupTamblorParameters(IAudioPlugin& plugin)
{
  using P = TamblorParameters;
  plugin.Parameter(P::kLevel)->SetupDouble("Level", 0.5, 0.0, 1.0, 0.0001, "");
  plugin.Parameter(P::kTone)->SetupDouble("Tone", 0.5, 0.0, 1.0, 0.0001, "");
  plugin.Parameter(P::kTune)->SetupInt("Tune", 0, -12, 12, "");
  plugin.Parameter(P::kFine)->SetupInt("Fine", 0, -100, 100, "");
  plugin.Parameter(P::kDecay)->SetupDouble("Decay", 0.5, 0.0, 1.0, 0.0001, "");
  plugin.Parameter(P::kAccent)->SetupDouble("Accent", 0.5, 0.0, 1.0, 0.0001, "");
  plugin.Parameter(P::kMidiTune)->SetupBool("MIDI Tune", false, "");
  plugin.Parameter(P::kMidiAccent)->SetupBool("MIDI Accent", false, "");
  plugin.Parameter(P::kLongDecay)->SetupBool("Long Decay", false, "");
  plugin.Parameter(P::kMidiLearn)->SetupBool("MIDI Learn", false, "");
  plugin.Parameter(P::kMidiClear)->SetupBool("MIDI Clear", false, "");
}

void AddTamblorInitPreset(IAudioPlugin& plugin)
{
  plugin.AddPreset("Init", 0.5, 0.5, 0, 0, 0.5, 0.5, 0, 0, 0, 0, 0);
}
