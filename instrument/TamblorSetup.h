#pragma once
#include "core/IAudioPlugin.h"

// What the instrument is before anything plays: its identity, its eleven
// parameters and its factory preset. The plugin class sets itself up from
// here, and so do tests of the plugin core that need the instrument's table.
struct TamblorParameters
{
  enum ParameterIndex
  {
    kLevel = 0,
    kTone,
    kTune,
    kFine,
    kDecay,
    kAccent,
    kMidiTune,
    kMidiAccent,
    kLongDecay,
    kMidiLearn,
    kMidiClear,
    kParameterCount
  };
};

// Any thread. Name, vendor, ids, version, channel layouts and capabilities.
IAudioPluginConfig TamblorConfig(int presetCount = 1);

// Construction thread. Kinds, names, defaults and ranges of the eleven parameters.
void SetupTamblorParameters(IAudioPlugin& plugin);

// Construction thread. The factory preset "Init", with the set-up values.
void AddTamblorInitPreset(IAudioPlugin& plugin);
