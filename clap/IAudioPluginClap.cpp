#include "clap/IAudioPluginClap.h"

#include <cstring>
#include <mutex>

#include "clap/ClapCalls.h"
#include "clap/ClapPluginFactory.h"

namespace {
using Guard = std::lock_guard<IReentrantLock>;

constexpr int kInitialBlockFrames = 1024;
// Longer host blocks render in pieces of this size: the buffers stay small
// whatever largest block a host announces.
constexpr uint32_t kLargestPiece = 8192;
}  // namespace

IAudioPluginClap::IAudioPluginClap(const clap_host* clapHost, const IAudioPluginConfig& config)
    : IAudioPlugin(config), host(clapHost)
{
  record.desc = ClapIdentity().descriptor;
  record.plugin_data = this;
  record.init = &ClapCalls::Init;
  record.destroy = &ClapCalls::Destroy;
  record.activate = &ClapCalls::Activate;
  record.deactivate = &ClapCalls::Deactivate;
  record.start_processing = &ClapCalls::StartProcessing;
  record.stop_processing = &ClapCalls::StopProcessing;
  record.reset = &ClapCalls::Reset;
  record.process = &ClapCalls::Process;
  record.get_extension = &ClapCalls::GetExtension;
  record.on_main_thread = &ClapCalls::OnMainThread;

  SetInputsConnected(0, InputCount(), true);
  SetOutputsConnected(0, OutputCount(), true);
  SetMaxBlockFrames(kInitialBlockFrames);
  pieceOutputs32.assign(static_cast<size_t>(OutputCount()), nullptr);
  pieceOutputs64.assign(static_cast<size_t>(OutputCount()), nullptr);
}

IAudioPluginClap::~IAudioPluginClap()
{
  DestroyEditor();
}

IAudioPluginClap* IAudioPluginClap::FromRecord(const clap_plugin* plugin)
{
  if (!plugin || plugin->init != &ClapCalls::Init)
    return nullptr;
  return static_cast<IAudioPluginClap*>(plugin->plugin_data);
}

// Lifecycle -------------------------------------------------------------------

const void* IAudioPluginClap::HostExtension(const char* id) const
{
  if (!host || !host->get_extension)
    return nullptr;
  return host->get_extension(host, id);
}

bool IAudioPluginClap::Init()
{
  mainThread = IReentrantLock::CurrentThreadTag();
  // Host extensions are asked for here, never in create_plugin; no lock is held.
  hostParams = static_cast<const clap_host_params*>(HostExtension(CLAP_EXT_PARAMS));
  hostState = static_cast<const clap_host_state*>(HostExtension(CLAP_EXT_STATE));
  hostTimers = static_cast<const clap_host_timer_support*>(HostExtension(CLAP_EXT_TIMER_SUPPORT));
  hostDescriptors = static_cast<const clap_host_posix_fd_support*>(HostExtension(CLAP_EXT_POSIX_FD_SUPPORT));
  hostPresetLoad = static_cast<const clap_host_preset_load*>(HostExtension(CLAP_EXT_PRESET_LOAD));
  if (!hostPresetLoad)
    hostPresetLoad = static_cast<const clap_host_preset_load*>(HostExtension(CLAP_EXT_PRESET_LOAD_COMPAT));

  Guard hold(plugLock);
  // The values the instrument set itself up with are the defaults hosts show.
  defaults.resize(static_cast<size_t>(ParameterCount()));
  for (int i = 0; i < ParameterCount(); ++i)
    defaults[static_cast<size_t>(i)] = Parameter(i)->Value();
  NotifyAllParameters();
  return true;
}

bool IAudioPluginClap::Activate(double rate, uint32_t /*minFrames*/, uint32_t maxFrames)
{
  if (active.load() || !(rate > 0.0) || maxFrames < 1 || maxFrames > INT32_MAX)
    return false;
  const int pieceFrames = static_cast<int>(maxFrames < kLargestPiece ? maxFrames : kLargestPiece);
  Guard hold(plugLock);
  sampleRate = rate;
  // Allocates: here on the main thread, never in process.
  SetMaxBlockFrames(pieceFrames);
  if (MaxBlockFrames() != pieceFrames)
    return false;
  ResetDsp();
  ActiveChanged(true);
  active.store(true);
  return true;
}

void IAudioPluginClap::Deactivate()
{
  if (!active.load())
    return;
  Guard hold(plugLock);
  active.store(false);
  ActiveChanged(false);
  ResetDsp();
}

bool IAudioPluginClap::StartProcessing()
{
  if (!active.load())
    return false;
  processing.store(true);
  return true;
}

void IAudioPluginClap::StopProcessing()
{
  processing.store(false);
}

void IAudioPluginClap::Reset()
{
  // Every sound stops; parameters stay, and so does the gesture bookkeeping,
  // so a gesture open across the reset still ends.
  Guard hold(plugLock);
  SilenceVoices();
}

const void* IAudioPluginClap::Extension(const char* id) const
{
  if (!id)
    return nullptr;
  struct Row
  {
    const char* id;
    const void* table;
  };
  static const Row kRows[] = {
      {CLAP_EXT_AUDIO_PORTS, &ClapCalls::kAudioPorts},
      {CLAP_EXT_NOTE_PORTS, &ClapCalls::kNotePorts},
      {CLAP_EXT_LATENCY, &ClapCalls::kLatency},
      {CLAP_EXT_PARAMS, &ClapCalls::kParams},
      {CLAP_EXT_STATE, &ClapCalls::kState},
      {CLAP_EXT_PRESET_LOAD, &ClapCalls::kPresetLoad},
      {CLAP_EXT_PRESET_LOAD_COMPAT, &ClapCalls::kPresetLoad},
  };
  for (const Row& row : kRows) {
    if (std::strcmp(id, row.id) == 0)
      return row.table;
  }
  // The editor's tables only when there is an editor to show.
  if (Editor()) {
    if (std::strcmp(id, CLAP_EXT_GUI) == 0)
      return &ClapCalls::kGui;
#if !defined(_WIN32)
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0)
      return &ClapCalls::kTimer;
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
      return &ClapCalls::kDescriptors;
#endif
  }
  return nullptr;
}

// Requests to the host ----------------------------------------------------------

void IAudioPluginClap::Raise(const Notice& notice)
{
  if (OnWalkingThread()) {
    // Raised by the block walk itself (a learned controller): it goes out
    // with the block, at the frame of the event that moved it.
    AddOutput(notice, currentEventTime);
    return;
  }
  if (!notices.Push(notice) && notice.kind == NoticeKind::End && notice.param >= 0 && notice.param < 32)
    lostGestureEnds.fetch_or(1u << notice.param);
  flushWanted.store(true);
  // The host's main thread, free of our lock, asks at once; any other thread
  // (an editor thread of ours) or a caller under the lock leaves it to the
  // next main-thread call.
  if (IReentrantLock::CurrentThreadTag() == mainThread && !plugLock.HeldByThisThread())
    SendPendingHostRequests();
}

void IAudioPluginClap::HostBeginEdit(int index)
{
  Notice notice;
  notice.kind = NoticeKind::Begin;
  notice.param = index;
  Raise(notice);
}

void IAudioPluginClap::HostAutomate(int index, double normalized)
{
  const IParameter* parameter = Parameter(index);
  if (!parameter)
    return;
  Notice notice;
  notice.kind = NoticeKind::Value;
  notice.param = index;
  notice.plain = parameter->PlainFromNormalized(normalized);
  notice.fromController = OnWalkingThread();
  Raise(notice);
}

void IAudioPluginClap::HostEndEdit(int index)
{
  Notice notice;
  notice.kind = NoticeKind::End;
  notice.param = index;
  Raise(notice);
}

void IAudioPluginClap::HostPresetsChanged()
{
  rescanWanted.store(true);
}

void IAudioPluginClap::HostTimeSignature(int* numerator, int* denominator)
{
  if (numerator)
    *numerator = 0;
  if (denominator)
    *denominator = 0;
}

void IAudioPluginClap::RequestFlushFromMainThread()
{
  // A processing host drains the notices in its next block by itself.
  if (processing.load())
    return;
  if (hostParams && hostParams->request_flush)
    hostParams->request_flush(host);
}

// Main thread, at the end of each of its calls into the instance, with no lock
// of ours held: what the plugin raised meanwhile is asked for now.
void IAudioPluginClap::SendPendingHostRequests()
{
  if (flushWanted.exchange(false))
    RequestFlushFromMainThread();
  if (rescanWanted.exchange(false) && hostParams && hostParams->rescan)
    hostParams->rescan(host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);
}

bool IAudioPluginClap::OnWalkingThread() const
{
  return walker.load() == IReentrantLock::CurrentThreadTag();
}

// The record's functions ----------------------------------------------------------

void ClapCalls::AfterMainCall(IAudioPluginClap& plug)
{
  plug.SendPendingHostRequests();
}

bool CLAP_ABI ClapCalls::Init(const clap_plugin* plugin)
{
  return Guarded(plugin, false, [](IAudioPluginClap& plug) { return plug.Init(); });
}

void CLAP_ABI ClapCalls::Destroy(const clap_plugin* plugin)
{
  Guarded(plugin, 0, [](IAudioPluginClap& plug) {
    if (plug.guiCreated)
      plug.GuiDestroy();
    // An editor working on threads of its own stops them while the instance
    // is whole, without plugLock (they may be waiting for it); then the lock
    // waits for any call in flight, and goes with the instance.
    if (IEditor* editor = plug.Editor())
      editor->PluginClosing();
    plug.plugLock.Lock();
    plug.plugLock.Unlock();
    delete &plug;
    return 0;
  });
}

bool CLAP_ABI ClapCalls::Activate(const clap_plugin* plugin, double rate, uint32_t minFrames, uint32_t maxFrames)
{
  return Guarded(plugin, false, [&](IAudioPluginClap& plug) { return plug.Activate(rate, minFrames, maxFrames); });
}

void CLAP_ABI ClapCalls::Deactivate(const clap_plugin* plugin)
{
  Guarded(plugin, 0, [](IAudioPluginClap& plug) {
    plug.Deactivate();
    return 0;
  });
}

bool CLAP_ABI ClapCalls::StartProcessing(const clap_plugin* plugin)
{
  return Guarded(plugin, false, [](IAudioPluginClap& plug) { return plug.StartProcessing(); });
}

void CLAP_ABI ClapCalls::StopProcessing(const clap_plugin* plugin)
{
  Guarded(plugin, 0, [](IAudioPluginClap& plug) {
    plug.StopProcessing();
    return 0;
  });
}

void CLAP_ABI ClapCalls::Reset(const clap_plugin* plugin)
{
  Guarded(plugin, 0, [](IAudioPluginClap& plug) {
    plug.Reset();
    return 0;
  });
}

clap_process_status CLAP_ABI ClapCalls::Process(const clap_plugin* plugin, const clap_process* process)
{
  return Guarded(plugin, static_cast<clap_process_status>(CLAP_PROCESS_ERROR),
                 [&](IAudioPluginClap& plug) { return plug.Process(process); });
}

const void* CLAP_ABI ClapCalls::GetExtension(const clap_plugin* plugin, const char* id)
{
  return Guarded(plugin, static_cast<const void*>(nullptr), [&](IAudioPluginClap& plug) { return plug.Extension(id); });
}

void CLAP_ABI ClapCalls::OnMainThread(const clap_plugin* plugin)
{
  Guarded(plugin, 0, [](IAudioPluginClap& plug) {
    AfterMainCall(plug);
    return 0;
  });
}
