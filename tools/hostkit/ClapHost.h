#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "clap/ClapAbi.h"

namespace hostkit {

// What the host calls itself.
constexpr const char* kClapHostName = "Tamblor Host";
constexpr const char* kClapHostVendor = "Tamblor";
constexpr const char* kClapHostVersion = "1.1.1";

// The host's side of one CLAP plugin instance: the clap_host record, the host
// extensions a plugin may ask for, and a record of every request. The thread
// that constructs it is the instance's main thread; the audio role belongs
// to whichever thread is inside an AudioScope. Requests arrive on any thread;
// each checks that it came on a thread CLAP allows and notes a violation otherwise.
class ClapHost
{
public:
  ClapHost();
  ClapHost(const ClapHost&) = delete;
  ClapHost& operator=(const ClapHost&) = delete;

  const clap_host* Record() const { return &host; }
  // Set by the instance once `create_plugin` answered; until then requests count as made during creation.
  void Attach(const clap_plugin* plugin) { this->plugin.store(plugin); }

  // Marks the calling thread as the audio thread for its lifetime.
  class AudioScope
  {
  public:
    explicit AudioScope(ClapHost& host);
    ~AudioScope();
    AudioScope(const AudioScope&) = delete;
    AudioScope& operator=(const AudioScope&) = delete;

  private:
    ClapHost& host;
    std::thread::id previous;  // scopes nest: an inner one hands the role back
  };
  bool OnMainThread() const { return std::this_thread::get_id() == mainThread; }
  bool OnAudioThread() const { return audioThread.load() == std::this_thread::get_id(); }

  // Main thread: runs what the plugin asked to run there: due timers, ready
  // file descriptors (waiting up to `waitMs` for them) and on_main_thread
  // after request_callback.
  void PumpMainThread(int waitMs);

  // What the plugin asked for. Any thread.
  struct LogLine
  {
    int32_t severity;
    std::string message;
  };
  std::vector<LogLine> Log() const;
  std::vector<std::string> Violations() const;
  int64_t Requests(const std::string& name) const;
  void ClearRecords();
  bool TakeRestartRequest() { return restartRequested.exchange(false); }
  bool TakeFlushRequest() { return flushRequested.exchange(false); }
  size_t TimerCount() const;
  size_t FdCount() const;
  // Prints log lines to stderr as they come (the command-line host does; the validator does not).
  void EchoLog(bool echo) { echoLog = echo; }

private:
  static const void* CLAP_ABI GetExtension(const clap_host* host, const char* id);
  static void CLAP_ABI RequestRestart(const clap_host* host);
  static void CLAP_ABI RequestProcess(const clap_host* host);
  static void CLAP_ABI RequestCallback(const clap_host* host);
  static void CLAP_ABI LogMessage(const clap_host* host, clap_log_severity severity, const char* message);
  static bool CLAP_ABI IsMainThread(const clap_host* host);
  static bool CLAP_ABI IsAudioThread(const clap_host* host);
  static void CLAP_ABI ParamsRescan(const clap_host* host, uint32_t flags);
  static void CLAP_ABI ParamsClear(const clap_host* host, clap_id id, uint32_t flags);
  static void CLAP_ABI ParamsRequestFlush(const clap_host* host);
  static void CLAP_ABI StateMarkDirty(const clap_host* host);
  static void CLAP_ABI GuiResizeHintsChanged(const clap_host* host);
  static bool CLAP_ABI GuiRequestResize(const clap_host* host, uint32_t width, uint32_t height);
  static bool CLAP_ABI GuiRequestShow(const clap_host* host);
  static bool CLAP_ABI GuiRequestHide(const clap_host* host);
  static void CLAP_ABI GuiClosed(const clap_host* host, bool wasDestroyed);
  static bool CLAP_ABI RegisterTimer(const clap_host* host, uint32_t periodMs, clap_id* id);
  static bool CLAP_ABI UnregisterTimer(const clap_host* host, clap_id id);
  static bool CLAP_ABI RegisterFd(const clap_host* host, int fd, clap_posix_fd_flags flags);
  static bool CLAP_ABI ModifyFd(const clap_host* host, int fd, clap_posix_fd_flags flags);
  static bool CLAP_ABI UnregisterFd(const clap_host* host, int fd);
  static bool CLAP_ABI AudioPortsFlagSupported(const clap_host* host, uint32_t flag);
  static void CLAP_ABI AudioPortsRescan(const clap_host* host, uint32_t flags);
  static uint32_t CLAP_ABI NotePortsDialects(const clap_host* host);
  static void CLAP_ABI NotePortsRescan(const clap_host* host, uint32_t flags);
  static void CLAP_ABI LatencyChanged(const clap_host* host);
  static void CLAP_ABI TailChanged(const clap_host* host);

  static ClapHost& From(const clap_host* host);
  // Counts a request and checks where it came from.
  enum class Thread
  {
    Any,
    Main,
    NotAudio,
    Audio,
  };
  void Request(const char* name, Thread allowed);
  void Violation(const std::string& what);

  clap_host host;
  std::thread::id mainThread;
  std::atomic<std::thread::id> audioThread{};
  std::atomic<const clap_plugin*> plugin{nullptr};
  std::atomic<bool> restartRequested{false}, flushRequested{false}, callbackRequested{false};
  bool echoLog = false;

  struct Timer
  {
    uint32_t periodMs;
    std::chrono::steady_clock::time_point due;
  };
  mutable std::mutex lock;
  std::map<clap_id, Timer> timers;
  clap_id nextTimer = 1;
  std::map<int, clap_posix_fd_flags> fds;
  std::vector<LogLine> log;
  std::vector<std::string> violations;
  // Every request name is in it from the start, so counting never allocates (also on the audio thread).
  std::map<std::string, int64_t, std::less<>> requests;
};

}  // namespace hostkit
