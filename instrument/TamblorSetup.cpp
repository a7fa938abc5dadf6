/*
 * Supplies the identity, parameters and preset that the instrument's constructor applies in that
 * order. Parameters and preset are both read from kTamblorParameterList, so a changed default
 * reaches the two together.
 */
#include "instrument/TamblorSetup.h"

#include "vst/VstAbi.h"

#include <utility>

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
  for (const TamblorParameterRow& p : kTamblorParameterList) {
    IParameter* parameter = plugin.Parameter(p.index);
    switch (p.kind) {
      case KindInt:
        parameter->SetupInt(p.name, static_cast<int>(p.defaultValue), static_cast<int>(p.minimum),
                            static_cast<int>(p.maximum), "");
        break;
      case KindBool:
        parameter->SetupBool(p.name, p.defaultValue != 0.0, "");
        break;
      default:
        parameter->SetupDouble(p.name, p.defaultValue, p.minimum, p.maximum, p.step, "");
        break;
    }
  }
}

namespace {
// AddPreset reads an int for whole-number kinds and a double for the others.
template <size_t I>
constexpr auto InitValue()
{
  constexpr TamblorParameterRow p = kTamblorParameterList[I];
  // The branch is chosen at compile time, so the deduced return type differs by row: Level yields
  // the double 0.5, Tune the int 0. With a plain if the two returns would conflict and not
  // compile.
  if constexpr (p.kind == KindDouble)
    return p.defaultValue;
  else
    return static_cast<int>(p.defaultValue);
}

template <size_t... I>
void AddInitPreset(IAudioPlugin& plugin, std::index_sequence<I...>)
{
  // Expands to one argument per row in list order, starting 0.5, 0.5, 0, 0; the values carry no
  // index, so position alone ties each to its parameter.
  plugin.AddPreset("Init", InitValue<I>()...);
}
}  // namespace

void AddTamblorInitPreset(IAudioPlugin& plugin)
{
  AddInitPreset(plugin, std::make_index_sequence<TamblorParameters::kParameterCount>());
}
