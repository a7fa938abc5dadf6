// What the instance declares it plays through: one stereo output, no audio
// input, one note input that takes CLAP notes and raw MIDI (controllers drive
// MIDI learn), and no latency. Main thread; the layout never changes.

#include <cstring>

#include "clap/ClapCalls.h"
#include "clap/IAudioPluginClap.h"
#include "core/BoundedText.h"

namespace {
// The audio output and the note input share this id; they are listed by separate extensions, so
// the two do not clash.
constexpr clap_id kMainPort = 0;

uint32_t CLAP_ABI AudioPortCount(const clap_plugin* plugin, bool isInput)
{
  // The condition groups as (ours and output) ? 1 : 0, so a record that is not ours reports no
  // ports.
  return IAudioPluginClap::FromRecord(plugin) && !isInput ? 1 : 0;
}

bool CLAP_ABI AudioPortInfo(const clap_plugin* plugin, uint32_t index, bool isInput, clap_audio_port_info* info)
{
  IAudioPluginClap* plug = IAudioPluginClap::FromRecord(plugin);
  if (!plug || isInput || index != 0 || !info)
    return false;
  std::memset(info, 0, sizeof(*info));
  info->id = kMainPort;
  CopyBounded(info->name, sizeof(info->name), "Output");
  // The 64-bit flag has to agree with Process, which renders into data64 when the host gives no
  // data32.
  info->flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
  info->channel_count = static_cast<uint32_t>(plug->OutputCount());
  info->port_type = info->channel_count == 2 ? CLAP_PORT_STEREO : nullptr;
  // Must be set by hand: the zero left by memset would be kMainPort, a real port id.
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}

uint32_t CLAP_ABI NotePortCount(const clap_plugin* plugin, bool isInput)
{
  return IAudioPluginClap::FromRecord(plugin) && isInput ? 1 : 0;
}

bool CLAP_ABI NotePortInfo(const clap_plugin* plugin, uint32_t index, bool isInput, clap_note_port_info* info)
{
  if (!IAudioPluginClap::FromRecord(plugin) || !isInput || index != 0 || !info)
    return false;
  std::memset(info, 0, sizeof(*info));
  info->id = kMainPort;
  // CopyInputEvents reads both kinds; a dialect dropped there must be dropped here too.
  info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
  info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
  CopyBounded(info->name, sizeof(info->name), "Notes");
  return true;
}

uint32_t CLAP_ABI Latency(const clap_plugin* plugin)
{
  IAudioPluginClap* plug = IAudioPluginClap::FromRecord(plugin);
  // A negative delay is reported as 0, because the cast would turn -1 into 4294967295.
  return plug && plug->ProcessingDelay() > 0 ? static_cast<uint32_t>(plug->ProcessingDelay()) : 0;
}
}  // namespace

const clap_plugin_audio_ports ClapCalls::kAudioPorts = {&AudioPortCount, &AudioPortInfo};
const clap_plugin_note_ports ClapCalls::kNotePorts = {&NotePortCount, &NotePortInfo};
const clap_plugin_latency ClapCalls::kLatency = {&Latency};
