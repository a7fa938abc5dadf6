/*
 * Defines the calls and data that pass between a host and a plugin, from loading the library to
 * running audio. Control starts at the exported clap_plugin_entry, whose get_factory yields a
 * factory table, which in turn creates a clap_plugin bound to the clap_host the host supplied.
 * Each side then reaches optional features by passing an id string to the other's get_extension
 * and casting the result to the matching table. Audio, transport and events travel in a
 * clap_process once per block, while the state, gui and preset tables work outside that path.
 * Member order, widths and constant values are the contract, so changing one breaks binaries
 * already built against it.
 */
#pragma once
// Binary interface between a CLAP 1.x host and a plugin: the records, function
// tables, ids and constants both sides agree on. Our own declarations, laid out
// with natural C alignment so that every target (64-bit Linux and Windows,
// 32-bit Windows, i386 Linux) sees the bytes its hosts expect; the
// static_asserts at the end pin the layout per target. Declarations only, no
// behaviour: usable by a plugin and by a host, from any thread.

#include <cstddef>
#include <cstdint>

// Every function pointer in every table uses the C calling convention; spelled
// out on Windows where several conventions exist.
#if defined(_WIN32) || defined(__CYGWIN__)
#define CLAP_ABI __cdecl
#else
#define CLAP_ABI
#endif

extern "C" {

// ---------------------------------------------------------------- basics
typedef uint32_t clap_id;
// Marks the absence of an id where an id field must hold something, such as an audio port without
// an in-place partner or an unused slot on a remote controls page. No real parameter, port or page
// may use this value.
constexpr clap_id CLAP_INVALID_ID = 0xFFFFFFFFu;
// Text buffers of this size sit inside the records themselves, so changing it moves each member
// behind them. The count includes the terminating zero, leaving 255 bytes of text, and longer
// names have to be cut to fit.
constexpr uint32_t CLAP_NAME_SIZE = 256;
constexpr uint32_t CLAP_PATH_SIZE = 1024;

// Three 32-bit numbers make 12 bytes on each target. Where a pointer follows directly in a larger
// record, a 64-bit target adds 4 bytes of padding and a 32-bit target adds none.
struct clap_version
{
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
// Records name their version member after the type; the alias keeps that legal in C++.
typedef clap_version clap_version_t;
// The version this header describes, which a binary built with it reports in its clap_version
// members. The compatibility check below looks at the major number alone.
constexpr uint32_t CLAP_VERSION_MAJOR = 1;
constexpr uint32_t CLAP_VERSION_MINOR = 2;
constexpr uint32_t CLAP_VERSION_REVISION = 10;
// Expands to a braced list in the order major, minor, revision, so it can initialise a
// clap_version_t member inside a larger aggregate. It is not an expression and can't be compared
// with a version.
#define CLAP_VERSION_INIT                                         \
  {                                                               \
    CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION \
  }
// Any 1.x meets any 1.y; 0.x was pre-release.
inline bool clap_version_is_compatible(clap_version_t v)
{
  // Minor and revision play no part: 1.0.0 and 1.2.10 both pass, while 0.26.0 fails. Whether a
  // feature exists has to be found out by asking for its extension or factory, not by reading the
  // version.
  return v.major >= 1;
}

// ---------------------------------------------------------------- entry and factories
struct clap_plugin_entry
{
  clap_version_t clap_version;
  // Runs before the other entry functions. A false result means the library can't be used, so no
  // factory may be requested afterwards.
  bool(CLAP_ABI* init)(const char* plugin_path);
  // Ends the use of the library after a successful init. Tables and instances obtained through
  // get_factory must no longer be in use by then.
  void(CLAP_ABI* deinit)(void);
  // Returns an untyped pointer that the caller casts according to the string it passed, or null
  // when that factory isn't offered. A table returned under the wrong string would be called with
  // mismatched signatures, and the compiler can't notice.
  const void*(CLAP_ABI* get_factory)(const char* factory_id);
};
// The one exported symbol: a data object of type clap_plugin_entry.
#define CLAP_ENTRY_SYMBOL "clap_entry"

// Factory and extension strings are compared by content, as host and plugin are separate binaries
// and their literals have different addresses. A suffix such as "/2" belongs to the string, so an
// interface under another suffix simply isn't found.
#define CLAP_PLUGIN_FACTORY_ID "clap.plugin-factory"
#define CLAP_PRESET_DISCOVERY_FACTORY_ID "clap.preset-discovery-factory/2"
// A second name for the preset discovery factory. A plugin that answers both strings with the same
// table can also be found by hosts that ask for this one.
#define CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT "clap.preset-discovery-factory/draft-2"
#define CLAP_PLUGIN_STATE_CONVERTER_FACTORY_ID "clap.plugin-state-converter-factory/1"
#define CLAP_PLUGIN_INVALIDATION_FACTORY_ID "clap.plugin-invalidation-factory/1"

// Declared ahead because the factory's signatures mention both types before their definitions.
// Pointers to incomplete types are enough there.
struct clap_host;
struct clap_plugin;

// Static description of one plugin, readable before an instance exists. The strings are borrowed
// pointers owned by the plugin library, so a host that wants them after unloading it must copy
// them.
struct clap_plugin_descriptor
{
  clap_version_t clap_version;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;
  // Without the closing null a reader would run past the array, since no count is stored. An
  // instrument could give {"instrument", "stereo", nullptr}.
  const char* const* features;  // ends with a null pointer
};

// Lists plugins by index but creates them by string. A host walks 0 to get_plugin_count() - 1,
// picks a descriptor and hands that descriptor's string to create_plugin.
struct clap_plugin_factory
{
  uint32_t(CLAP_ABI* get_plugin_count)(const clap_plugin_factory* factory);
  const clap_plugin_descriptor*(CLAP_ABI* get_plugin_descriptor)(const clap_plugin_factory* factory, uint32_t index);
  // Gives null on failure. The instance isn't ready on return: the host must call its init next,
  // and the plugin must not use the host's callbacks before then.
  const clap_plugin*(CLAP_ABI* create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                              const char* plugin_id);
};

// Feature strings.
#define CLAP_PLUGIN_FEATURE_INSTRUMENT "instrument"
// Feature strings go into the descriptor's features array, and several may be combined. They are
// matched as text, so a spelling change makes a host file the plugin under the wrong category or
// none.
#define CLAP_PLUGIN_FEATURE_AUDIO_EFFECT "audio-effect"
#define CLAP_PLUGIN_FEATURE_NOTE_EFFECT "note-effect"
#define CLAP_PLUGIN_FEATURE_NOTE_DETECTOR "note-detector"
#define CLAP_PLUGIN_FEATURE_ANALYZER "analyzer"
#define CLAP_PLUGIN_FEATURE_SYNTHESIZER "synthesizer"
#define CLAP_PLUGIN_FEATURE_SAMPLER "sampler"
#define CLAP_PLUGIN_FEATURE_DRUM "drum"
#define CLAP_PLUGIN_FEATURE_DRUM_MACHINE "drum-machine"
#define CLAP_PLUGIN_FEATURE_MONO "mono"
#define CLAP_PLUGIN_FEATURE_STEREO "stereo"
#define CLAP_PLUGIN_FEATURE_SURROUND "surround"
#define CLAP_PLUGIN_FEATURE_AMBISONIC "ambisonic"

// ---------------------------------------------------------------- events
struct clap_event_header
{
  // Lets a reader copy or skip an event whose type it doesn't know. A clap_event_midi reports 24,
  // its trailing padding included.
  uint32_t size;  // whole event, header included
  // Events in a list are ordered by this offset. In a block of 512 frames it runs from 0 to 511,
  // and a plugin can render up to frame 100, apply an event stamped 100, then carry on.
  uint32_t time;  // frame offset in the block
  // The number in type has meaning only within its space, so both must be checked before casting
  // the header to a concrete event. Type 5 is a parameter value in space 0 and may be something
  // else in another.
  uint16_t space_id;
  uint16_t type;
  uint32_t flags;
};
// The space of the event types declared below. Ids for other spaces are obtained at run time
// through clap_host_event_registry.
constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

// Bits for clap_event_header::flags, which may be combined. A live gesture that shouldn't be
// recorded carries 1 | 2 = 3.
enum : uint32_t
{
  CLAP_EVENT_IS_LIVE = 1u << 0,
  CLAP_EVENT_DONT_RECORD = 1u << 1,
};

// Values for clap_event_header::type, which is why the underlying type is 16 bits wide. NOTE_ON,
// NOTE_OFF, NOTE_CHOKE and NOTE_END share clap_event_note, and the two gesture types share
// clap_event_param_gesture; the remaining types have a record of their own.
enum : uint16_t
{
  CLAP_EVENT_NOTE_ON = 0,
  CLAP_EVENT_NOTE_OFF = 1,
  CLAP_EVENT_NOTE_CHOKE = 2,
  // Travels from plugin to host, unlike a note off. It tells the host that the voice has finished
  // sounding, so modulation tied to that note can be released.
  CLAP_EVENT_NOTE_END = 3,
  CLAP_EVENT_NOTE_EXPRESSION = 4,
  CLAP_EVENT_PARAM_VALUE = 5,
  CLAP_EVENT_PARAM_MOD = 6,
  CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
  CLAP_EVENT_PARAM_GESTURE_END = 8,
  CLAP_EVENT_TRANSPORT = 9,
  CLAP_EVENT_MIDI = 10,
  CLAP_EVENT_MIDI_SYSEX = 11,
  CLAP_EVENT_MIDI2 = 12,
};

// The header must stay the first member in this and the other event records: lists hand out
// clap_event_header pointers, and the receiver casts them to the full type.
struct clap_event_note
{
  clap_event_header header;
  int32_t note_id;  // -1: none / any
  // Port, channel and key also accept -1 as a wildcard when an event addresses existing notes. A
  // note off with channel 0 and key -1 reaches the held notes of that channel, whatever their key.
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double velocity;  // 0..1
};

// The chosen expression sets the unit and range of the value that goes with it. Tuning is in
// semitones, so 0.5 raises the note by 50 cents, while pan runs from 0 at the left through 0.5 at
// the centre to 1.
enum : int32_t
{
  CLAP_NOTE_EXPRESSION_VOLUME = 0,
  CLAP_NOTE_EXPRESSION_PAN = 1,
  CLAP_NOTE_EXPRESSION_TUNING = 2,
  CLAP_NOTE_EXPRESSION_VIBRATO = 3,
  CLAP_NOTE_EXPRESSION_EXPRESSION = 4,
  CLAP_NOTE_EXPRESSION_BRIGHTNESS = 5,
  CLAP_NOTE_EXPRESSION_PRESSURE = 6,
};

// Changes sounding notes picked by note_id, port, channel and key, with -1 matching anything. The
// value sits at offset 32 on each target, as the members before it end at 30 and the next multiple
// of 4 and of 8 is the same.
struct clap_event_note_expression
{
  clap_event_header header;
  int32_t expression_id;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value;
};

struct clap_event_param_value
{
  clap_event_header header;
  clap_id param_id;
  // Repeats the pointer the plugin gave in clap_param_info, so it can reach its parameter without
  // a search by param_id. It may be null, in which case the plugin has to fall back on the id.
  void* cookie;
  // With note_id, port, channel and key all -1 the value applies to the whole plugin. Narrower
  // targets make sense for parameters that declare the matching per-note, per-key, per-channel or
  // per-port flag.
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value;  // plain value
};

struct clap_event_param_mod
{
  clap_event_header header;
  clap_id param_id;
  void* cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  // An offset on top of the parameter's value, in the same plain units, which leaves the stored
  // value alone. With a value of 0.5 and an amount of 0.2 the parameter sounds at 0.7, and a later
  // amount of 0.1 replaces the 0.2 to give 0.6.
  double amount;
};

// Brackets a user's movement of a control, with the same record for begin and end. The value
// events belonging to the movement lie between the two, which lets the host record them as one
// gesture.
struct clap_event_param_gesture
{
  clap_event_header header;
  clap_id param_id;
};

typedef int64_t clap_beattime;
typedef int64_t clap_sectime;
// Beats and seconds are fixed-point integers with 31 fractional bits: 2.5 beats is stored as 2.5 *
// 2147483648 = 5368709120. The shift starts from an int64_t because bit 31 is the sign bit of a
// 32-bit int.
constexpr int64_t CLAP_BEATTIME_FACTOR = int64_t(1) << 31;
constexpr int64_t CLAP_SECTIME_FACTOR = int64_t(1) << 31;

// The HAS_ bits say which fields of clap_event_transport hold data, and the others describe the
// playback state. A field whose bit is clear must not be read as a real tempo, position or time
// signature.
enum : uint32_t
{
  CLAP_TRANSPORT_HAS_TEMPO = 1u << 0,
  CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1u << 1,
  CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1u << 2,
  CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1u << 3,
  CLAP_TRANSPORT_IS_PLAYING = 1u << 4,
  CLAP_TRANSPORT_IS_RECORDING = 1u << 5,
  CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1u << 6,
  CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1u << 7,
};

struct clap_event_transport
{
  clap_event_header header;
  // Separate from header.flags, which carries the general event bits. The CLAP_TRANSPORT_ bits
  // belong here, and mixing the two up would go unnoticed because both are uint32_t.
  uint32_t flags;
  clap_beattime song_pos_beats;
  clap_sectime song_pos_seconds;
  double tempo;
  // Tempo change per sample, valid until the next transport event. Starting from 120 with an
  // increment of 0.001, the tempo is 120.1 after 100 samples.
  double tempo_inc;
  clap_beattime loop_start_beats;
  clap_beattime loop_end_beats;
  clap_sectime loop_start_seconds;
  clap_sectime loop_end_seconds;
  // Position of the current bar's start in the same fixed-point beats as song_pos_beats.
  // Subtracting it from the song position gives the offset inside the bar.
  clap_beattime bar_start;
  int32_t bar_number;
  uint16_t tsig_num;
  uint16_t tsig_denom;
};

struct clap_event_midi
{
  clap_event_header header;
  uint16_t port_index;
  // Holds a short MIDI message in place. Its 3 bytes start at 18, right after the port, and end at
  // 21; 3 bytes of padding bring the event to 24.
  uint8_t data[3];
};

struct clap_event_midi_sysex
{
  clap_event_header header;
  uint16_t port_index;
  // Borrowed, not part of the event: copying header.size bytes copies this pointer and not the
  // message behind it. A receiver that keeps the message beyond the call must copy the buffer as
  // well.
  const uint8_t* buffer;
  // Length of the buffer in bytes. header.size covers only the record, 40 bytes on a 64-bit
  // target, however long the message is.
  uint32_t size;
};

struct clap_event_midi2
{
  clap_event_header header;
  uint16_t port_index;
  uint32_t data[4];
};

// A read-only list supplied by its owner, with ctx holding the owner's private data. Each function
// takes the list itself, so an implementation recovers its storage from list->ctx.
struct clap_input_events
{
  void* ctx;
  uint32_t(CLAP_ABI* size)(const clap_input_events* list);
  // Events differ in size, so they are fetched one at a time by index rather than by stepping
  // through an array. The index must be below size().
  const clap_event_header*(CLAP_ABI* get)(const clap_input_events* list, uint32_t index);
};

struct clap_output_events
{
  void* ctx;
  // Stores a copy, so the caller may build the event on its stack. False means it wasn't taken,
  // for instance for lack of room. Events have to be pushed in order of their time.
  bool(CLAP_ABI* try_push)(const clap_output_events* list, const clap_event_header* event);
};

// ---------------------------------------------------------------- process
struct clap_audio_buffer
{
  // One pointer per channel, not interleaved: data32[1][10] is frame 10 of the second channel. A
  // block uses either the 32-bit or the 64-bit array for a port, so check which is present before
  // reading.
  float** data32;
  double** data64;
  uint32_t channel_count;
  uint32_t latency;
  // Bit n says that channel n holds one value throughout the block, so 0b10 marks the second
  // channel. It is a hint for skipping work, and the samples must still be written in full.
  uint64_t constant_mask;
};

typedef int32_t clap_process_status;
// Tells the host whether to keep calling process. TAIL defers to the length reported by the tail
// extension, SLEEP allows it to stop until new events or input arrive, and ERROR means the output
// must be discarded.
enum : int32_t
{
  CLAP_PROCESS_ERROR = 0,
  CLAP_PROCESS_CONTINUE = 1,
  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
  CLAP_PROCESS_TAIL = 3,
  CLAP_PROCESS_SLEEP = 4,
};

// Everything process needs for one block. The record and all it points to belong to the host and
// are valid only during the call, so nothing in it may be kept by pointer.
struct clap_process
{
  // A sample counter that keeps running across blocks, or -1 when the host has none. It is
  // independent of the song position, which can jump or loop.
  int64_t steady_time;
  uint32_t frames_count;
  // Transport state at the first frame of the block, or null for a host without a transport.
  // Changes inside the block arrive as transport events in in_events.
  const clap_event_transport* transport;
  const clap_audio_buffer* audio_inputs;
  // The input array is const and this one isn't, because the plugin also writes constant_mask for
  // its outputs. The pointers may name the same memory as an input when the ports were declared as
  // an in-place pair.
  clap_audio_buffer* audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;
  const clap_input_events* in_events;
  const clap_output_events* out_events;
};

// ---------------------------------------------------------------- instance and host
struct clap_plugin
{
  const clap_plugin_descriptor* desc;
  void* plugin_data;
  // The first point at which the plugin may query host extensions. After a false result the host
  // must still call destroy and nothing else.
  bool(CLAP_ABI* init)(const clap_plugin* plugin);
  void(CLAP_ABI* destroy)(const clap_plugin* plugin);
  // The place to allocate for the given rate and block size, since process runs on the audio
  // thread. Blocks then stay between the two frame counts, so buffers of max_frames_count frames
  // are enough until deactivate.
  bool(CLAP_ABI* activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                           uint32_t max_frames_count);
  void(CLAP_ABI* deactivate)(const clap_plugin* plugin);
  bool(CLAP_ABI* start_processing)(const clap_plugin* plugin);
  void(CLAP_ABI* stop_processing)(const clap_plugin* plugin);
  void(CLAP_ABI* reset)(const clap_plugin* plugin);
  clap_process_status(CLAP_ABI* process)(const clap_plugin* plugin, const clap_process* process);
  // Returns a table the plugin owns, or null for an unknown string. The caller doesn't free it.
  const void*(CLAP_ABI* get_extension)(const clap_plugin* plugin, const char* id);
  // Answers the host's request_callback. Other threads use that pair to move work to the main
  // thread.
  void(CLAP_ABI* on_main_thread)(const clap_plugin* plugin);
};

// The host's counterpart, given to create_plugin and valid for the life of the instance. host_data
// belongs to the host, and the plugin must leave it alone.
struct clap_host
{
  clap_version_t clap_version;
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  const void*(CLAP_ABI* get_extension)(const clap_host* host, const char* extension_id);
  // The three request functions only ask: the host acts later, by deactivating and reactivating,
  // by resuming process, or by calling on_main_thread. The plugin can't assume the action has
  // happened on return.
  void(CLAP_ABI* request_restart)(const clap_host* host);
  void(CLAP_ABI* request_process)(const clap_host* host);
  void(CLAP_ABI* request_callback)(const clap_host* host);
};

// ---------------------------------------------------------------- extension ids
#define CLAP_EXT_AUDIO_PORTS "clap.audio-ports"
#define CLAP_EXT_NOTE_PORTS "clap.note-ports"
#define CLAP_EXT_PARAMS "clap.params"
#define CLAP_EXT_STATE "clap.state"
#define CLAP_EXT_STATE_CONTEXT "clap.state-context/2"
#define CLAP_EXT_GUI "clap.gui"
#define CLAP_EXT_TIMER_SUPPORT "clap.timer-support"
#define CLAP_EXT_POSIX_FD_SUPPORT "clap.posix-fd-support"
#define CLAP_EXT_LATENCY "clap.latency"
#define CLAP_EXT_TAIL "clap.tail"
#define CLAP_EXT_RENDER "clap.render"
#define CLAP_EXT_THREAD_CHECK "clap.thread-check"
#define CLAP_EXT_LOG "clap.log"
#define CLAP_EXT_NOTE_NAME "clap.note-name"
#define CLAP_EXT_REMOTE_CONTROLS "clap.remote-controls/2"
// Alternative name for the remote controls extension, with the same table behind it, as with the
// preset load pair below. An implementation that wants to be found under either name compares
// against both strings.
#define CLAP_EXT_REMOTE_CONTROLS_COMPAT "clap.remote-controls.draft/2"
#define CLAP_EXT_PRESET_LOAD "clap.preset-load/2"
#define CLAP_EXT_PRESET_LOAD_COMPAT "clap.preset-load.draft/2"
#define CLAP_EXT_VOICE_INFO "clap.voice-info"
#define CLAP_EXT_EVENT_REGISTRY "clap.event-registry"

// ---------------------------------------------------------------- audio ports
enum : uint32_t
{
  // At most one port per direction is the main one, and it comes at index 0. The 64-bit bits are
  // separate: preferring 64-bit samples makes sense only together with supporting them.
  CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
  CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
  CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3,
};
#define CLAP_PORT_MONO "mono"
#define CLAP_PORT_STEREO "stereo"

// Filled in by clap_plugin_audio_ports::get for one index and direction. port_type is a pointer to
// text such as "stereo", or null when unspecified, and has to agree with channel_count.
struct clap_audio_port_info
{
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t flags;
  uint32_t channel_count;
  const char* port_type;
  // Names the port of the opposite direction that may share its buffer, or CLAP_INVALID_ID for
  // none. A plugin that declares a pair must cope with output writes overwriting its input.
  clap_id in_place_pair;
};

struct clap_plugin_audio_ports
{
  uint32_t(CLAP_ABI* count)(const clap_plugin* plugin, bool is_input);
  bool(CLAP_ABI* get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
};

// Says what changed, as a mask for rescan. Names may change at any time, while the other kinds
// need the plugin to be deactivated first, because the host has already set up buffers from the
// old layout.
enum : uint32_t
{
  CLAP_AUDIO_PORTS_RESCAN_NAMES = 1u << 0,
  CLAP_AUDIO_PORTS_RESCAN_FLAGS = 1u << 1,
  CLAP_AUDIO_PORTS_RESCAN_CHANNEL_COUNT = 1u << 2,
  CLAP_AUDIO_PORTS_RESCAN_PORT_TYPE = 1u << 3,
  CLAP_AUDIO_PORTS_RESCAN_IN_PLACE_PAIR = 1u << 4,
  CLAP_AUDIO_PORTS_RESCAN_LIST = 1u << 5,
};

struct clap_host_audio_ports
{
  // Takes a single flag, whereas rescan takes a combination. The plugin should ask here before
  // relying on a kind of change.
  bool(CLAP_ABI* is_rescan_flag_supported)(const clap_host* host, uint32_t flag);
  void(CLAP_ABI* rescan)(const clap_host* host, uint32_t flags);
};

// ---------------------------------------------------------------- note ports
enum : uint32_t
{
  CLAP_NOTE_DIALECT_CLAP = 1u << 0,
  CLAP_NOTE_DIALECT_MIDI = 1u << 1,
  CLAP_NOTE_DIALECT_MIDI_MPE = 1u << 2,
  CLAP_NOTE_DIALECT_MIDI2 = 1u << 3,
};

struct clap_note_port_info
{
  clap_id id;
  // A mask of dialects, while preferred_dialect holds just one of its bits. A port taking CLAP and
  // MIDI but favouring CLAP reports 1 | 2 = 3 here and 1 there.
  uint32_t supported_dialects;
  uint32_t preferred_dialect;
  char name[CLAP_NAME_SIZE];
};

struct clap_plugin_note_ports
{
  uint32_t(CLAP_ABI* count)(const clap_plugin* plugin, bool is_input);
  bool(CLAP_ABI* get)(const clap_plugin* plugin, uint32_t index, bool is_input, clap_note_port_info* info);
};

enum : uint32_t
{
  // A full rescan needs the plugin to be deactivated, but new names alone can be announced while
  // it is active.
  CLAP_NOTE_PORTS_RESCAN_ALL = 1u << 0,
  CLAP_NOTE_PORTS_RESCAN_NAMES = 1u << 1,
};

struct clap_host_note_ports
{
  uint32_t(CLAP_ABI* supported_dialects)(const clap_host* host);
  void(CLAP_ABI* rescan)(const clap_host* host, uint32_t flags);
};

// ---------------------------------------------------------------- params
enum : uint32_t
{
  CLAP_PARAM_IS_STEPPED = 1u << 0,
  CLAP_PARAM_IS_PERIODIC = 1u << 1,
  CLAP_PARAM_IS_HIDDEN = 1u << 2,
  CLAP_PARAM_IS_READONLY = 1u << 3,
  CLAP_PARAM_IS_BYPASS = 1u << 4,
  CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
  CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1u << 6,
  CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1u << 7,
  CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1u << 8,
  CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1u << 9,
  CLAP_PARAM_IS_MODULATABLE = 1u << 10,
  CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1u << 11,
  CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1u << 12,
  CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1u << 13,
  CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1u << 14,
  CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
  CLAP_PARAM_IS_ENUM = 1u << 16,
};

struct clap_param_info
{
  clap_id id;
  uint32_t flags;
  // Chosen by the plugin and sent back in parameter events. It stays valid until the plugin asks
  // for a rescan with CLAP_PARAM_RESCAN_ALL, so it must not point at storage that moves before
  // then.
  void* cookie;
  char name[CLAP_NAME_SIZE];
  // A path for grouping in the host's display, with parts separated by slashes, as in "Osc
  // 1/Filter". It doesn't identify the parameter.
  char module[CLAP_PATH_SIZE];
  // The bounds are plain values, the same units used in events, get_value and the text functions.
  // The default must lie within them, and for a stepped parameter they are whole numbers.
  double min_value;
  double max_value;
  double default_value;
};

struct clap_plugin_params
{
  uint32_t(CLAP_ABI* count)(const clap_plugin* plugin);
  // The only function here that takes an index from 0 to count() - 1. The others take param_id,
  // which stays the same when the list is reordered, so the two must not be swapped even though
  // both are uint32_t.
  bool(CLAP_ABI* get_info)(const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);
  bool(CLAP_ABI* get_value)(const clap_plugin* plugin, clap_id param_id, double* out_value);
  // Writes text into the caller's buffer, and the terminating zero has to fit within the capacity.
  // text_to_value goes the other way and returns false for text it can't read.
  bool(CLAP_ABI* value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer,
                                uint32_t out_buffer_capacity);
  bool(CLAP_ABI* text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* param_value_text,
                                double* out_value);
  // Exchanges parameter events when process isn't running, with the same kinds of list. It must
  // not overlap with process, and the events in it carry no useful frame position.
  void(CLAP_ABI* flush)(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
};

enum : uint32_t
{
  // VALUES, TEXT and INFO can be announced while the plugin is active. ALL covers changes such as
  // added or removed parameters and is allowed only while it is deactivated.
  CLAP_PARAM_RESCAN_VALUES = 1u << 0,
  CLAP_PARAM_RESCAN_TEXT = 1u << 1,
  CLAP_PARAM_RESCAN_INFO = 1u << 2,
  CLAP_PARAM_RESCAN_ALL = 1u << 3,
};

enum : uint32_t
{
  CLAP_PARAM_CLEAR_ALL = 1u << 0,
  CLAP_PARAM_CLEAR_AUTOMATIONS = 1u << 1,
  CLAP_PARAM_CLEAR_MODULATIONS = 1u << 2,
};

struct clap_host_params
{
  void(CLAP_ABI* rescan)(const clap_host* host, uint32_t flags);
  void(CLAP_ABI* clear)(const clap_host* host, clap_id param_id, uint32_t flags);
  // Asks the host to call flush, or process if it is running, so that output events waiting in the
  // plugin get collected. It isn't meant for the audio thread, where process already does this.
  void(CLAP_ABI* request_flush)(const clap_host* host);
};

// ---------------------------------------------------------------- streams and state
struct clap_istream
{
  void* ctx;
  // May return fewer bytes than asked, so the caller must loop: a request for 100 can give 60,
  // then 40, then 0. Treating the short first result as the end would cut the state off.
  int64_t(CLAP_ABI* read)(const clap_istream* stream, void* buffer, uint64_t size);  // 0 end, -1 error
};

struct clap_ostream
{
  void* ctx;
  // May also accept only part of the buffer. The caller advances by the returned count and writes
  // the rest until nothing is left or an error comes back.
  int64_t(CLAP_ABI* write)(const clap_ostream* stream, const void* buffer, uint64_t size);  // -1 error
};

struct clap_plugin_state
{
  bool(CLAP_ABI* save)(const clap_plugin* plugin, const clap_ostream* stream);
  bool(CLAP_ABI* load)(const clap_plugin* plugin, const clap_istream* stream);
};

// Lets the plugin say that its state has changed in ways the host can't see. Parameter changes
// sent as events don't need it.
struct clap_host_state
{
  void(CLAP_ABI* mark_dirty)(const clap_host* host);
};

// Says why state is saved or loaded. The values start at 1 and are alternatives rather than bits,
// so they are compared for equality and not combined.
enum : uint32_t
{
  CLAP_STATE_CONTEXT_FOR_PRESET = 1,
  CLAP_STATE_CONTEXT_FOR_DUPLICATE = 2,
  CLAP_STATE_CONTEXT_FOR_PROJECT = 3,
};

// Same work as clap_plugin_state with a purpose added. Data saved by either table must be loadable
// by the other, because a host may use only one of them.
struct clap_plugin_state_context
{
  bool(CLAP_ABI* save)(const clap_plugin* plugin, const clap_ostream* stream, uint32_t context_type);
  bool(CLAP_ABI* load)(const clap_plugin* plugin, const clap_istream* stream, uint32_t context_type);
};

// ---------------------------------------------------------------- gui
#define CLAP_WINDOW_API_WIN32 "win32"
#define CLAP_WINDOW_API_COCOA "cocoa"
#define CLAP_WINDOW_API_X11 "x11"
#define CLAP_WINDOW_API_WAYLAND "wayland"
#define CLAP_WINDOW_API_UIKIT "uikit"

// Window handles are declared as plain pointers and integers, which keeps the system headers out.
// An X11 window is an integer id, hence the unsigned long.
typedef void* clap_hwnd;
typedef void* clap_nsview;
typedef unsigned long clap_xwnd;

// A tagged union: api says which member is valid and must be compared as text before one is read.
// The union is as wide as a pointer on each target, even where unsigned long is narrower.
struct clap_window
{
  const char* api;
  union
  {
    clap_nsview cocoa;
    void* uikit;
    clap_xwnd x11;
    clap_hwnd win32;
    void* ptr;
  };
};

struct clap_gui_resize_hints
{
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  // The ratio is given as two integers, so 16 and 9 mean 16:9. Both matter only when
  // preserve_aspect_ratio is true.
  uint32_t aspect_ratio_width;
  uint32_t aspect_ratio_height;
};

// Starts with is_api_supported and create, then scale and size, then set_parent for an embedded
// window or set_transient for a floating one, and finally show. destroy frees the window, after
// which create may be called again.
struct clap_plugin_gui
{
  bool(CLAP_ABI* is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
  bool(CLAP_ABI* get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
  bool(CLAP_ABI* create)(const clap_plugin* plugin, const char* api, bool is_floating);
  void(CLAP_ABI* destroy)(const clap_plugin* plugin);
  bool(CLAP_ABI* set_scale)(const clap_plugin* plugin, double scale);
  bool(CLAP_ABI* get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
  bool(CLAP_ABI* can_resize)(const clap_plugin* plugin);
  bool(CLAP_ABI* get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
  // Takes a proposed size and rewrites it to the nearest one the plugin can use, without resizing.
  // The host passes the result to set_size.
  bool(CLAP_ABI* adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
  bool(CLAP_ABI* set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);
  bool(CLAP_ABI* set_parent)(const clap_plugin* plugin, const clap_window* window);
  bool(CLAP_ABI* set_transient)(const clap_plugin* plugin, const clap_window* window);
  void(CLAP_ABI* suggest_title)(const clap_plugin* plugin, const char* title);
  bool(CLAP_ABI* show)(const clap_plugin* plugin);
  bool(CLAP_ABI* hide)(const clap_plugin* plugin);
};

struct clap_host_gui
{
  void(CLAP_ABI* resize_hints_changed)(const clap_host* host);
  // True means the host accepted the request, not that the window already has the new size.
  bool(CLAP_ABI* request_resize)(const clap_host* host, uint32_t width, uint32_t height);
  bool(CLAP_ABI* request_show)(const clap_host* host);
  bool(CLAP_ABI* request_hide)(const clap_host* host);
  // Reports that a floating window was closed or the connection to the display was lost. When
  // was_destroyed is true the host must call the plugin's gui destroy to acknowledge it.
  void(CLAP_ABI* closed)(const clap_host* host, bool was_destroyed);
};

// ---------------------------------------------------------------- timers and file descriptors
struct clap_plugin_timer_support
{
  // Runs on the main thread. A plugin with several timers tells them apart by the id that
  // register_timer wrote.
  void(CLAP_ABI* on_timer)(const clap_plugin* plugin, clap_id timer_id);
};

struct clap_host_timer_support
{
  // The id is an output and is valid only when the result is true. The host may round a short
  // period up, so elapsed time should be measured rather than counted in ticks.
  bool(CLAP_ABI* register_timer)(const clap_host* host, uint32_t period_ms, clap_id* timer_id);
  bool(CLAP_ABI* unregister_timer)(const clap_host* host, clap_id timer_id);
};

typedef uint32_t clap_posix_fd_flags;
enum : uint32_t
{
  // Used both for the events to watch and for those that occurred. A call to on_fd can carry
  // several bits at once, so test each bit instead of comparing the whole value.
  CLAP_POSIX_FD_READ = 1u << 0,
  CLAP_POSIX_FD_WRITE = 1u << 1,
  CLAP_POSIX_FD_ERROR = 1u << 2,
};

struct clap_plugin_posix_fd_support
{
  void(CLAP_ABI* on_fd)(const clap_plugin* plugin, int fd, clap_posix_fd_flags flags);
};

struct clap_host_posix_fd_support
{
  // The descriptor remains the plugin's property. Unregister it before closing, since the system
  // can reuse the number for an unrelated file.
  bool(CLAP_ABI* register_fd)(const clap_host* host, int fd, clap_posix_fd_flags flags);
  bool(CLAP_ABI* modify_fd)(const clap_host* host, int fd, clap_posix_fd_flags flags);
  bool(CLAP_ABI* unregister_fd)(const clap_host* host, int fd);
};

// ---------------------------------------------------------------- latency, tail, render
struct clap_plugin_latency
{
  // Delay in frames at the current sample rate, so 480 at 48000 Hz is 10 ms. It may change only
  // during activation; an active plugin therefore asks for a restart first.
  uint32_t(CLAP_ABI* get)(const clap_plugin* plugin);
};

struct clap_host_latency
{
  void(CLAP_ABI* changed)(const clap_host* host);
};

struct clap_plugin_tail
{
  // The result is unsigned, so a value like 0xFFFFFFFF also counts as infinite and must not be
  // converted to a negative int.
  uint32_t(CLAP_ABI* get)(const clap_plugin* plugin);  // >= INT32_MAX: infinite
};

struct clap_host_tail
{
  void(CLAP_ABI* changed)(const clap_host* host);
};

typedef int32_t clap_plugin_render_mode;
enum : int32_t
{
  CLAP_RENDER_REALTIME = 0,
  CLAP_RENDER_OFFLINE = 1,
};

struct clap_plugin_render
{
  // True for a plugin tied to real time, such as one that drives hardware, which can't be rendered
  // faster than it plays. The host then avoids offline rendering.
  bool(CLAP_ABI* has_hard_realtime_requirement)(const clap_plugin* plugin);
  bool(CLAP_ABI* set)(const clap_plugin* plugin, clap_plugin_render_mode mode);
};

// ---------------------------------------------------------------- thread check, log
struct clap_host_thread_check
{
  // Answers for the calling thread. Both can be false on a worker thread, so one result must not
  // be inferred from the other.
  bool(CLAP_ABI* is_main_thread)(const clap_host* host);
  bool(CLAP_ABI* is_audio_thread)(const clap_host* host);
};

typedef int32_t clap_log_severity;
enum : int32_t
{
  CLAP_LOG_DEBUG = 0,
  CLAP_LOG_INFO = 1,
  CLAP_LOG_WARNING = 2,
  CLAP_LOG_ERROR = 3,
  CLAP_LOG_FATAL = 4,
  CLAP_LOG_HOST_MISBEHAVING = 5,
  CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

struct clap_host_log
{
  // Can be called from any thread. The message is only borrowed for the call.
  void(CLAP_ABI* log)(const clap_host* host, clap_log_severity severity, const char* msg);
};

// ---------------------------------------------------------------- note names
struct clap_note_name
{
  char name[CLAP_NAME_SIZE];
  // Each of the three accepts -1 for any. A drum name for key 36 on all ports and channels uses
  // port -1, key 36, channel -1. Note that key comes before channel here, unlike in the note
  // events.
  int16_t port;
  int16_t key;
  int16_t channel;
};

struct clap_plugin_note_name
{
  uint32_t(CLAP_ABI* count)(const clap_plugin* plugin);
  bool(CLAP_ABI* get)(const clap_plugin* plugin, uint32_t index, clap_note_name* note_name);
};

struct clap_host_note_name
{
  void(CLAP_ABI* changed)(const clap_host* host);
};

// ---------------------------------------------------------------- remote controls
constexpr uint32_t CLAP_REMOTE_CONTROLS_COUNT = 8;

// One page of controls for a hardware surface. Pages with the same section_name are grouped, and
// unfilled entries in param_ids hold CLAP_INVALID_ID so that the other controls keep their
// positions.
struct clap_remote_controls_page
{
  char section_name[CLAP_NAME_SIZE];
  clap_id page_id;
  char page_name[CLAP_NAME_SIZE];
  clap_id param_ids[CLAP_REMOTE_CONTROLS_COUNT];
  bool is_for_preset;
};

struct clap_plugin_remote_controls
{
  uint32_t(CLAP_ABI* count)(const clap_plugin* plugin);
  bool(CLAP_ABI* get)(const clap_plugin* plugin, uint32_t page_index, clap_remote_controls_page* page);
};

struct clap_host_remote_controls
{
  void(CLAP_ABI* changed)(const clap_host* host);
  void(CLAP_ABI* suggest_page)(const clap_host* host, clap_id page_id);
};

// ---------------------------------------------------------------- voice info, event registry
enum : uint64_t
{
  CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES = 1u << 0,
};

// voice_count is the number of voices the current patch can use and voice_capacity the number
// allocated, so the count lies between 1 and the capacity. A synth set to 8 voices out of 16 gives
// 8 and 16.
struct clap_voice_info
{
  uint32_t voice_count;
  uint32_t voice_capacity;
  uint64_t flags;
};

struct clap_plugin_voice_info
{
  bool(CLAP_ABI* get)(const clap_plugin* plugin, clap_voice_info* info);
};

struct clap_host_voice_info
{
  void(CLAP_ABI* changed)(const clap_host* host);
};

struct clap_host_event_registry
{
  // Turns a space name into the number used in clap_event_header::space_id. The host assigns the
  // number, so it must be queried each session and not saved. On false the output isn't a usable
  // id.
  bool(CLAP_ABI* query)(const clap_host* host, const char* space_name, uint16_t* space_id);
};

// ---------------------------------------------------------------- preset locations, preset load
enum : uint32_t
{
  CLAP_PRESET_DISCOVERY_LOCATION_FILE = 0,
  CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN = 1,
};

enum : uint32_t
{
  CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT = 1u << 0,
  CLAP_PRESET_DISCOVERY_IS_USER_CONTENT = 1u << 1,
  CLAP_PRESET_DISCOVERY_IS_DEMO_CONTENT = 1u << 2,
  CLAP_PRESET_DISCOVERY_IS_FAVORITE = 1u << 3,
};

struct clap_plugin_preset_load
{
  // load_key picks a preset within a container and may be null for a file holding just one. The
  // plugin reports the outcome through clap_host_preset_load, with the same three values so the
  // host can match it to its request.
  bool(CLAP_ABI* from_location)(const clap_plugin* plugin, uint32_t location_kind, const char* location,
                                const char* load_key);
};

struct clap_host_preset_load
{
  void(CLAP_ABI* on_error)(const clap_host* host, uint32_t location_kind, const char* location, const char* load_key,
                           int32_t os_error, const char* msg);
  void(CLAP_ABI* loaded)(const clap_host* host, uint32_t location_kind, const char* location, const char* load_key);
};

// ---------------------------------------------------------------- universal plugin id
struct clap_universal_plugin_id
{
  const char* abi;  // "clap", "vst2", ...
  const char* id;
};

// ---------------------------------------------------------------- preset discovery
struct clap_preset_discovery_metadata_receiver
{
  void* receiver_data;
  void(CLAP_ABI* on_error)(const clap_preset_discovery_metadata_receiver* receiver, int32_t os_error,
                           const char* error_message);
  // Called once for each preset in the file, with a load_key for a container. False tells the
  // provider to stop and send no further metadata.
  bool(CLAP_ABI* begin_preset)(const clap_preset_discovery_metadata_receiver* receiver, const char* name,
                               const char* load_key);
  void(CLAP_ABI* add_plugin_id)(const clap_preset_discovery_metadata_receiver* receiver,
                                const clap_universal_plugin_id* plugin_id);
  void(CLAP_ABI* set_soundpack_id)(const clap_preset_discovery_metadata_receiver* receiver, const char* soundpack_id);
  void(CLAP_ABI* set_flags)(const clap_preset_discovery_metadata_receiver* receiver, uint32_t flags);
  void(CLAP_ABI* add_creator)(const clap_preset_discovery_metadata_receiver* receiver, const char* creator);
  void(CLAP_ABI* set_description)(const clap_preset_discovery_metadata_receiver* receiver, const char* description);
  void(CLAP_ABI* set_timestamps)(const clap_preset_discovery_metadata_receiver* receiver, uint64_t creation_time,
                                 uint64_t modification_time);
  void(CLAP_ABI* add_feature)(const clap_preset_discovery_metadata_receiver* receiver, const char* feature);
  void(CLAP_ABI* add_extra_info)(const clap_preset_discovery_metadata_receiver* receiver, const char* key,
                                 const char* value);
};

struct clap_preset_discovery_filetype
{
  const char* name;
  const char* description;
  const char* file_extension;  // without the dot
};

struct clap_preset_discovery_location
{
  // Content flags such as factory or user, which also serve as defaults for presets there that
  // don't set their own.
  uint32_t flags;
  const char* name;
  uint32_t kind;
  const char* location;  // null for PLUGIN
};

struct clap_preset_discovery_soundpack
{
  uint32_t flags;
  const char* id;
  const char* name;
  const char* description;
  const char* homepage_url;
  const char* vendor;
  const char* image_path;
  uint64_t release_timestamp;
};

struct clap_preset_discovery_provider_descriptor
{
  clap_version_t clap_version;
  const char* id;
  const char* name;
  const char* vendor;
};

// Reads preset metadata without a plugin instance. In init it declares file types, locations and
// soundpacks to the indexer, and get_metadata is called later for the files or plugin location
// found that way.
struct clap_preset_discovery_provider
{
  const clap_preset_discovery_provider_descriptor* desc;
  void* provider_data;
  bool(CLAP_ABI* init)(const clap_preset_discovery_provider* provider);
  void(CLAP_ABI* destroy)(const clap_preset_discovery_provider* provider);
  bool(CLAP_ABI* get_metadata)(const clap_preset_discovery_provider* provider, uint32_t location_kind,
                               const char* location, const clap_preset_discovery_metadata_receiver* metadata_receiver);
  const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_provider* provider, const char* extension_id);
};

// The host's side of preset discovery, passed to the factory's create. It plays the part clap_host
// has for a plugin, with indexer_data private to the host.
struct clap_preset_discovery_indexer
{
  clap_version_t clap_version;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  void* indexer_data;
  bool(CLAP_ABI* declare_filetype)(const clap_preset_discovery_indexer* indexer,
                                   const clap_preset_discovery_filetype* filetype);
  bool(CLAP_ABI* declare_location)(const clap_preset_discovery_indexer* indexer,
                                   const clap_preset_discovery_location* location);
  bool(CLAP_ABI* declare_soundpack)(const clap_preset_discovery_indexer* indexer,
                                    const clap_preset_discovery_soundpack* soundpack);
  const void*(CLAP_ABI* get_extension)(const clap_preset_discovery_indexer* indexer, const char* extension_id);
};

struct clap_preset_discovery_factory
{
  uint32_t(CLAP_ABI* count)(const clap_preset_discovery_factory* factory);
  const clap_preset_discovery_provider_descriptor*(CLAP_ABI* get_descriptor)(
      const clap_preset_discovery_factory* factory, uint32_t index);
  const clap_preset_discovery_provider*(CLAP_ABI* create)(const clap_preset_discovery_factory* factory,
                                                          const clap_preset_discovery_indexer* indexer,
                                                          const char* provider_id);
};

// ---------------------------------------------------------------- state converter (draft)
struct clap_plugin_state_converter_descriptor
{
  clap_version_t clap_version;
  clap_universal_plugin_id src_plugin_id;
  clap_universal_plugin_id dst_plugin_id;
  const char* id;
  const char* name;
  const char* vendor;
  const char* version;
  const char* description;
};

// Translates another plugin's saved state and parameter values into the destination plugin's form.
// Unlike clap_plugin, its functions take a non-const pointer, so an implementation may keep
// changing data in the object itself.
struct clap_plugin_state_converter
{
  const clap_plugin_state_converter_descriptor* desc;
  void* converter_data;
  void(CLAP_ABI* destroy)(clap_plugin_state_converter* converter);
  // Reads src and writes dst under the stream rules above, including short reads and writes. On
  // failure a message goes into error_buffer, and error_buffer_size limits it with the terminating
  // zero included.
  bool(CLAP_ABI* convert_state)(clap_plugin_state_converter* converter, const clap_istream* src,
                                const clap_ostream* dst, char* error_buffer, size_t error_buffer_size);
  // Maps the id as well as the value, since the destination may number its parameters differently.
  // The outputs count only when the result is true; the plain variant does the same in plain
  // units.
  bool(CLAP_ABI* convert_normalized_value)(clap_plugin_state_converter* converter, clap_id src_param_id,
                                           double src_normalized_value, clap_id* dst_param_id,
                                           double* dst_normalized_value);
  bool(CLAP_ABI* convert_plain_value)(clap_plugin_state_converter* converter, clap_id src_param_id,
                                      double src_plain_value, clap_id* dst_param_id, double* dst_plain_value);
};

struct clap_plugin_state_converter_factory
{
  uint32_t(CLAP_ABI* count)(const clap_plugin_state_converter_factory* factory);
  const clap_plugin_state_converter_descriptor*(CLAP_ABI* get_descriptor)(
      const clap_plugin_state_converter_factory* factory, uint32_t index);
  clap_plugin_state_converter*(CLAP_ABI* create)(const clap_plugin_state_converter_factory* factory,
                                                 const char* converter_id);
};

}  // extern "C"

// ---------------------------------------------------------------- layout checks
// Sizes and offsets the hosts of each target were measured to use.
static_assert(sizeof(bool) == 1, "one-byte bool");
// The checks run at compile time, so a reordered member or a packing option set before this header
// stops the build instead of corrupting calls at run time.
static_assert(sizeof(clap_version) == 12, "clap_version");
static_assert(sizeof(clap_event_header) == 16, "clap_event_header");
// The checks before the pointer-width split cover layouts that don't depend on pointer size or on
// the alignment of 8-byte values.
static_assert(sizeof(clap_event_note_expression) == 40, "clap_event_note_expression");
static_assert(offsetof(clap_event_note_expression, value) == 32, "clap_event_note_expression");
static_assert(sizeof(clap_event_param_gesture) == 20, "clap_event_param_gesture");
static_assert(sizeof(clap_event_midi) == 24, "clap_event_midi");
static_assert(offsetof(clap_event_midi, data) == 18, "clap_event_midi");
// The 2-byte port ends at 18, and the 32-bit words need a multiple of 4, so data starts at 20 and
// its 16 bytes end at 36.
static_assert(sizeof(clap_event_midi2) == 36, "clap_event_midi2");
static_assert(offsetof(clap_event_midi2, data) == 20, "clap_event_midi2");
static_assert(offsetof(clap_event_note, note_id) == 16, "clap_event_note");
static_assert(offsetof(clap_event_note, key) == 24, "clap_event_note");
static_assert(offsetof(clap_event_transport, flags) == 16, "clap_event_transport");
static_assert(sizeof(clap_note_port_info) == 268, "clap_note_port_info");
static_assert(offsetof(clap_note_port_info, name) == 12, "clap_note_port_info");
// Three bools take bytes 0 to 2, one byte of padding follows, and the two 32-bit numbers end at
// 12.
static_assert(sizeof(clap_gui_resize_hints) == 12, "clap_gui_resize_hints");
static_assert(offsetof(clap_gui_resize_hints, aspect_ratio_width) == 4, "clap_gui_resize_hints");
// 256 bytes of text and three 2-byte numbers make 262. Nothing in the record needs more than
// 2-byte alignment, so there is no rounding up to 264.
static_assert(sizeof(clap_note_name) == 262, "clap_note_name");
static_assert(offsetof(clap_note_name, channel) == 260, "clap_note_name");
// 256 + 4 + 256 puts param_ids at 516, its 8 ids end at 548, and the bool there is padded to 552.
static_assert(sizeof(clap_remote_controls_page) == 552, "clap_remote_controls_page");
static_assert(offsetof(clap_remote_controls_page, param_ids) == 516, "clap_remote_controls_page");
static_assert(offsetof(clap_remote_controls_page, is_for_preset) == 548, "clap_remote_controls_page");
static_assert(offsetof(clap_audio_port_info, flags) == 260, "clap_audio_port_info");
static_assert(offsetof(clap_param_info, cookie) == 8, "clap_param_info");

#if INTPTR_MAX == INT64_MAX
// Pointers are 8 bytes here. The 12-byte version is padded to 16, and three function pointers
// bring the entry to 40.
static_assert(sizeof(clap_plugin_entry) == 40, "clap_plugin_entry 64-bit");
static_assert(offsetof(clap_plugin_entry, init) == 16, "clap_plugin_entry 64-bit");
static_assert(offsetof(clap_plugin_entry, get_factory) == 32, "clap_plugin_entry 64-bit");
static_assert(sizeof(clap_plugin_factory) == 24, "clap_plugin_factory 64-bit");
static_assert(sizeof(clap_plugin_descriptor) == 88, "clap_plugin_descriptor 64-bit");
static_assert(offsetof(clap_plugin_descriptor, id) == 16, "clap_plugin_descriptor 64-bit");
static_assert(offsetof(clap_plugin_descriptor, features) == 80, "clap_plugin_descriptor 64-bit");
static_assert(sizeof(clap_plugin) == 96, "clap_plugin 64-bit");
static_assert(offsetof(clap_plugin, on_main_thread) == 88, "clap_plugin 64-bit");
static_assert(sizeof(clap_host) == 88, "clap_host 64-bit");
static_assert(offsetof(clap_host, host_data) == 16, "clap_host 64-bit");
static_assert(offsetof(clap_host, get_extension) == 56, "clap_host 64-bit");
static_assert(offsetof(clap_host, request_callback) == 80, "clap_host 64-bit");
static_assert(sizeof(clap_process) == 64, "clap_process 64-bit");
static_assert(offsetof(clap_process, frames_count) == 8, "clap_process 64-bit");
static_assert(offsetof(clap_process, transport) == 16, "clap_process 64-bit");
static_assert(offsetof(clap_process, audio_outputs_count) == 44, "clap_process 64-bit");
static_assert(offsetof(clap_process, out_events) == 56, "clap_process 64-bit");
static_assert(sizeof(clap_audio_buffer) == 32, "clap_audio_buffer 64-bit");
static_assert(offsetof(clap_audio_buffer, channel_count) == 16, "clap_audio_buffer 64-bit");
static_assert(offsetof(clap_audio_buffer, constant_mask) == 24, "clap_audio_buffer 64-bit");
static_assert(sizeof(clap_event_note) == 40, "clap_event_note 64-bit");
static_assert(offsetof(clap_event_note, velocity) == 32, "clap_event_note 64-bit");
// param_id ends at 20, so the cookie moves up to 24. The key ends at 42 and the double starts at
// 48, giving 56.
static_assert(sizeof(clap_event_param_value) == 56, "clap_event_param_value 64-bit");
static_assert(offsetof(clap_event_param_value, cookie) == 24, "clap_event_param_value 64-bit");
static_assert(offsetof(clap_event_param_value, note_id) == 32, "clap_event_param_value 64-bit");
static_assert(offsetof(clap_event_param_value, key) == 40, "clap_event_param_value 64-bit");
static_assert(offsetof(clap_event_param_value, value) == 48, "clap_event_param_value 64-bit");
static_assert(sizeof(clap_event_param_mod) == 56, "clap_event_param_mod 64-bit");
static_assert(offsetof(clap_event_param_mod, amount) == 48, "clap_event_param_mod 64-bit");
static_assert(sizeof(clap_event_transport) == 104, "clap_event_transport 64-bit");
static_assert(offsetof(clap_event_transport, song_pos_beats) == 24, "clap_event_transport 64-bit");
static_assert(offsetof(clap_event_transport, bar_number) == 96, "clap_event_transport 64-bit");
static_assert(offsetof(clap_event_transport, tsig_denom) == 102, "clap_event_transport 64-bit");
static_assert(sizeof(clap_event_midi_sysex) == 40, "clap_event_midi_sysex 64-bit");
static_assert(offsetof(clap_event_midi_sysex, buffer) == 24, "clap_event_midi_sysex 64-bit");
static_assert(offsetof(clap_event_midi_sysex, size) == 32, "clap_event_midi_sysex 64-bit");
static_assert(sizeof(clap_input_events) == 24, "clap_input_events 64-bit");
static_assert(sizeof(clap_output_events) == 16, "clap_output_events 64-bit");
static_assert(sizeof(clap_istream) == 16, "clap_istream 64-bit");
static_assert(sizeof(clap_ostream) == 16, "clap_ostream 64-bit");
// The channel count ends at 268 and port_type needs 272. in_place_pair ends at 284, and padding
// rounds the record to 288 so that arrays of it keep the pointer aligned.
static_assert(sizeof(clap_audio_port_info) == 288, "clap_audio_port_info 64-bit");
static_assert(offsetof(clap_audio_port_info, port_type) == 272, "clap_audio_port_info 64-bit");
static_assert(offsetof(clap_audio_port_info, in_place_pair) == 280, "clap_audio_port_info 64-bit");
// Two 4-byte numbers, an 8-byte cookie, then 256 and 1024 bytes of text reach 1296 without
// padding, and three doubles end at 1320.
static_assert(sizeof(clap_param_info) == 1320, "clap_param_info 64-bit");
static_assert(offsetof(clap_param_info, name) == 16, "clap_param_info 64-bit");
static_assert(offsetof(clap_param_info, module) == 272, "clap_param_info 64-bit");
static_assert(offsetof(clap_param_info, min_value) == 1296, "clap_param_info 64-bit");
static_assert(offsetof(clap_param_info, default_value) == 1312, "clap_param_info 64-bit");
static_assert(sizeof(clap_plugin_params) == 48, "clap_plugin_params 64-bit");
static_assert(sizeof(clap_host_params) == 24, "clap_host_params 64-bit");
static_assert(sizeof(clap_window) == 16, "clap_window 64-bit");
static_assert(offsetof(clap_window, x11) == 8, "clap_window 64-bit");
static_assert(sizeof(clap_plugin_gui) == 120, "clap_plugin_gui 64-bit");
static_assert(sizeof(clap_host_gui) == 40, "clap_host_gui 64-bit");
static_assert(sizeof(clap_voice_info) == 16, "clap_voice_info 64-bit");
static_assert(sizeof(clap_universal_plugin_id) == 16, "clap_universal_plugin_id 64-bit");
static_assert(sizeof(clap_preset_discovery_metadata_receiver) == 88, "metadata_receiver 64-bit");
static_assert(sizeof(clap_preset_discovery_provider) == 48, "preset_discovery_provider 64-bit");
static_assert(sizeof(clap_preset_discovery_indexer) == 88, "preset_discovery_indexer 64-bit");
static_assert(offsetof(clap_preset_discovery_indexer, indexer_data) == 48, "preset_discovery_indexer 64-bit");
static_assert(sizeof(clap_preset_discovery_soundpack) == 64, "preset_discovery_soundpack 64-bit");
static_assert(sizeof(clap_preset_discovery_provider_descriptor) == 40, "provider_descriptor 64-bit");
static_assert(sizeof(clap_preset_discovery_filetype) == 24, "preset_discovery_filetype 64-bit");
static_assert(sizeof(clap_preset_discovery_location) == 32, "preset_discovery_location 64-bit");
static_assert(offsetof(clap_preset_discovery_location, kind) == 16, "preset_discovery_location 64-bit");
static_assert(sizeof(clap_preset_discovery_factory) == 24, "preset_discovery_factory 64-bit");
static_assert(sizeof(clap_plugin_state_converter_descriptor) == 88, "state_converter_descriptor 64-bit");
static_assert(offsetof(clap_plugin_state_converter_descriptor, id) == 48, "state_converter_descriptor 64-bit");
static_assert(sizeof(clap_plugin_state_converter) == 48, "state_converter 64-bit");
#elif INTPTR_MAX == INT32_MAX
// Pointers are 4 bytes here, so no padding follows the 12-byte version. The checks up to the next
// split hold for both 32-bit targets, and the sizes that depend on how doubles are aligned come
// after it.
static_assert(sizeof(clap_plugin_entry) == 24, "clap_plugin_entry 32-bit");
static_assert(offsetof(clap_plugin_entry, init) == 12, "clap_plugin_entry 32-bit");
static_assert(offsetof(clap_plugin_entry, get_factory) == 20, "clap_plugin_entry 32-bit");
static_assert(sizeof(clap_plugin_factory) == 12, "clap_plugin_factory 32-bit");
static_assert(sizeof(clap_plugin_descriptor) == 48, "clap_plugin_descriptor 32-bit");
static_assert(offsetof(clap_plugin_descriptor, id) == 12, "clap_plugin_descriptor 32-bit");
static_assert(offsetof(clap_plugin_descriptor, features) == 44, "clap_plugin_descriptor 32-bit");
static_assert(sizeof(clap_plugin) == 48, "clap_plugin 32-bit");
static_assert(offsetof(clap_plugin, on_main_thread) == 44, "clap_plugin 32-bit");
static_assert(sizeof(clap_host) == 48, "clap_host 32-bit");
static_assert(offsetof(clap_host, host_data) == 12, "clap_host 32-bit");
static_assert(offsetof(clap_host, get_extension) == 32, "clap_host 32-bit");
static_assert(offsetof(clap_host, request_callback) == 44, "clap_host 32-bit");
static_assert(offsetof(clap_process, frames_count) == 8, "clap_process 32-bit");
static_assert(offsetof(clap_process, transport) == 12, "clap_process 32-bit");
static_assert(offsetof(clap_process, audio_outputs_count) == 28, "clap_process 32-bit");
static_assert(offsetof(clap_process, out_events) == 36, "clap_process 32-bit");
// Two pointers and two 32-bit numbers fill 16 bytes, which suits 4-byte and 8-byte alignment
// alike, so constant_mask needs no separate check per platform.
static_assert(sizeof(clap_audio_buffer) == 24, "clap_audio_buffer 32-bit");
static_assert(offsetof(clap_audio_buffer, channel_count) == 8, "clap_audio_buffer 32-bit");
static_assert(offsetof(clap_audio_buffer, constant_mask) == 16, "clap_audio_buffer 32-bit");
static_assert(offsetof(clap_event_param_value, cookie) == 20, "clap_event_param_value 32-bit");
static_assert(offsetof(clap_event_param_value, note_id) == 24, "clap_event_param_value 32-bit");
static_assert(offsetof(clap_event_param_value, key) == 32, "clap_event_param_value 32-bit");
static_assert(sizeof(clap_event_midi_sysex) == 28, "clap_event_midi_sysex 32-bit");
static_assert(offsetof(clap_event_midi_sysex, buffer) == 20, "clap_event_midi_sysex 32-bit");
static_assert(offsetof(clap_event_midi_sysex, size) == 24, "clap_event_midi_sysex 32-bit");
static_assert(sizeof(clap_input_events) == 12, "clap_input_events 32-bit");
static_assert(sizeof(clap_output_events) == 8, "clap_output_events 32-bit");
static_assert(sizeof(clap_istream) == 8, "clap_istream 32-bit");
static_assert(sizeof(clap_ostream) == 8, "clap_ostream 32-bit");
static_assert(sizeof(clap_audio_port_info) == 276, "clap_audio_port_info 32-bit");
static_assert(offsetof(clap_audio_port_info, port_type) == 268, "clap_audio_port_info 32-bit");
static_assert(offsetof(clap_audio_port_info, in_place_pair) == 272, "clap_audio_port_info 32-bit");
static_assert(offsetof(clap_param_info, name) == 12, "clap_param_info 32-bit");
static_assert(offsetof(clap_param_info, module) == 268, "clap_param_info 32-bit");
static_assert(sizeof(clap_plugin_params) == 24, "clap_plugin_params 32-bit");
static_assert(sizeof(clap_host_params) == 12, "clap_host_params 32-bit");
static_assert(sizeof(clap_window) == 8, "clap_window 32-bit");
static_assert(offsetof(clap_window, x11) == 4, "clap_window 32-bit");
static_assert(sizeof(clap_plugin_gui) == 60, "clap_plugin_gui 32-bit");
static_assert(sizeof(clap_host_gui) == 20, "clap_host_gui 32-bit");
static_assert(sizeof(clap_universal_plugin_id) == 8, "clap_universal_plugin_id 32-bit");
static_assert(sizeof(clap_preset_discovery_metadata_receiver) == 44, "metadata_receiver 32-bit");
static_assert(sizeof(clap_preset_discovery_provider) == 24, "preset_discovery_provider 32-bit");
static_assert(sizeof(clap_preset_discovery_indexer) == 48, "preset_discovery_indexer 32-bit");
static_assert(offsetof(clap_preset_discovery_indexer, indexer_data) == 28, "preset_discovery_indexer 32-bit");
static_assert(sizeof(clap_preset_discovery_provider_descriptor) == 24, "provider_descriptor 32-bit");
static_assert(sizeof(clap_preset_discovery_filetype) == 12, "preset_discovery_filetype 32-bit");
static_assert(sizeof(clap_preset_discovery_location) == 16, "preset_discovery_location 32-bit");
static_assert(offsetof(clap_preset_discovery_location, kind) == 8, "preset_discovery_location 32-bit");
static_assert(sizeof(clap_preset_discovery_factory) == 12, "preset_discovery_factory 32-bit");
static_assert(sizeof(clap_plugin_state_converter_descriptor) == 48, "state_converter_descriptor 32-bit");
static_assert(offsetof(clap_plugin_state_converter_descriptor, id) == 28, "state_converter_descriptor 32-bit");
static_assert(sizeof(clap_plugin_state_converter) == 24, "state_converter 32-bit");
#if defined(_WIN32)
// 32-bit Windows aligns double and 64-bit integers to 8.
static_assert(sizeof(clap_process) == 40, "clap_process 32-bit Windows");
// The key ends at 26 and velocity has to start at a multiple of 8, which is 32, so the size
// matches the 64-bit one.
static_assert(sizeof(clap_event_note) == 40, "clap_event_note 32-bit Windows");
static_assert(offsetof(clap_event_note, velocity) == 32, "clap_event_note 32-bit Windows");
static_assert(sizeof(clap_event_param_value) == 48, "clap_event_param_value 32-bit Windows");
static_assert(offsetof(clap_event_param_value, value) == 40, "clap_event_param_value 32-bit Windows");
static_assert(sizeof(clap_event_param_mod) == 48, "clap_event_param_mod 32-bit Windows");
static_assert(sizeof(clap_event_transport) == 104, "clap_event_transport 32-bit Windows");
static_assert(offsetof(clap_event_transport, song_pos_beats) == 24, "clap_event_transport 32-bit Windows");
// The texts end at 1292 because the cookie is only 4 bytes, and 4 bytes of padding put min_value
// at 1296. The size equals the 64-bit one even though the name starts at 12 instead of 16.
static_assert(sizeof(clap_param_info) == 1320, "clap_param_info 32-bit Windows");
static_assert(offsetof(clap_param_info, min_value) == 1296, "clap_param_info 32-bit Windows");
static_assert(sizeof(clap_voice_info) == 16, "clap_voice_info 32-bit Windows");
static_assert(sizeof(clap_preset_discovery_soundpack) == 40, "preset_discovery_soundpack 32-bit Windows");
#else
// i386 Linux aligns double and 64-bit integers to 4 inside structs.
static_assert(sizeof(clap_process) == 40, "clap_process i386");
// With 4-byte alignment the velocity follows at 28 and ends at 36. A plugin and host that
// disagreed on this would read the double 4 bytes off.
static_assert(sizeof(clap_event_note) == 36, "clap_event_note i386");
static_assert(offsetof(clap_event_note, velocity) == 28, "clap_event_note i386");
static_assert(sizeof(clap_event_param_value) == 44, "clap_event_param_value i386");
static_assert(offsetof(clap_event_param_value, value) == 36, "clap_event_param_value i386");
static_assert(sizeof(clap_event_param_mod) == 44, "clap_event_param_mod i386");
// The first position follows the flags directly at 20, so each later member lies 4 bytes lower
// than on Windows and the record ends at 100.
static_assert(sizeof(clap_event_transport) == 100, "clap_event_transport i386");
static_assert(offsetof(clap_event_transport, song_pos_beats) == 20, "clap_event_transport i386");
static_assert(sizeof(clap_param_info) == 1316, "clap_param_info i386");
static_assert(offsetof(clap_param_info, min_value) == 1292, "clap_param_info i386");
static_assert(sizeof(clap_voice_info) == 16, "clap_voice_info i386");
// The flags and six pointers end at 28, and the 8-byte timestamp follows at once. On 32-bit
// Windows it waits until 32, which gives 40.
static_assert(sizeof(clap_preset_discovery_soundpack) == 36, "preset_discovery_soundpack i386");
#endif
#else
#error "unsupported pointer size"
#endif
