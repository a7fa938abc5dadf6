// The eleven parameters as a CLAP host sees them: ids are the indexes, values
// plain, texts through the same rules as the VST build's parameter display
// and typed-value calls. Main thread, except flush while active (audio thread).

#include <cmath>
#include <cstring>
#include <mutex>

#include "clap/ClapCalls.h"
#include "clap/IAudioPluginClap.h"
#include "core/BoundedText.h"

namespace {
using Guard = std::lock_guard<IReentrantLock>;
}

// The index must pass two tests because the default comes from a separate list: Parameter must
// know it and defaults must reach that far.
bool IAudioPluginClap::ParamInfo(uint32_t index, clap_param_info* info) const
{
  const IParameter* parameter = Parameter(static_cast<int>(index));
  if (!parameter || !info || index >= defaults.size())
    return false;
  std::memset(info, 0, sizeof(*info));
  info->id = index;
  info->flags = CLAP_PARAM_IS_AUTOMATABLE;
  // Whole-number parameters and switches move in steps.
  if (parameter->Kind() != KindDouble)
    info->flags |= CLAP_PARAM_IS_STEPPED;
  info->cookie = nullptr;
  CopyBounded(info->name, sizeof(info->name), parameter->Name());
  info->module[0] = '\0';
  info->min_value = parameter->Minimum();
  info->max_value = parameter->Maximum();
  // The stored default, not the present value, so the answer stays the same after the parameter
  // has moved.
  info->default_value = defaults[index];
  return true;
}

bool IAudioPluginClap::ParamValue(clap_id id, double* value)
{
  // Held while the value is read, since other threads may be moving it.
  Guard hold(plugLock);
  const IParameter* parameter = Parameter(static_cast<int>(id));
  if (!parameter || !value)
    return false;
  *value = parameter->Value();
  return true;
}

// Formats the value the host passes in, not the parameter's present one, so it takes no lock.
bool IAudioPluginClap::ValueToText(clap_id id, double value, char* out, uint32_t capacity)
{
  const IParameter* parameter = Parameter(static_cast<int>(id));
  // NaN and the infinities are refused here, before clamping. A capacity of 0 leaves no room even
  // for the terminator.
  if (!parameter || !out || capacity == 0 || !std::isfinite(value))
    return false;
  // Formatted into a buffer of the full text size first, because the host's may be smaller;
  // CopyBounded then fits the text to it. A value beyond the range shows as the nearest end.
  char text[kParameterTextSize] = {};
  parameter->FormatDisplay(parameter->Clamped(value), false, text, true);
  CopyBounded(out, capacity, text);
  return true;
}

// The way back from ValueToText. It only works out a value and moves no parameter.
bool IAudioPluginClap::TextToValue(clap_id id, const char* text, double* value)
{
  const IParameter* parameter = Parameter(static_cast<int>(id));
  if (!parameter || !text || !value)
    return false;
  // Bounds how much of the host's text the parser sees; anything longer is cut.
  char bounded[kParameterTextSize * 8];
  CopyBounded(bounded, sizeof(bounded), text);
  double plain = 0.0;
  // Text that cannot be read leaves the host's value untouched. Otherwise the number is clamped
  // first and then snapped: in a whole-number parameter from 0 to 10, a typed 14 becomes 10.
  if (!parameter->PlainFromText(bounded, &plain))
    return false;
  // Where the typed value would land once moved there.
  *value = parameter->SnappedToStep(parameter->Clamped(plain));
  return true;
}

namespace {
// A foreign record counts as having no parameters, so the host has no index to ask about.
uint32_t CLAP_ABI Count(const clap_plugin* plugin)
{
  IAudioPluginClap* plug = IAudioPluginClap::FromRecord(plugin);
  return plug ? static_cast<uint32_t>(plug->ParameterCount()) : 0;
}
}  // namespace

// Thin adapters from the table's signatures to the members above. The false given to GuardedMain
// is the answer for a foreign record or an exception.
struct ClapParamCalls
{
  static bool CLAP_ABI Info(const clap_plugin* plugin, uint32_t index, clap_param_info* info)
  {
    return ClapCalls::GuardedMain(plugin, false, [&](IAudioPluginClap& plug) { return plug.ParamInfo(index, info); });
  }
  static bool CLAP_ABI Value(const clap_plugin* plugin, clap_id id, double* value)
  {
    return ClapCalls::GuardedMain(plugin, false, [&](IAudioPluginClap& plug) { return plug.ParamValue(id, value); });
  }
  static bool CLAP_ABI ToText(const clap_plugin* plugin, clap_id id, double value, char* out, uint32_t capacity)
  {
    return ClapCalls::GuardedMain(plugin, false,
                                  [&](IAudioPluginClap& plug) { return plug.ValueToText(id, value, out, capacity); });
  }
  static bool CLAP_ABI FromText(const clap_plugin* plugin, clap_id id, const char* text, double* value)
  {
    return ClapCalls::GuardedMain(plugin, false,
                                  [&](IAudioPluginClap& plug) { return plug.TextToValue(id, text, value); });
  }
  // Audio thread while active: no host request follows it there.
  static void CLAP_ABI Flush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out)
  {
    // Guarded rather than GuardedMain, because AfterMainCall belongs to the main thread.
    ClapCalls::Guarded(plugin, 0, [&](IAudioPluginClap& plug) {
      plug.Flush(in, out);
      return 0;
    });
  }
};

// Filled by position, in the order clap_plugin_params declares.
const clap_plugin_params ClapCalls::kParams = {&Count,
                                               &ClapParamCalls::Info,
                                               &ClapParamCalls::Value,
                                               &ClapParamCalls::ToText,
                                               &ClapParamCalls::FromText,
                                               &ClapParamCalls::Flush};
