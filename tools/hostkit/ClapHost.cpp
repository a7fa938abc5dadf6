/*
 * Plays the host towards a CLAP plugin: a table of callbacks the plugin may call, and a pump that
 * calls the plugin back. The callbacks find their object through host_data, and nearly all go
 * through Request, which counts the call and records a breach of the thread rules. Some then raise
 * a flag or edit the timer and descriptor tables, from which PumpMainThread works. One
 * non-recursive mutex guards the log, violations, counts, timers and descriptors, so it must be
 * free whenever the plugin is called, as the plugin may call straight back.
 */
#include "tools/hostkit/ClapHost.h"

#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <poll.h>
#endif

namespace hostkit {

namespace {

// The tables are filled in once, below, from the static members; these hold them.
clap_host_log logTable;
clap_host_thread_check threadCheckTable;
clap_host_params paramsTable;
clap_host_state stateTable;
clap_host_gui guiTable;
clap_host_timer_support timerTable;
clap_host_posix_fd_support fdTable;
clap_host_audio_ports audioPortsTable;
clap_host_note_ports notePortsTable;
clap_host_latency latencyTable;
clap_host_tail tailTable;

}  // namespace

// The constructing thread is recorded as the main thread, so build the object on the thread that
// will run the pump.
ClapHost::ClapHost() : mainThread(std::this_thread::get_id())
{
  std::memset(&host, 0, sizeof host);
  host.clap_version = CLAP_VERSION_INIT;
  host.host_data = this;
  host.name = kClapHostName;
  host.vendor = kClapHostVendor;
  host.url = "";
  host.version = kClapHostVersion;
  host.get_extension = &GetExtension;
  host.request_restart = &RequestRestart;
  host.request_process = &RequestProcess;
  host.request_callback = &RequestCallback;
  // Each name passed to Request needs an entry here, because Request leaves unlisted names
  // uncounted. With the entries made up front, counting never inserts into the map.
  static const char* const kRequests[] = {"get_extension",
                                          "request_restart",
                                          "request_process",
                                          "request_callback",
                                          "log",
                                          "params.rescan",
                                          "params.clear",
                                          "params.request_flush",
                                          "state.mark_dirty",
                                          "gui.resize_hints_changed",
                                          "gui.request_resize",
                                          "gui.request_show",
                                          "gui.request_hide",
                                          "gui.closed",
                                          "timer.register",
                                          "timer.unregister",
                                          "fd.register",
                                          "fd.modify",
                                          "fd.unregister",
                                          "audio_ports.is_rescan_flag_supported",
                                          "audio_ports.rescan",
                                          "note_ports.supported_dialects",
                                          "note_ports.rescan",
                                          "latency.changed",
                                          "tail.changed"};
  for (const char* name : kRequests)
    requests[name] = 0;
  // The initializer of a local static runs once, even if two threads construct hosts together. The
  // tables can be shared between hosts since they hold only function pointers, and each callback
  // gets its object from the host argument.
  static const bool filled = [] {
    logTable.log = &LogMessage;
    threadCheckTable = {&IsMainThread, &IsAudioThread};
    paramsTable = {&ParamsRescan, &ParamsClear, &ParamsRequestFlush};
    stateTable.mark_dirty = &StateMarkDirty;
    guiTable = {&GuiResizeHintsChanged, &GuiRequestResize, &GuiRequestShow, &GuiRequestHide, &GuiClosed};
    timerTable = {&RegisterTimer, &UnregisterTimer};
    fdTable = {&RegisterFd, &ModifyFd, &UnregisterFd};
    audioPortsTable = {&AudioPortsFlagSupported, &AudioPortsRescan};
    notePortsTable = {&NotePortsDialects, &NotePortsRescan};
    latencyTable.changed = &LatencyChanged;
    tailTable.changed = &TailChanged;
    return true;
  }();
  (void)filled;
}

ClapHost& ClapHost::From(const clap_host* host)
{
  return *static_cast<ClapHost*>(host->host_data);
}

// Marks the current thread as the audio thread for the life of the scope. The earlier value is
// saved and put back, so scopes can nest.
ClapHost::AudioScope::AudioScope(ClapHost& host) : host(host), previous(host.audioThread.load())
{
  host.audioThread.store(std::this_thread::get_id());
}

ClapHost::AudioScope::~AudioScope()
{
  host.audioThread.store(previous);
}

// Takes the lock itself, so a caller already holding it would deadlock. That is why Request closes
// its counting block before it checks anything.
void ClapHost::Violation(const std::string& what)
{
  std::lock_guard<std::mutex> guard(lock);
  violations.push_back(what);
}

void ClapHost::Request(const char* name, Thread allowed)
{
  {
    std::lock_guard<std::mutex> guard(lock);
    auto found = requests.find(std::string_view(name));
    if (found != requests.end())
      ++found->second;
  }
  // The pointer stays null until the instance is stored, so a call arriving earlier is taken to
  // come from within create_plugin.
  if (!plugin.load())
    Violation(std::string(name) + " called inside create_plugin");
  const bool main = OnMainThread(), audio = OnAudioThread();
  // A breach is only recorded. Request returns nothing, so the calling function goes on and does
  // its work either way.
  if (allowed == Thread::Main && !main)
    Violation(std::string(name) + " called off the main thread");
  else if (allowed == Thread::NotAudio && audio)
    Violation(std::string(name) + " called on the audio thread");
  else if (allowed == Thread::Audio && !audio)
    Violation(std::string(name) + " called off the audio thread");
}

const void* CLAP_ABI ClapHost::GetExtension(const clap_host* h, const char* id)
{
  ClapHost& self = From(h);
  self.Request("get_extension", Thread::Any);
  if (!id)
    return nullptr;
  // The descriptor extension is left out on Windows because the pump has no poll loop there; a
  // plugin asking for it gets null, as for any unknown id.
  static const struct
  {
    const char* id;
    const void* table;
  } kTables[] = {
      {CLAP_EXT_LOG, &logTable},
      {CLAP_EXT_THREAD_CHECK, &threadCheckTable},
      {CLAP_EXT_PARAMS, &paramsTable},
      {CLAP_EXT_STATE, &stateTable},
      {CLAP_EXT_GUI, &guiTable},
      {CLAP_EXT_TIMER_SUPPORT, &timerTable},
#ifndef _WIN32
      {CLAP_EXT_POSIX_FD_SUPPORT, &fdTable},
#endif
      {CLAP_EXT_AUDIO_PORTS, &audioPortsTable},
      {CLAP_EXT_NOTE_PORTS, &notePortsTable},
      {CLAP_EXT_LATENCY, &latencyTable},
      {CLAP_EXT_TAIL, &tailTable},
  };
  // Compares the text, not the pointers, because the plugin brings its own copies of the id
  // strings.
  for (const auto& entry : kTables)
    if (!std::strcmp(id, entry.id))
      return entry.table;
  return nullptr;
}

void CLAP_ABI ClapHost::RequestRestart(const clap_host* h)
{
  From(h).Request("request_restart", Thread::Any);
  From(h).restartRequested = true;
}

void CLAP_ABI ClapHost::RequestProcess(const clap_host* h)
{
  From(h).Request("request_process", Thread::Any);
}

void CLAP_ABI ClapHost::RequestCallback(const clap_host* h)
{
  From(h).Request("request_callback", Thread::Any);
  // A flag rather than a count: several requests before the next pump lead to one on_main_thread
  // call.
  From(h).callbackRequested = true;
}

void CLAP_ABI ClapHost::LogMessage(const clap_host* h, clap_log_severity severity, const char* message)
{
  ClapHost& self = From(h);
  self.Request("log", Thread::Any);
  const std::string text = message ? message : "(null)";
  // Printed before the lock is taken, so slow output does not hold up other threads that call in.
  if (self.echoLog)
    std::fprintf(stderr, "tamblor-host: plugin log (%d): %s\n", int(severity), text.c_str());
  std::lock_guard<std::mutex> guard(self.lock);
  self.log.push_back({severity, text});
}

bool CLAP_ABI ClapHost::IsMainThread(const clap_host* h)
{
  return From(h).OnMainThread();
}

bool CLAP_ABI ClapHost::IsAudioThread(const clap_host* h)
{
  return From(h).OnAudioThread();
}

void CLAP_ABI ClapHost::ParamsRescan(const clap_host* h, uint32_t)
{
  From(h).Request("params.rescan", Thread::Main);
}

void CLAP_ABI ClapHost::ParamsClear(const clap_host* h, clap_id, uint32_t)
{
  From(h).Request("params.clear", Thread::Main);
}

void CLAP_ABI ClapHost::ParamsRequestFlush(const clap_host* h)
{
  From(h).Request("params.request_flush", Thread::NotAudio);
  // Raised even when the call came from the wrong thread, which Request has recorded by then.
  From(h).flushRequested = true;
}

void CLAP_ABI ClapHost::StateMarkDirty(const clap_host* h)
{
  From(h).Request("state.mark_dirty", Thread::Main);
}

void CLAP_ABI ClapHost::GuiResizeHintsChanged(const clap_host* h)
{
  From(h).Request("gui.resize_hints_changed", Thread::Any);
}

bool CLAP_ABI ClapHost::GuiRequestResize(const clap_host* h, uint32_t, uint32_t)
{
  From(h).Request("gui.request_resize", Thread::Any);
  return false;  // the frame keeps the size the plugin gave at creation
}

bool CLAP_ABI ClapHost::GuiRequestShow(const clap_host* h)
{
  From(h).Request("gui.request_show", Thread::Any);
  return true;  // the frame is shown already
}

bool CLAP_ABI ClapHost::GuiRequestHide(const clap_host* h)
{
  From(h).Request("gui.request_hide", Thread::Any);
  return false;
}

void CLAP_ABI ClapHost::GuiClosed(const clap_host* h, bool)
{
  From(h).Request("gui.closed", Thread::Any);
}

bool CLAP_ABI ClapHost::RegisterTimer(const clap_host* h, uint32_t periodMs, clap_id* id)
{
  ClapHost& self = From(h);
  self.Request("timer.register", Thread::Main);
  if (!id)
    return false;
  // Very short periods are raised, as hosts do.
  const uint32_t period = periodMs < 10 ? 10 : periodMs;
  std::lock_guard<std::mutex> guard(self.lock);
  *id = self.nextTimer++;
  // The first tick comes a full period after registration. A request for 5 ms is stored as 10 and
  // falls due 10 ms from now.
  self.timers[*id] = {period, std::chrono::steady_clock::now() + std::chrono::milliseconds(period)};
  return true;
}

bool CLAP_ABI ClapHost::UnregisterTimer(const clap_host* h, clap_id id)
{
  ClapHost& self = From(h);
  self.Request("timer.unregister", Thread::Main);
  std::lock_guard<std::mutex> guard(self.lock);
  // False for an unknown id. A plugin may call this from inside on_timer, since the pump does not
  // hold the lock there.
  return self.timers.erase(id) > 0;
}

bool CLAP_ABI ClapHost::RegisterFd(const clap_host* h, int fd, clap_posix_fd_flags flags)
{
  ClapHost& self = From(h);
  self.Request("fd.register", Thread::Main);
  std::lock_guard<std::mutex> guard(self.lock);
  // A descriptor can be registered once; changing its flags goes through ModifyFd, which in turn
  // refuses unknown ones.
  if (fd < 0 || self.fds.count(fd))
    return false;
  self.fds[fd] = flags;
  return true;
}

bool CLAP_ABI ClapHost::ModifyFd(const clap_host* h, int fd, clap_posix_fd_flags flags)
{
  ClapHost& self = From(h);
  self.Request("fd.modify", Thread::Main);
  std::lock_guard<std::mutex> guard(self.lock);
  auto found = self.fds.find(fd);
  if (found == self.fds.end())
    return false;
  found->second = flags;
  return true;
}

bool CLAP_ABI ClapHost::UnregisterFd(const clap_host* h, int fd)
{
  ClapHost& self = From(h);
  self.Request("fd.unregister", Thread::Main);
  std::lock_guard<std::mutex> guard(self.lock);
  return self.fds.erase(fd) > 0;
}

bool CLAP_ABI ClapHost::AudioPortsFlagSupported(const clap_host* h, uint32_t)
{
  From(h).Request("audio_ports.is_rescan_flag_supported", Thread::Main);
  return true;
}

void CLAP_ABI ClapHost::AudioPortsRescan(const clap_host* h, uint32_t)
{
  From(h).Request("audio_ports.rescan", Thread::Main);
}

uint32_t CLAP_ABI ClapHost::NotePortsDialects(const clap_host* h)
{
  From(h).Request("note_ports.supported_dialects", Thread::Main);
  // These match the note and MIDI records that ClapNote and ClapMidi build.
  return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
}

void CLAP_ABI ClapHost::NotePortsRescan(const clap_host* h, uint32_t)
{
  From(h).Request("note_ports.rescan", Thread::Main);
}

void CLAP_ABI ClapHost::LatencyChanged(const clap_host* h)
{
  From(h).Request("latency.changed", Thread::Main);
}

void CLAP_ABI ClapHost::TailChanged(const clap_host* h)
{
  // Belongs to the audio thread, unlike the latency callback above, which is for the main thread.
  From(h).Request("tail.changed", Thread::Audio);
}

// Runs one round on the main thread: due timers, then a requested callback, then a wait of at most
// about waitMs, then ready descriptors. Timers and descriptors are first copied out under the
// lock, so that the plugin can be called and the wait spent without it.
void ClapHost::PumpMainThread(int waitMs)
{
  const clap_plugin* instance = plugin.load();
  const auto now = std::chrono::steady_clock::now();
  std::vector<clap_id> due;
  struct FdWait
  {
    int fd;
    clap_posix_fd_flags flags;
  };
  std::vector<FdWait> waits;
  auto nextDue = now + std::chrono::milliseconds(waitMs);
  {
    std::lock_guard<std::mutex> guard(lock);
    for (auto& [id, timer] : timers) {
      if (timer.due <= now) {
        due.push_back(id);
        // Counted from now, not from the missed time, so a late pump does not catch up: a 10 ms
        // timer that is 35 ms overdue fires once and is next due in 10 ms.
        timer.due = now + std::chrono::milliseconds(timer.periodMs);
      }
      // Shortens the wait to the nearest timer: with waitMs 50 and a timer due in 20 ms, the wait
      // ends after about 20. It follows the rescheduling so that timers firing in this round count
      // with their new time.
      if (timer.due < nextDue)
        nextDue = timer.due;
    }
    for (const auto& [fd, flags] : fds)
      waits.push_back({fd, flags});
  }
  // Without a plugin there is nobody to call, and the function returns at once instead of waiting.
  if (!instance)
    return;
  if (!due.empty()) {
    auto* timerSupport =
        static_cast<const clap_plugin_timer_support*>(instance->get_extension(instance, CLAP_EXT_TIMER_SUPPORT));
    for (clap_id id : due) {
      bool still;
      {
        std::lock_guard<std::mutex> guard(lock);
        // Looked up again because an earlier on_timer in this loop may have unregistered this id.
        still = timers.count(id) > 0;
      }
      if (still && timerSupport && timerSupport->on_timer)
        timerSupport->on_timer(instance, id);
    }
  }
  // The flag is cleared before the call, so a request made during on_main_thread stays set for the
  // next round.
  if (callbackRequested.exchange(false) && instance->on_main_thread)
    instance->on_main_thread(instance);

  // Reads the clock again because the callbacks above used up time: 20 ms to go less 5 ms spent
  // leaves 15. The result can be negative when they overran.
  const int waitFor =
      int(std::chrono::duration_cast<std::chrono::milliseconds>(nextDue - std::chrono::steady_clock::now()).count());
#ifdef _WIN32
  (void)waits;
  if (waitFor > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(waitFor));
#else
  std::vector<pollfd> polled;
  for (const auto& wait : waits)
    polled.push_back(
        {wait.fd,
         short(((wait.flags & CLAP_POSIX_FD_READ) ? POLLIN : 0) | ((wait.flags & CLAP_POSIX_FD_WRITE) ? POLLOUT : 0)),
         0});
  // A negative timeout would make poll block without limit, hence the floor of 0, which still
  // picks up descriptors that are ready. With no descriptors this is a plain sleep; a timeout or
  // an error ends the round.
  if (poll(polled.data(), nfds_t(polled.size()), waitFor > 0 ? waitFor : 0) <= 0)
    return;
  auto* fdSupport =
      static_cast<const clap_plugin_posix_fd_support*>(instance->get_extension(instance, CLAP_EXT_POSIX_FD_SUPPORT));
  for (const pollfd& p : polled) {
    clap_posix_fd_flags happened = 0;
    if (p.revents & POLLIN)
      happened |= CLAP_POSIX_FD_READ;
    if (p.revents & POLLOUT)
      happened |= CLAP_POSIX_FD_WRITE;
    // poll reports these conditions without being asked, so even a descriptor registered with no
    // flags can receive an error.
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
      happened |= CLAP_POSIX_FD_ERROR;
    bool still;
    {
      std::lock_guard<std::mutex> guard(lock);
      // An on_fd call earlier in this loop may have unregistered this descriptor, so the snapshot
      // alone is not enough.
      still = fds.count(p.fd) > 0;
    }
    if (happened && still && fdSupport && fdSupport->on_fd)
      fdSupport->on_fd(instance, p.fd, happened);
  }
#endif
}

std::vector<ClapHost::LogLine> ClapHost::Log() const
{
  std::lock_guard<std::mutex> guard(lock);
  // Returns a copy made under the lock, since other threads may append while the caller reads;
  // Violations does the same.
  return log;
}

std::vector<std::string> ClapHost::Violations() const
{
  std::lock_guard<std::mutex> guard(lock);
  return violations;
}

int64_t ClapHost::Requests(const std::string& name) const
{
  std::lock_guard<std::mutex> guard(lock);
  auto found = requests.find(name);
  // An unknown name gives 0, just like a known one that was never called, so a misspelled name
  // goes unnoticed.
  return found == requests.end() ? 0 : found->second;
}

void ClapHost::ClearRecords()
{
  std::lock_guard<std::mutex> guard(lock);
  log.clear();
  violations.clear();
  // Set to zero rather than erased, because Request counts only names that are present. Timers,
  // descriptors and the request flags are left alone.
  for (auto& entry : requests)
    entry.second = 0;
}

size_t ClapHost::TimerCount() const
{
  std::lock_guard<std::mutex> guard(lock);
  return timers.size();
}

size_t ClapHost::FdCount() const
{
  std::lock_guard<std::mutex> guard(lock);
  return fds.size();
}

}  // namespace hostkit
