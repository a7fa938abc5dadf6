#pragma once
#include <cstddef>

#include "core/IAudioPlugin.h"

// What the instrument is before anything plays: its identity, its parameters
// and its factory preset. The plugin class sets itself up from here, and so do
// tests of the plugin core that need the instrument's table.
//
// The parameter list below is the one place that says how many parameters
// there are, what each is, which ones a MIDI controller may learn and what the
// factory preset holds; docs/ARCHITECTURE.md says how to add one.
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

// One row of the parameter list. Defaults are also the factory preset "Init".
struct TamblorParameterRow
{
  int index;  // its TamblorParameters::ParameterIndex, checked against its row
  const char* name;
  IParameterKind kind;  // KindDouble, KindInt or KindBool
  double defaultValue, minimum, maximum, step;
  bool learnable;  // a MIDI controller may be bound to it
};

inline constexpr TamblorParameterRow kTamblorParameterList[] = {
    {TamblorParameters::kLevel, "Level", KindDouble, 0.5, 0.0, 1.0, 0.0001, true},
    {TamblorParameters::kTone, "Tone", KindDouble, 0.5, 0.0, 1.0, 0.0001, true},
    {TamblorParameters::kTune, "Tune", KindInt, 0, -12, 12, 1, true},
    {TamblorParameters::kFine, "Fine", KindInt, 0, -100, 100, 1, true},
    {TamblorParameters::kDecay, "Decay", KindDouble, 0.5, 0.0, 1.0, 0.0001, true},
    {TamblorParameters::kAccent, "Accent", KindDouble, 0.5, 0.0, 1.0, 0.0001, true},
    {TamblorParameters::kMidiTune, "MIDI Tune", KindBool, 0, 0, 1, 1, true},
    {TamblorParameters::kMidiAccent, "MIDI Accent", KindBool, 0, 0, 1, 1, true},
    {TamblorParameters::kLongDecay, "Long Decay", KindBool, 0, 0, 1, 1, true},
    // The learn switches themselves: no controller may move them.
    {TamblorParameters::kMidiLearn, "MIDI Learn", KindBool, 0, 0, 1, 1, false},
    {TamblorParameters::kMidiClear, "MIDI Clear", KindBool, 0, 0, 1, 1, false},
};

namespace TamblorParameterListRules {
constexpr size_t kRows = sizeof(kTamblorParameterList) / sizeof(kTamblorParameterList[0]);

constexpr bool RowsInIndexOrder()
{
  for (size_t i = 0; i < kRows; ++i)
    if (kTamblorParameterList[i].index != static_cast<int>(i))
      return false;
  return true;
}
}  // namespace TamblorParameterListRules

static_assert(TamblorParameterListRules::kRows == TamblorParameters::kParameterCount,
              "one row of kTamblorParameterList per ParameterIndex");
static_assert(TamblorParameterListRules::RowsInIndexOrder(), "kTamblorParameterList rows in ParameterIndex order");

// Any thread. Whether a MIDI controller may be bound to parameter index.
constexpr bool IsTamblorParameterLearnable(int index)
{
  return index >= 0 && index < TamblorParameters::kParameterCount && kTamblorParameterList[index].learnable;
}

// Any thread. Name, vendor, ids, version, channel layouts and capabilities.
IAudioPluginConfig TamblorConfig(int presetCount = 1);

// Construction thread. Kinds, names, defaults and ranges from the parameter list.
void SetupTamblorParameters(IAudioPlugin& plugin);

// Construction thread. The factory preset "Init": the list's defaults.
void AddTamblorInitPreset(IAudioPlugin& plugin);
