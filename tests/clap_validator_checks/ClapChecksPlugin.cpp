// A tiny CLAP instrument for checking the CLAP battery itself: a decaying
// sine per note (CLAP or MIDI notes), two parameters, state as two doubles,
// and a learned-controller echo: every MIDI controller goes back out as a
// Level value at its frame. Built once as a good plugin and once per seeded
// fault: CHECKS_FAULT names one Fault below.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>

#include "clap/ClapAbi.h"

// Each fault is one mistake real plugins make, and one check must name it.
enum class Fault
{
  // The good plugin: each comparison with a fault below is then false.
  None,
  CallsHostInCreate,      // asks the host for an extension inside create_plugin
  ResetKeepsVoice,        // reset leaves the ringing note alone
  NoteAtBlockStart,       // every note starts at frame 0 of its block
  ParameterAtBlockStart,  // parameter values act from frame 0 of their block
  FlushIgnored,           // params.flush drops the values it is given
  TextNotParsed,          // text_to_value refuses the texts value_to_text writes
  StateDropsDecay,        // state.load restores Level only
  RefusedLoadChanges,     // a state.load it refuses has already set Level
  AcceptsForeignState,    // state.load takes any 16 bytes as the two values
  UnwrittenLastFrame,     // the last frame of every block left as it was
  NanAfterNote,           // a NaN shortly after each note-on
  WritesPastBlockEnd,     // one sample too many on channel 1
  EventsBackwards,        // the echoed controller values pushed last frame first
  FlushFromAudioThread,   // asks for a params flush from process
  AllocatesInProcess,     // a heap block per process call, freed at destroy
  HangsInProcess,         // spins forever in the fifth process call
  RefusesInit,            // init answers false: no instance can be made
};

#ifndef CHECKS_FAULT
// The value is pasted after Fault:: below, so a build must pass a bare enumerator name.
#define CHECKS_FAULT None
#endif
// A compile-time constant, so each binary carries exactly one fault, or none.
constexpr Fault kFault = Fault::CHECKS_FAULT;

#ifdef _WIN32
#define CHECKS_EXPORT extern "C" __attribute__((dllexport))
#else
// Keeps the symbol visible even when the library is built with hidden visibility; extern "C"
// leaves its name unmangled for the host's lookup.
#define CHECKS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kParams = 2;
// The index is also the parameter id and the position in the saved state: 0 is Level, 1 is Decay.
// Reordering would change the meaning of states already saved.
const char* const kNames[kParams] = {"Level", "Decay"};
constexpr double kDefaults[kParams] = {0.8, 0.5};
// Bounds the blocks kept by AllocatesInProcess; after this many process calls it stops allocating.
constexpr int kMaxKept = 8192;

const char* const kFeatures[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_STEREO, nullptr};
const clap_plugin_descriptor kDescriptor = {
    CLAP_VERSION_INIT, "com.tamblor.clap-checks", "Clap Checks", "Tamblor", "", "", "", "1.0.0", "", kFeatures};

// One plugin instance with a single voice: a new note replaces the ringing one. An amplitude of 0
// means silence, and falloff is the factor applied to it per sample.
struct Checks
{
  clap_plugin plugin;
  const clap_host* host = nullptr;
  double params[kParams] = {kDefaults[0], kDefaults[1]};
  double rate = 48000.0;
  double phase = 0.0, frequency = 0.0, amplitude = 0.0, falloff = 0.9999;
  // Samples left until the NaN; -1 means none is due.
  int nanCountdown = -1;
  void* kept[kMaxKept] = {};
  int keptCount = 0;
  int processCalls = 0;
};

Checks* Self(const clap_plugin* p)
{
  return static_cast<Checks*>(p->plugin_data);
}

bool Init(const clap_plugin*)
{
  return kFault != Fault::RefusesInit;
}

void Destroy(const clap_plugin* p)
{
  Checks* self = Self(p);
  // Blocks from AllocatesInProcess are released here, so that fault shows as allocation in process
  // and not as a leak.
  for (int i = 0; i < self->keptCount; ++i)
    std::free(self->kept[i]);
  delete self;
}

bool Activate(const clap_plugin* p, double rate, uint32_t, uint32_t)
{
  // Only StartNote turns the rate into a falloff, so a note already ringing keeps its old one. The
  // frame limits aren't needed, as Render writes straight into the host's buffers.
  Self(p)->rate = rate;
  return true;
}
void Deactivate(const clap_plugin*) {}
bool StartProcessing(const clap_plugin*)
{
  return true;
}
void StopProcessing(const clap_plugin*) {}

void Reset(const clap_plugin* p)
{
  // Zero amplitude is enough for silence, since StartNote sets the phase and pitch afresh.
  if (kFault != Fault::ResetKeepsVoice)
    Self(p)->amplitude = 0.0;
}

void StartNote(Checks* self, int key, double velocity)
{
  // Equal temperament around key 69: key 69 gives 440 Hz, key 81 gives 440 * 2^(12/12) = 880 Hz.
  self->frequency = 440.0 * std::pow(2.0, (key - 69) / 12.0);
  self->phase = 0.0;
  // Velocity 0 still sounds at 0.2, and velocity 1 reaches 1.0.
  self->amplitude = 0.2 + 0.8 * velocity;
  // The amplitude falls to 1/e in 0.02 + Decay seconds; the 0.02 keeps the divisor above zero when
  // Decay is 0. With Decay 0.5 at 48000 Hz that is 0.52 s, or 24960 samples. Decay is read only
  // here, so a change takes effect with the next note.
  self->falloff = std::exp(-1.0 / (self->rate * (0.02 + self->params[1])));
  if (kFault == Fault::NanAfterNote)
    self->nanCountdown = 5;
}

// Fills frames from up to, but not including, to on both channels; an empty range writes nothing.
// Level is read for every sample, so a new value is heard from the next range on.
void Render(Checks* self, float** out, uint32_t from, uint32_t to)
{
  for (uint32_t i = from; i < to; ++i) {
    double value = self->amplitude * self->params[0] * std::sin(self->phase);
    self->phase += 2.0 * kPi * self->frequency / self->rate;
    // One subtraction is enough as long as the frequency stays below the sample rate.
    if (self->phase > 2.0 * kPi)
      self->phase -= 2.0 * kPi;
    self->amplitude *= self->falloff;
    // Cuts the endless exponential tail to exact silence.
    if (self->amplitude < 1e-9)
      self->amplitude = 0.0;
    // Counting down from 5, the test meets 0 on the sixth sample of the note, offset 5. The
    // decrement then leaves -1, so one note gives one NaN.
    if (self->nanCountdown >= 0 && self->nanCountdown-- == 0)
      value = NAN;
    out[0][i] = float(value);
    out[1][i] = float(value);
  }
}

// Shared by Process and Flush, and blind to the event's time: the caller decides when to apply it.
// Note-offs and chokes fall through, so a note ends only by decaying, by Reset or by a newer note.
void Apply(Checks* self, const clap_event_header* h)
{
  if (h->space_id != CLAP_CORE_EVENT_SPACE_ID)
    return;
  if (h->type == CLAP_EVENT_NOTE_ON) {
    auto* note = reinterpret_cast<const clap_event_note*>(h);
    StartNote(self, note->key, note->velocity);
  } else if (h->type == CLAP_EVENT_MIDI) {
    auto* midi = reinterpret_cast<const clap_event_midi*>(h);
    // The mask drops the channel, so 0x93 starts a note like 0x90 does. In MIDI a note-on with
    // velocity 0 is a note-off, hence the second test.
    if ((midi->data[0] & 0xF0) == 0x90 && midi->data[2] > 0)
      StartNote(self, midi->data[1], midi->data[2] / 127.0);
  } else if (h->type == CLAP_EVENT_PARAM_VALUE) {
    auto* param = reinterpret_cast<const clap_event_param_value*>(h);
    // The id indexes the array directly, so the bound check above must stay; unknown ids are
    // ignored.
    if (param->param_id < kParams)
      self->params[param->param_id] = param->value;
  }
}

// Gathers the frames of the incoming MIDI controllers first, then pushes one Level value for each.
// Output follows input order, so sorted input gives sorted output. The plugin's own Level stays as
// it is.
void EchoControllers(const clap_process* process)
{
  const uint32_t count = process->in_events->size(process->in_events);
  uint32_t times[64];
  uint32_t n = 0;
  // Stops at 64 controllers, the size of times; later ones in the block get no echo.
  for (uint32_t i = 0; i < count && n < 64; ++i) {
    const clap_event_header* h = process->in_events->get(process->in_events, i);
    if (h->space_id == CLAP_CORE_EVENT_SPACE_ID && h->type == CLAP_EVENT_MIDI &&
        (reinterpret_cast<const clap_event_midi*>(h)->data[0] & 0xF0) == 0xB0)
      times[n++] = h->time;
  }
  for (uint32_t k = 0; k < n; ++k) {
    // Controllers at frames 10, 20 and 30 are echoed at 30, 20 and 10 under EventsBackwards. It
    // takes at least two controllers at different frames to show.
    const uint32_t time = kFault == Fault::EventsBackwards ? times[n - 1 - k] : times[k];
    clap_event_param_value echo;
    std::memset(&echo, 0, sizeof echo);
    echo.header = {uint32_t(sizeof echo), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                   CLAP_EVENT_DONT_RECORD};
    echo.param_id = 0;
    // -1 is CLAP's wildcard: the value addresses the whole parameter, not one note, port, channel
    // or key.
    echo.note_id = -1;
    echo.port_index = echo.channel = echo.key = -1;
    echo.value = 0.5;
    process->out_events->try_push(process->out_events, &echo.header);
  }
}

// Splits the block at its events: render up to an event, apply it, go on from there. A note at
// frame 100 of 256 renders 0 to 99 with the old voice, then 100 to 255 with the new one.
clap_process_status Process(const clap_plugin* p, const clap_process* process)
{
  Checks* self = Self(p);
  if (kFault == Fault::HangsInProcess && ++self->processCalls == 5) {
    // volatile keeps the compiler from assuming the flag's value and dropping the loop.
    volatile bool waiting = true;  // for a voice that never comes
    while (waiting) {
    }
  }
  float** out = process->audio_outputs[0].data32;
  const uint32_t frames = process->frames_count;
  const uint32_t count = process->in_events->size(process->in_events);
  uint32_t done = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const clap_event_header* h = process->in_events->get(process->in_events, i);
    // An early event is applied without rendering up to its frame, so it acts from done, which is
    // frame 0 when no timed event came before it.
    const bool early =
        (kFault == Fault::NoteAtBlockStart && (h->type == CLAP_EVENT_NOTE_ON || h->type == CLAP_EVENT_MIDI)) ||
        (kFault == Fault::ParameterAtBlockStart && h->type == CLAP_EVENT_PARAM_VALUE);
    if (early) {
      Apply(self, h);
      continue;
    }
    // An event at or past the block's end is applied after the last frame and is heard from the
    // next block on.
    const uint32_t at = h->time < frames ? h->time : frames;
    if (at > done)
      Render(self, out, done, at);
    // done never moves back, so an event earlier than its predecessor can't cause frames to be
    // rendered twice; it acts from done.
    done = at > done ? at : done;
    Apply(self, h);
  }
  Render(self, out, done, kFault == Fault::UnwrittenLastFrame ? frames - 1 : frames);
  EchoControllers(process);
  if (kFault == Fault::WritesPastBlockEnd)
    out[1][frames] = 0.25f;
  if (kFault == Fault::FlushFromAudioThread) {
    auto* params = static_cast<const clap_host_params*>(self->host->get_extension(self->host, CLAP_EXT_PARAMS));
    if (params)
      params->request_flush(self->host);
  }
  if (kFault == Fault::AllocatesInProcess && self->keptCount < kMaxKept)
    self->kept[self->keptCount++] = std::malloc(64);
  return CLAP_PROCESS_CONTINUE;
}

// ---- extensions

uint32_t AudioPortCount(const clap_plugin*, bool input)
{
  return input ? 0 : 1;
}
bool AudioPortGet(const clap_plugin*, uint32_t index, bool input, clap_audio_port_info* info)
{
  if (input || index != 0)
    return false;
  std::memset(info, 0, sizeof *info);
  info->id = 0;
  std::snprintf(info->name, sizeof info->name, "Output");
  info->flags = CLAP_AUDIO_PORT_IS_MAIN;
  info->channel_count = 2;
  info->port_type = CLAP_PORT_STEREO;
  // With no input port there is nothing to process in place.
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}
const clap_plugin_audio_ports kAudioPorts = {AudioPortCount, AudioPortGet};

uint32_t NotePortCount(const clap_plugin*, bool input)
{
  return input ? 1 : 0;
}
bool NotePortGet(const clap_plugin*, uint32_t index, bool input, clap_note_port_info* info)
{
  if (!input || index != 0)
    return false;
  std::memset(info, 0, sizeof *info);
  // The two dialects match the two note branches in Apply.
  info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
  info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
  std::snprintf(info->name, sizeof info->name, "Notes");
  return true;
}
const clap_plugin_note_ports kNotePorts = {NotePortCount, NotePortGet};

uint32_t ParamCount(const clap_plugin*)
{
  return kParams;
}
bool ParamInfo(const clap_plugin*, uint32_t index, clap_param_info* info)
{
  if (index >= kParams)
    return false;
  std::memset(info, 0, sizeof *info);
  // The id equals the index, which is what lets ParamValue and Apply use it as an array position.
  info->id = index;
  info->flags = CLAP_PARAM_IS_AUTOMATABLE;
  std::snprintf(info->name, sizeof info->name, "%s", kNames[index]);
  info->min_value = 0.0;
  info->max_value = 1.0;
  info->default_value = kDefaults[index];
  return true;
}
bool ParamValue(const clap_plugin* p, clap_id id, double* value)
{
  if (id >= kParams)
    return false;
  *value = Self(p)->params[id];
  return true;
}
bool ValueToText(const clap_plugin*, clap_id id, double value, char* out, uint32_t capacity)
{
  if (id >= kParams || capacity == 0)
    return false;
  // Four decimals: 0.5 becomes "0.5000", and reading a text back lands within 0.00005 of the
  // value. snprintf cuts the text to the capacity and terminates it.
  std::snprintf(out, capacity, "%.4f", value);
  return true;
}
bool TextToValue(const clap_plugin*, clap_id id, const char* text, double* value)
{
  if (id >= kParams || kFault == Fault::TextNotParsed)
    return false;
  char* end = nullptr;
  *value = std::strtod(text, &end);
  // strtod leaves end at the start when it finds no number. Text after a number is accepted, so
  // "0.5 x" reads as 0.5.
  return end != text;
}
void Flush(const clap_plugin* p, const clap_input_events* in, const clap_output_events*)
{
  if (kFault == Fault::FlushIgnored)
    return;
  // Values take effect at once, whatever time their events carry.
  for (uint32_t i = 0; i < in->size(in); ++i)
    Apply(Self(p), in->get(in, i));
}
const clap_plugin_params kParamsTable = {ParamCount, ParamInfo, ParamValue, ValueToText, TextToValue, Flush};

// Writes the raw doubles, 16 bytes in the machine's own byte order. A stream may take fewer bytes
// than offered, so the loop continues from done; zero or a negative result fails the save.
bool StateSave(const clap_plugin* p, const clap_ostream* stream)
{
  const char* bytes = reinterpret_cast<const char*>(Self(p)->params);
  for (uint64_t done = 0; done < sizeof Self(p)->params;) {
    const int64_t n = stream->write(stream, bytes + done, sizeof Self(p)->params - done);
    if (n <= 0)
      return false;
    done += uint64_t(n);
  }
  return true;
}
// Reads into a local copy first, so that a refused state leaves the parameters alone. Short reads
// are continued, and bytes beyond the first 16 are never asked for.
bool StateLoad(const clap_plugin* p, const clap_istream* stream)
{
  double values[kParams];
  char* bytes = reinterpret_cast<char*>(values);
  uint64_t done = 0;
  while (done < sizeof values) {
    const int64_t n = stream->read(stream, bytes + done, sizeof values - done);
    if (n <= 0)
      break;
    done += uint64_t(n);
  }
  // Runs ahead of the length and range checks, so Level changes even if the load then answers
  // false, as it does for a state holding 2.0.
  if (kFault == Fault::RefusedLoadChanges && done >= sizeof(double))
    Self(p)->params[0] = values[0];
  // Returns before the range check, so 16 bytes of any content are taken.
  if (kFault == Fault::AcceptsForeignState && done == sizeof values) {
    Self(p)->params[0] = values[0];
    Self(p)->params[1] = values[1];
    return true;
  }
  if (done != sizeof values)
    return false;
  // Only values a parameter can hold: anything else is not our state.
  for (double value : values)
    if (!(value >= 0.0 && value <= 1.0))
      return false;
  // Reached only with both values within 0 to 1. The negated test above also turns NaN away,
  // because comparisons with NaN are false.
  Self(p)->params[0] = values[0];
  if (kFault != Fault::StateDropsDecay)
    Self(p)->params[1] = values[1];
  return true;
}
const clap_plugin_state kState = {StateSave, StateLoad};

const void* Extension(const clap_plugin*, const char* id)
{
  if (!std::strcmp(id, CLAP_EXT_AUDIO_PORTS))
    return &kAudioPorts;
  if (!std::strcmp(id, CLAP_EXT_NOTE_PORTS))
    return &kNotePorts;
  if (!std::strcmp(id, CLAP_EXT_PARAMS))
    return &kParamsTable;
  if (!std::strcmp(id, CLAP_EXT_STATE))
    return &kState;
  // Null tells the host that the extension isn't supported.
  return nullptr;
}
void OnMainThread(const clap_plugin*) {}

// ---- factory and entry

uint32_t PluginCount(const clap_plugin_factory*)
{
  return 1;
}
const clap_plugin_descriptor* Descriptor(const clap_plugin_factory*, uint32_t index)
{
  return index == 0 ? &kDescriptor : nullptr;
}
const clap_plugin* Create(const clap_plugin_factory*, const clap_host* host, const char* id)
{
  // strcmp gives nonzero for a different id, so an unknown plugin or an incompatible host gets
  // null and nothing is allocated.
  if (!clap_version_is_compatible(host->clap_version) || std::strcmp(id, kDescriptor.id))
    return nullptr;
  // The answer is discarded; making the call before create_plugin has returned is the whole fault.
  if (kFault == Fault::CallsHostInCreate)
    host->get_extension(host, CLAP_EXT_LOG);
  Checks* self = new Checks;
  self->host = host;
  // Filled by position in the order of the clap_plugin fields. self goes in as plugin_data, which
  // is how Self finds the instance and Destroy frees it.
  self->plugin = {&kDescriptor,    self,           Init,  Destroy, Activate,  Deactivate,
                  StartProcessing, StopProcessing, Reset, Process, Extension, OnMainThread};
  return &self->plugin;
}
const clap_plugin_factory kFactory = {PluginCount, Descriptor, Create};

int initCount = 0;
bool EntryInit(const char*)
{
  ++initCount;
  return true;
}
void EntryDeinit()
{
  --initCount;
}
const void* GetFactory(const char* id)
{
  return !std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) ? &kFactory : nullptr;
}

}  // namespace

// The symbol a CLAP host looks up in the library. extern "C" applied directly to the declaration
// also gives this const external linkage, which a namespace-scope const lacks by default.
CHECKS_EXPORT const clap_plugin_entry clap_entry = {CLAP_VERSION_INIT, EntryInit, EntryDeinit, GetFactory};
