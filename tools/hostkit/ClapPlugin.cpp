/*
 * Drives one plugin instance from loading to destruction and keeps the active and processing flags
 * that decide which lifecycle calls get through. Loading builds the module, then the host record,
 * then the instance, and looks up the extension tables once after init; teardown runs the other
 * way round. Port, parameter and state calls go through those cached tables and answer zero, false
 * or empty when the plugin lacks the table or the function. State travels through two small stream
 * adapters over a std::string.
 */
#include "tools/hostkit/ClapPlugin.h"

#include <cstdlib>
#include <cstring>

#include "tools/hostkit/Failure.h"

namespace hostkit {

namespace {

std::string Lower(std::string text)
{
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return text;
}

// Read position in a borrowed string, which must outlive the stream. `at` never passes the
// string's size, so the remaining count cannot wrap below zero.
struct ReadCursor
{
  const std::string* bytes;
  size_t at;
  uint64_t step;
};

// Hands out the smallest of what is left, what was asked for and the step, where step 0 means no
// cap. With 10 bytes, step 4 and large requests, the calls return 4, 4, 2 and then 0, which marks
// the end.
int64_t CLAP_ABI ReadStream(const clap_istream* stream, void* buffer, uint64_t size)
{
  auto* cursor = static_cast<ReadCursor*>(stream->ctx);
  uint64_t n = cursor->bytes->size() - cursor->at;
  if (n > size)
    n = size;
  if (cursor->step && n > cursor->step)
    n = cursor->step;
  std::memcpy(buffer, cursor->bytes->data() + cursor->at, size_t(n));
  cursor->at += size_t(n);
  return int64_t(n);
}

struct WriteSink
{
  std::string* bytes;
  uint64_t step;
};

// Takes at most `step` bytes and returns how many it took, so the plugin has to call again with
// the rest: 10 bytes at step 4 go in as 4, 4 and 2.
int64_t CLAP_ABI WriteStream(const clap_ostream* stream, const void* buffer, uint64_t size)
{
  auto* sink = static_cast<WriteSink*>(stream->ctx);
  uint64_t n = size;
  if (sink->step && n > sink->step)
    n = sink->step;
  sink->bytes->append(static_cast<const char*>(buffer), size_t(n));
  return int64_t(n);
}

}  // namespace

std::unique_ptr<ClapPlugin> ClapPlugin::Load(const std::string& path, const std::string& pluginId, std::string* error)
{
  // Owns everything from here on, so each early return releases the host and library. `plugin`
  // stays null until init succeeds, which keeps the destructor from touching a half-made instance.
  std::unique_ptr<ClapPlugin> self(new ClapPlugin);
  self->module = std::make_unique<ClapModule>();
  if (!self->module->Load(path, error))
    return nullptr;
  const clap_plugin_descriptor* descriptor = self->module->FindDescriptor(pluginId);
  if (!descriptor) {
    Fail(error, pluginId.empty() ? "the plugin factory lists no plugin" : "the factory has no plugin " + pluginId);
    return nullptr;
  }
  self->host = std::make_unique<ClapHost>();
  const clap_plugin_factory* factory = self->module->Factory();
  const clap_plugin* created = factory->create_plugin(factory, self->host->Record(), descriptor->id);
  if (!created) {
    Fail(error, std::string("create_plugin answered null for ") + descriptor->id);
    return nullptr;
  }
  // Comes before init, so that requests the plugin makes inside init no longer count as made
  // during creation.
  self->host->Attach(created);
  if (!created->init || !created->destroy || !created->get_extension || !created->process || !created->activate ||
      !created->deactivate || !created->start_processing || !created->stop_processing || !created->reset ||
      !created->on_main_thread || !created->desc) {
    Fail(error, "the plugin record has a null member");
    return nullptr;  // not destroyed: with null members nothing on it can be trusted
  }
  if (!created->init(created)) {
    // Destroyed by hand, since `plugin` is not set yet and the destructor would skip it.
    created->destroy(created);
    Fail(error, "the plugin's init answered false");
    return nullptr;
  }
  // Has to precede the lookups below, because Extension calls through this pointer. They also wait
  // for init, as CLAP allows get_extension only from then on.
  self->plugin = created;
  self->params = self->Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  self->audioPorts = self->Extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  self->notePorts = self->Extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
  self->state = self->Extension<clap_plugin_state>(CLAP_EXT_STATE);
  return self;
}

ClapPlugin::~ClapPlugin()
{
  if (plugin) {
    if (processing) {
      // stop_processing is an audio-thread call, so the destroying thread borrows that role. The
      // scope ends with this block, before Deactivate, which belongs to the main thread.
      ClapHost::AudioScope audio(*host);
      StopProcessing();
    }
    if (active)
      Deactivate();
    plugin->destroy(plugin);
  }
  // The host record goes only after the plugin that holds a pointer to it, and the library last,
  // because destroy runs code inside it.
  host.reset();
  module.reset();
}

bool ClapPlugin::Activate(double rate, uint32_t minFrames, uint32_t maxFrames)
{
  // An active plugin must be deactivated before it can take a new rate or frame range. A refused
  // activation leaves the earlier sample rate in place.
  if (active)
    return false;
  active = plugin->activate(plugin, rate, minFrames, maxFrames);
  if (active)
    sampleRate = rate;
  return active;
}

void ClapPlugin::Deactivate()
{
  if (!active)
    return;
  plugin->deactivate(plugin);
  active = false;
}

bool ClapPlugin::StartProcessing()
{
  if (!active || processing)
    return false;
  processing = plugin->start_processing(plugin);
  return processing;
}

void ClapPlugin::StopProcessing()
{
  if (!processing)
    return;
  plugin->stop_processing(plugin);
  processing = false;
}

void ClapPlugin::Reset()
{
  if (active)
    plugin->reset(plugin);
}

clap_process_status ClapPlugin::Process(const clap_process& process)
{
  if (!processing)
    return CLAP_PROCESS_ERROR;
  return plugin->process(plugin, &process);
}

uint32_t ClapPlugin::AudioPortCount(bool input) const
{
  return audioPorts && audioPorts->count ? audioPorts->count(plugin, input) : 0;
}

bool ClapPlugin::AudioPort(uint32_t index, bool input, clap_audio_port_info* out) const
{
  // Zeroed first, so a missing table leaves zeros in the record rather than stale data.
  std::memset(out, 0, sizeof *out);
  return audioPorts && audioPorts->get && audioPorts->get(plugin, index, input, out);
}

uint32_t ClapPlugin::NotePortCount(bool input) const
{
  return notePorts && notePorts->count ? notePorts->count(plugin, input) : 0;
}

bool ClapPlugin::NotePort(uint32_t index, bool input, clap_note_port_info* out) const
{
  std::memset(out, 0, sizeof *out);
  return notePorts && notePorts->get && notePorts->get(plugin, index, input, out);
}

uint32_t ClapPlugin::OutputChannels() const
{
  clap_audio_port_info info;
  return AudioPortCount(false) > 0 && AudioPort(0, false, &info) ? info.channel_count : 0;
}

uint32_t ClapPlugin::ParameterCount() const
{
  return params && params->count ? params->count(plugin) : 0;
}

bool ClapPlugin::ParameterInfo(uint32_t index, clap_param_info* out) const
{
  std::memset(out, 0, sizeof *out);
  if (!params || !params->get_info || !params->get_info(plugin, index, out))
    return false;
  // Ends both texts by force, so a plugin that fills the whole array cannot send later string
  // reads past it.
  out->name[sizeof out->name - 1] = 0;
  out->module[sizeof out->module - 1] = 0;
  return true;
}

bool ClapPlugin::ParameterValue(clap_id id, double* out) const
{
  *out = 0.0;
  return params && params->get_value && params->get_value(plugin, id, out);
}

std::string ClapPlugin::ParameterText(clap_id id, double value) const
{
  // One byte larger than the capacity the plugin is told, so the text stays terminated even if all
  // CLAP_NAME_SIZE bytes are written.
  char text[CLAP_NAME_SIZE + 1] = {};
  if (!params || !params->value_to_text || !params->value_to_text(plugin, id, value, text, CLAP_NAME_SIZE))
    return "";
  return text;
}

bool ClapPlugin::ParameterFromText(clap_id id, const std::string& text, double* out) const
{
  *out = 0.0;
  return params && params->text_to_value && params->text_to_value(plugin, id, text.c_str(), out);
}

int ClapPlugin::FindParameter(const std::string& nameOrIndex) const
{
  const uint32_t count = ParameterCount();
  clap_param_info info;
  // A full exact pass runs before the caseless one: with "Gain" at 0 and "gain" at 1, asking for
  // "gain" gives 1, not 0.
  for (uint32_t i = 0; i < count; ++i)
    if (ParameterInfo(i, &info) && nameOrIndex == info.name)
      return int(i);
  for (uint32_t i = 0; i < count; ++i)
    if (ParameterInfo(i, &info) && Lower(nameOrIndex) == Lower(info.name))
      return int(i);
  char* end = nullptr;
  const long index = std::strtol(nameOrIndex.c_str(), &end, 10);
  // The whole text must be a number within range: with 4 parameters "3" gives 3, while "4", "3x"
  // and "" give -1. Names were tried first, so a parameter called "3" wins over index 3.
  if (!nameOrIndex.empty() && *end == 0 && index >= 0 && index < long(count))
    return int(index);
  return -1;
}

bool ClapPlugin::FlushParameters(const ClapInputEvents& in, ClapOutputEvents* out)
{
  if (!params || !params->flush)
    return false;
  out->Begin(0);
  // CLAP puts flush on the audio thread while the plugin is active and on the main thread
  // otherwise, so the role is taken only in the first case.
  if (active) {
    ClapHost::AudioScope audio(*host);
    params->flush(plugin, in.List(), out->List());
  } else
    params->flush(plugin, in.List(), out->List());
  return true;
}

bool ClapPlugin::SaveState(std::string* out, std::string* error, uint64_t step)
{
  out->clear();
  if (!state || !state->save)
    return Fail(error, "the plugin has no state extension");
  // Sink and stream live on this stack frame, so the plugin may use them only during save. If save
  // fails, `out` can still hold the part already written.
  WriteSink sink{out, step};
  clap_ostream stream{&sink, &WriteStream};
  if (!state->save(plugin, &stream))
    return Fail(error, "state.save answered false");
  return true;
}

bool ClapPlugin::LoadState(const std::string& bytes, std::string* error, uint64_t step)
{
  if (!state || !state->load)
    return Fail(error, "the plugin has no state extension");
  ReadCursor cursor{&bytes, 0, step};
  clap_istream stream{&cursor, &ReadStream};
  if (!state->load(plugin, &stream))
    return Fail(error, "state.load answered false");
  return true;
}

}  // namespace hostkit
