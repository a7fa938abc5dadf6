/*
 * Drives one plugin instance through its CLAP life for a test: Create, Activate, Process as often
 * as needed, Deactivate, Destroy. Events go in through EventList and come back through OutputList,
 * whose static callbacks find their object again through the ctx pointer. Calls from the plugin
 * arrive at static functions that reach the ClapTestHost through host_data, and the counted ones
 * pass through Reporting. With probeLockFree set, Reporting also starts a reader thread to see
 * whether the plugin still answers, and those threads must be joined before the instance goes
 * away.
 */
#include "tests/clap_plugin/ClapTestHost.h"

#include <chrono>
#include <future>
#include <memory>

#include "tools/hostkit/ClapEvents.h"

// ---- events ----

EventList::EventList()
{
  list.ctx = this;
  list.size = &Size;
  list.get = &Get;
}

void EventList::Add(const void* event, size_t size)
{
  // Rounds up to whole 8-byte words: a 20-byte event takes (20 + 7) / 8 = 3 words, with the tail
  // zeroed. The words also give the alignment that the cast in Get relies on.
  std::vector<uint64_t> storage((size + 7) / 8);
  std::memcpy(storage.data(), event, size);
  events.push_back(storage);
}

void EventList::NoteOn(uint32_t time, int key, double velocity, int channel)
{
  const clap_event_note note =
      hostkit::ClapNote(CLAP_EVENT_NOTE_ON, time, static_cast<int16_t>(channel), static_cast<int16_t>(key), velocity);
  Add(&note, sizeof(note));
}

void EventList::NoteOff(uint32_t time, int key)
{
  const clap_event_note note = hostkit::ClapNote(CLAP_EVENT_NOTE_OFF, time, 0, static_cast<int16_t>(key), 0.0);
  Add(&note, sizeof(note));
}

void EventList::Choke(uint32_t time, int key)
{
  const clap_event_note note = hostkit::ClapNote(CLAP_EVENT_NOTE_CHOKE, time, 0, static_cast<int16_t>(key), 0.0);
  Add(&note, sizeof(note));
}

void EventList::Midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
  const uint8_t bytes[3] = {status, data1, data2};
  const clap_event_midi midi = hostkit::ClapMidi(time, bytes);
  Add(&midi, sizeof(midi));
}

void EventList::Param(uint32_t time, clap_id id, double value)
{
  const clap_event_param_value param = hostkit::ClapParamValue(time, id, value);
  Add(&param, sizeof(param));
}

uint32_t CLAP_ABI EventList::Size(const clap_input_events* list)
{
  return static_cast<uint32_t>(static_cast<const EventList*>(list->ctx)->events.size());
}

const clap_event_header* CLAP_ABI EventList::Get(const clap_input_events* list, uint32_t index)
{
  const EventList* self = static_cast<const EventList*>(list->ctx);
  // Points into the event's own storage, so the pointer holds until Clear or the end of the list.
  // An index past the end gives null.
  return index < self->events.size() ? reinterpret_cast<const clap_event_header*>(self->events[index].data()) : nullptr;
}

OutputList::OutputList()
{
  list.ctx = this;
  list.try_push = &Push;
}

bool CLAP_ABI OutputList::Push(const clap_output_events* list, const clap_event_header* header)
{
  // The fields are copied because the header belongs to the plugin and need not outlive this call.
  OutEvent event;
  event.type = header->type;
  event.time = header->time;
  event.flags = header->flags;
  event.size = header->size;
  // Only parameter values and gestures fill in a parameter id; other event types keep param 0 and
  // value 0.0.
  if (header->type == CLAP_EVENT_PARAM_VALUE) {
    const clap_event_param_value* value = reinterpret_cast<const clap_event_param_value*>(header);
    event.param = value->param_id;
    event.value = value->value;
  } else if (header->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || header->type == CLAP_EVENT_PARAM_GESTURE_END) {
    event.param = reinterpret_cast<const clap_event_param_gesture*>(header)->param_id;
  }
  static_cast<OutputList*>(list->ctx)->events.push_back(event);
  // The list never reports itself full, so the plugin sees no failed push.
  return true;
}

// ---- host ----

namespace {
// The plugin holds a const host record; host_data leads back to the writable object. Unlike
// Reporting, this neither checks the thread nor probes.
ClapTestHost* Mutable(const clap_host* host)
{
  ClapTestHost* self = static_cast<ClapTestHost*>(host->host_data);
  return self;
}

// Checks the calling thread, probes if asked to, then returns the host so the handler can bump its
// counter. Call it once per host call, since a second call would count and probe again; handlers
// reach further fields through Mutable.
ClapTestHost* Reporting(const clap_host* host)
{
  ClapTestHost* self = Mutable(host);
  if (std::this_thread::get_id() != self->mainThread)
    self->callsFromOtherThreads++;
  if (self->probeLockFree)
    self->Probe();
  return self;
}

// Functions behind the extension tables below. Clear, ModifyFd and MarkDirty leave no trace, so a
// test can't observe them.
struct HostTables
{
  static void CLAP_ABI Rescan(const clap_host* host, uint32_t) { Reporting(host)->rescans++; }
  static void CLAP_ABI Clear(const clap_host*, clap_id, uint32_t) {}
  static void CLAP_ABI RequestFlush(const clap_host* host) { Reporting(host)->flushRequests++; }
  // Each registration gets the same timerId, so two timers can't be told apart by their id.
  static bool CLAP_ABI RegisterTimer(const clap_host* host, uint32_t, clap_id* id)
  {
    Reporting(host)->timersRegistered++;
    *id = Mutable(host)->timerId;
    return true;
  }
  static bool CLAP_ABI UnregisterTimer(const clap_host* host, clap_id)
  {
    Reporting(host)->timersUnregistered++;
    return true;
  }
  static bool CLAP_ABI RegisterFd(const clap_host* host, int fd, uint32_t)
  {
    Reporting(host)->descriptorsRegistered++;
    // Keeps only the latest descriptor; UnregisterFd sets it back to -1.
    Mutable(host)->descriptor = fd;
    return true;
  }
  static bool CLAP_ABI ModifyFd(const clap_host*, int, uint32_t) { return true; }
  static bool CLAP_ABI UnregisterFd(const clap_host* host, int)
  {
    Reporting(host)->descriptorsUnregistered++;
    Mutable(host)->descriptor = -1;
    return true;
  }
  static void CLAP_ABI PresetError(const clap_host* host, uint32_t, const char*, const char*, int32_t, const char*)
  {
    Reporting(host)->presetErrors++;
  }
  static void CLAP_ABI PresetLoaded(const clap_host* host, uint32_t, const char*, const char*)
  {
    Reporting(host)->presetsLoaded++;
  }
  static void CLAP_ABI MarkDirty(const clap_host*) {}
};

// These tables are filled by position, so the order has to follow the CLAP structs. Their static
// storage keeps the pointers from GetExtension valid for as long as the library's user runs.
const clap_host_params kParams = {&HostTables::Rescan, &HostTables::Clear, &HostTables::RequestFlush};
const clap_host_timer_support kTimers = {&HostTables::RegisterTimer, &HostTables::UnregisterTimer};
const clap_host_posix_fd_support kDescriptors = {&HostTables::RegisterFd, &HostTables::ModifyFd,
                                                 &HostTables::UnregisterFd};
const clap_host_preset_load kPresetLoad = {&HostTables::PresetError, &HostTables::PresetLoaded};
const clap_host_state kState = {&HostTables::MarkDirty};
}  // namespace

ClapTestHost::ClapTestHost() : ClapTestHost(Options()) {}

ClapTestHost::ClapTestHost(Options hostOptions) : options(hostOptions)
{
  // Zeroed first so that a field not set below is null or zero.
  std::memset(&record, 0, sizeof(record));
  record.clap_version = CLAP_VERSION_INIT;
  record.host_data = this;
  record.name = "Tamblor test host";
  record.vendor = "Tamblor";
  record.url = "";
  record.version = "1.0";
  record.get_extension = &GetExtension;
  record.request_restart = &RequestRestart;
  record.request_process = &RequestProcess;
  record.request_callback = &RequestCallback;
}

ClapTestHost::~ClapTestHost()
{
  Destroy();
}

const void* CLAP_ABI ClapTestHost::GetExtension(const clap_host* host, const char* id)
{
  // Mutable rather than Reporting: asking for an extension is neither probed nor checked for its
  // thread. A null plugin here means create_plugin has not returned yet.
  ClapTestHost* self = Mutable(host);
  // Asked inside the plugin's init: allowed.
  if (!self->plugin)
    self->callsBeforeInit++;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
    return &kParams;
  if (std::strcmp(id, CLAP_EXT_PRESET_LOAD) == 0)
    return &kPresetLoad;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0)
    return &kState;
  // Timers and descriptors are offered by option only, so a test can also show the plugin a host
  // without them.
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0 && self->options.timers)
    return &kTimers;
  if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0 && self->options.descriptors)
    return &kDescriptors;
  return nullptr;
}

void CLAP_ABI ClapTestHost::RequestRestart(const clap_host*) {}
void CLAP_ABI ClapTestHost::RequestProcess(const clap_host*) {}
void CLAP_ABI ClapTestHost::RequestCallback(const clap_host*) {}

// On failure, error holds the reason. An instance that create_plugin did return is kept even when
// a later step fails, so Destroy still releases it.
bool ClapTestHost::Create(const ClapLibrary& library, std::string* error)
{
  const clap_plugin_factory* factory = library.Factory();
  // Exactly one plugin is required because descriptor 0 is taken below without a search.
  if (!factory || factory->get_plugin_count(factory) != 1) {
    *error = "no plugin factory with one plugin";
    return false;
  }
  const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, 0);
  plugin = factory->create_plugin(factory, &record, descriptor->id);
  if (!plugin) {
    *error = "create_plugin failed";
    return false;
  }
  // Anything the plugin asked before init would show here.
  const int beforeInit = callsBeforeInit.load();
  callsBeforeInit = 0;
  if (beforeInit != 0) {
    *error = "host called inside create_plugin";
    return false;
  }
  if (!plugin->init(plugin)) {
    *error = "init failed";
    return false;
  }
  callsBeforeInit = 0;
  initDone = true;
  return true;
}

// Waits up to 5 seconds for another thread to read parameter 0 while the plugin's own call into
// the host is still on the stack. If the caller holds a lock that get_value needs, the wait runs
// out and probesAnswered falls one behind probedCalls; the reader can finish once that lock is
// released.
void ClapTestHost::Probe()
{
  if (!plugin)
    return;
  const auto* params = Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  const clap_plugin* instance = plugin;
  // Shared with the reader, because a late one sets the promise after Probe has given up and
  // returned.
  auto answered = std::make_shared<std::promise<void>>();
  std::future<void> answer = answered->get_future();
  {
    // Guards the vector only, as host calls may come from several threads; it is released before
    // the wait.
    std::lock_guard<std::mutex> hold(probeLock);
    probes.emplace_back([params, instance, answered] {
      double v = 0.0;
      params->get_value(instance, 0, &v);
      answered->set_value();
    });
  }
  probedCalls++;
  probesAnswered += answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready ? 1 : 0;
}

void ClapTestHost::JoinProbes()
{
  std::lock_guard<std::mutex> hold(probeLock);
  for (std::thread& probe : probes)
    probe.join();
  probes.clear();
}

// Readers use the instance, so they are joined before it is destroyed. Nulling plugin turns a
// second call, such as the destructor's after an explicit Destroy, into a no-op.
void ClapTestHost::Destroy()
{
  JoinProbes();
  if (!plugin)
    return;
  Deactivate();
  plugin->destroy(plugin);
  plugin = nullptr;
  initDone = false;
}

bool ClapTestHost::Activate(double rate, uint32_t maxFrames)
{
  // start_processing runs only if activate succeeded. The smallest block announced is 1 frame.
  active = plugin->activate(plugin, rate, 1, maxFrames) && plugin->start_processing(plugin);
  return active;
}

void ClapTestHost::Deactivate()
{
  // Lets Destroy call this on a plugin that isn't running. The calls below undo Activate in
  // reverse order.
  if (!active)
    return;
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  active = false;
}

clap_process_status ClapTestHost::Process(uint32_t frames, const EventList& in, OutputList* out,
                                          std::vector<float>* left, std::vector<float>* right)
{
  left->assign(frames, 12345.0f);  // stale host data that must be overwritten
  right->assign(frames, 12345.0f);
  float* channels[2] = {left->data(), right->data()};
  clap_audio_buffer output;
  std::memset(&output, 0, sizeof(output));
  output.data32 = channels;
  output.channel_count = 2;
  // Receives the plugin's events when the caller passes no list, so out_events is never null.
  OutputList ignored;
  clap_process process;
  std::memset(&process, 0, sizeof(process));
  // CLAP's value for a host that has no steady clock to offer.
  process.steady_time = -1;
  process.frames_count = frames;
  process.audio_outputs = &output;
  process.audio_outputs_count = 1;
  process.in_events = in.List();
  process.out_events = out ? out->List() : ignored.List();
  return plugin->process(plugin, &process);
}

// Event times count from the start of their own block, and blocks beyond perBlock get no events.
// With 3 blocks of 256 frames and one list, 768 samples come back and only the first block has
// events. right is appended to, not cleared.
std::vector<float> ClapTestHost::RenderLeft(int blocks, uint32_t frames, const std::vector<EventList>& perBlock,
                                            std::vector<float>* right)
{
  std::vector<float> all;
  std::vector<float> l, r;
  const EventList none;
  for (int b = 0; b < blocks; ++b) {
    Process(frames, static_cast<size_t>(b) < perBlock.size() ? perBlock[static_cast<size_t>(b)] : none, nullptr, &l,
            &r);
    all.insert(all.end(), l.begin(), l.end());
    if (right)
      right->insert(right->end(), r.begin(), r.end());
  }
  return all;
}
