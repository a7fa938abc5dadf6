#pragma once
// A small CLAP host for tests: loads a .clap library through its exported
// clap_entry, creates the instance with a host record of its own, and keeps
// what the plugin asked of it. Test thread unless noted.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "clap/ClapAbi.h"
#include "tools/hostkit/ClapModule.h"

// A loaded library, its entry record and its plugin factory: the host kit's.
using ClapLibrary = hostkit::ClapModule;

// Input events built by a test, sorted by the caller.
class EventList
{
public:
  EventList();
  void NoteOn(uint32_t time, int key, double velocity, int channel = 0);
  void NoteOff(uint32_t time, int key);
  void Choke(uint32_t time, int key);
  void Midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
  void Param(uint32_t time, clap_id id, double value);
  const clap_input_events* List() const { return &list; }
  void Clear() { events.clear(); }

private:
  void Add(const void* event, size_t size);
  static uint32_t CLAP_ABI Size(const clap_input_events* list);
  static const clap_event_header* CLAP_ABI Get(const clap_input_events* list, uint32_t index);
  std::vector<std::vector<uint64_t>> events;  // 8-aligned storage per event
  clap_input_events list;
};

// One event the plugin pushed, copied.
struct OutEvent
{
  uint16_t type = 0;
  uint32_t time = 0;
  uint32_t flags = 0;
  uint32_t size = 0;
  clap_id param = 0;
  double value = 0.0;
};

class OutputList
{
public:
  OutputList();
  const clap_output_events* List() const { return &list; }
  std::vector<OutEvent> events;

private:
  static bool CLAP_ABI Push(const clap_output_events* list, const clap_event_header* event);
  clap_output_events list;
};

// The host record and the plugin instance it created.
class ClapTestHost
{
public:
  struct Options
  {
    bool timers = false;       // offer timer-support
    bool descriptors = false;  // offer posix-fd-support
  };
  ClapTestHost();
  explicit ClapTestHost(Options options);
  ~ClapTestHost();

  // Creates and inits the plugin from a loaded library; false with a message.
  bool Create(const ClapLibrary& library, std::string* error);
  void Destroy();
  const clap_plugin* Plugin() const { return plugin; }
  template <typename T>
  const T* Extension(const char* id) const
  {
    return static_cast<const T*>(plugin->get_extension(plugin, id));
  }

  bool Activate(double rate, uint32_t maxFrames);
  void Deactivate();
  // One 32-bit block of `frames` into left/right (resized), with events.
  clap_process_status Process(uint32_t frames, const EventList& in, OutputList* out, std::vector<float>* left,
                              std::vector<float>* right);
  // Whole render: `blocks` blocks of `frames`, events for block b from the callback.
  std::vector<float> RenderLeft(int blocks, uint32_t frames, const std::vector<EventList>& perBlock,
                                std::vector<float>* right = nullptr);

  // What the plugin asked of the host; any thread.
  std::atomic<int> flushRequests{0};
  std::atomic<int> rescans{0};
  std::atomic<int> presetsLoaded{0};
  std::atomic<int> presetErrors{0};
  std::atomic<int> timersRegistered{0};
  std::atomic<int> timersUnregistered{0};
  std::atomic<int> descriptorsRegistered{0};
  std::atomic<int> descriptorsUnregistered{0};
  std::atomic<int> callsBeforeInit{0};
  std::atomic<int> descriptor{-1};
  clap_id timerId = 7;
  // When set, every host call that reports or requests (rescan, flush request,
  // preset loaded or failed, timer and descriptor registration) has another
  // thread read a parameter meanwhile: were the plugin's lock held by the
  // caller, the reader would wait for it. Counts the calls and the readers
  // answered within their deadline; readers are joined by JoinProbes/Destroy.
  bool probeLockFree = false;
  std::atomic<int> probedCalls{0};
  std::atomic<int> probesAnswered{0};
  void Probe();
  void JoinProbes();
  // Host calls that came from a thread other than the one that made the host.
  std::atomic<int> callsFromOtherThreads{0};
  const std::thread::id mainThread = std::this_thread::get_id();

private:
  static const void* CLAP_ABI GetExtension(const clap_host* host, const char* id);
  static void CLAP_ABI RequestRestart(const clap_host* host);
  static void CLAP_ABI RequestProcess(const clap_host* host);
  static void CLAP_ABI RequestCallback(const clap_host* host);

  Options options;
  std::vector<std::thread> probes;
  std::mutex probeLock;
  clap_host record;
  const clap_plugin* plugin = nullptr;
  bool initDone = false;
  bool active = false;
};
