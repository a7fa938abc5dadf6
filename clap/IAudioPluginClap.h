#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "clap/ClapAbi.h"
#include "clap/ClapNoticeQueue.h"
#include "core/IAudioPlugin.h"

struct ClapCalls;
struct ClapProgramPreset;

// The CLAP adapter: owns the plugin record handed to the host, answers the
// host's calls through the record and its extension tables, and hands the
// plugin's requests to the host on the threads the host allows. The
// instrument derives from it.
//
// Threads: host calls into the instance come on the host's main thread or on
// its audio thread, each as the call's table entry says. No host function is
// called while plugLock is held: what the plugin raises under the lock
// (parameter notices) is queued and reaches the host from process, flush or
// the next main-thread call.
class IAudioPluginClap : public IAudioPlugin
{
public:
  // create_plugin's thread; calls nothing of the host. The record shows the
  // plugin's descriptor (ClapIdentity).
  IAudioPluginClap(const clap_host* host, const IAudioPluginConfig& config);
  ~IAudioPluginClap() override;

  IAudioPluginClap(const IAudioPluginClap&) = delete;
  IAudioPluginClap& operator=(const IAudioPluginClap&) = delete;

  // The record the host drives this instance through. Any thread.
  const clap_plugin* PluginRecord() const { return &record; }
  // The instance behind a record the host hands back; null for a foreign one. Any thread.
  static IAudioPluginClap* FromRecord(const clap_plugin* plugin);

  // Requests to the host, raised by the editor (main thread) or by a learned
  // controller (audio thread). They are queued, never sent from here.
  void HostBeginEdit(int index) override;
  void HostAutomate(int index, double normalized) override;
  void HostEndEdit(int index) override;
  void HostPresetsChanged() override;
  // Time queries: a CLAP host hands transport to process only; the plugin asks for none.
  int HostSamplePosition() override { return 0; }
  double HostTempo() override { return 0.0; }
  void HostTimeSignature(int* numerator, int* denominator) override;
  void HostTransport(ITransportInfo*) override {}
  // The editor's size is fixed; the host reads it through gui.get_size.
  void EditorResized(int, int) override {}
  // MIDI out: no note output port is declared.
  bool SendMidiToHost(IMidiEvent*) override { return false; }

  // Main thread: a preset the host chose (a factory kick by its name, or a
  // preset file), applied, and the host told. False when it is none of ours.
  bool LoadPreset(uint32_t kind, const char* location, const char* loadKey);

  // Read access for tests; any thread.
  bool IsActive() const { return active.load(); }
  bool IsProcessing() const { return processing.load(); }
  // Input events a block brought beyond what one block takes, dropped.
  long DroppedInputEvents() const { return droppedInputEvents.load(); }

  // Parameter notices from the plugin to the host: gesture begin, value, gesture end.
  enum class NoticeKind : uint8_t
  {
    Begin,
    Value,
    End,
  };
  struct Notice
  {
    NoticeKind kind = NoticeKind::Value;
    bool fromController = false;  // a learned controller: recorded as the controller, not the parameter
    int32_t param = 0;
    double plain = 0.0;
  };

  static constexpr int kMaxInputEvents = 2048;
  static constexpr int kMaxOutputEvents = 512;

private:
  friend struct ClapCalls;
  friend struct ClapParamCalls;
  friend struct ClapStateCalls;
  friend struct ClapGuiCalls;

  // One host event as the block walk needs it, copied out before the lock is taken.
  struct InputEvent
  {
    enum class Kind : uint8_t
    {
      Midi,
      Param,
    };
    Kind kind = Kind::Midi;
    uint32_t time = 0;
    uint8_t midi[3] = {};
    clap_id param = 0;
    double value = 0.0;
  };
  // One event for the host, pushed after the lock is released.
  union OutputEvent
  {
    clap_event_header header;
    clap_event_param_value value;
    clap_event_param_gesture gesture;
  };

  // --- lifecycle (main thread unless noted) ---
  bool Init();
  bool Activate(double rate, uint32_t minFrames, uint32_t maxFrames);
  void Deactivate();
  bool StartProcessing();                       // audio thread
  void StopProcessing();                        // audio thread
  void Reset();                                 // audio thread
  const void* Extension(const char* id) const;  // any thread
  const void* HostExtension(const char* id) const;

  // --- events (audio thread while active, else main thread) ---
  clap_process_status Process(const clap_process* process);
  void Flush(const clap_input_events* in, const clap_output_events* out);
  int CopyInputEvents(const clap_input_events* in);
  void ApplyParamEvent(const InputEvent& event);
  void DeliverMidi(const InputEvent& event, int segmentStart);
  template <typename Sample>
  void RenderSegment(Sample** host, uint32_t hostChannels, int from, int to);
  std::vector<float*>& PieceOutputs(float**) { return pieceOutputs32; }
  std::vector<double*>& PieceOutputs(double**) { return pieceOutputs64; }
  // Queued notices into the output list, gestures kept balanced.
  void DrainNotices(uint32_t time);
  void AddOutput(const Notice& notice, uint32_t time);
  void AddGesture(uint16_t type, int param, uint32_t time);
  void PushOutputs(const clap_output_events* out);
  void Raise(const Notice& notice);
  // Whether the calling thread is the one walking a block of this instance.
  bool OnWalkingThread() const;

  // --- parameters (main thread) ---
  bool ParamInfo(uint32_t index, clap_param_info* info) const;
  bool ParamValue(clap_id id, double* value);
  bool ValueToText(clap_id id, double value, char* out, uint32_t capacity);
  bool TextToValue(clap_id id, const char* text, double* value);

  // --- state (main thread) ---
  bool SaveStateTo(const clap_ostream* stream);
  bool LoadStateFrom(const clap_istream* stream);

  // --- editor (main thread) ---
  bool GuiCreate(const char* api, bool floating);
  void GuiDestroy();
  bool GuiSetParent(const clap_window* window);
  void GuiIdle();
  void UnregisterEditorSources();

  // --- presets (main thread) ---
  bool ApplyPreset(const ClapProgramPreset& preset);

  // --- host requests, outside plugLock ---
  void RequestFlushFromMainThread();
  void SendPendingHostRequests();

  clap_plugin record = {};
  const clap_host* host = nullptr;
  const clap_host_params* hostParams = nullptr;
  const clap_host_timer_support* hostTimers = nullptr;
  const clap_host_posix_fd_support* hostDescriptors = nullptr;
  const clap_host_preset_load* hostPresetLoad = nullptr;
  const clap_host_state* hostState = nullptr;

  std::vector<double> defaults;
  std::atomic<bool> active{false};
  std::atomic<bool> processing{false};
  std::atomic<bool> flushWanted{false};
  std::atomic<bool> rescanWanted{false};
  std::atomic<long> droppedInputEvents{0};
  // The host's main thread (the one that called init): the only one of ours
  // that asks the host for anything outside the block walk.
  uintptr_t mainThread = 0;
  // The thread inside process or flush, while it is there.
  std::atomic<uintptr_t> walker{0};

  ClapNoticeQueue<Notice, 1024> notices;
  // Notices the queue had no room for: their gestures still end.
  std::atomic<uint32_t> lostGestureEnds{0};

  // The block walk's state (audio thread, or main thread in flush).
  InputEvent inputEvents[kMaxInputEvents];
  OutputEvent outputEvents[kMaxOutputEvents];
  int outputCount = 0;
  uint32_t lastOutputTime = 0;
  uint32_t currentEventTime = 0;
  uint32_t openGestures = 0;  // bit per parameter
  std::vector<float*> pieceOutputs32;
  std::vector<double*> pieceOutputs64;

  // The editor (main thread).
  bool guiCreated = false;
  bool hostDrivesEditor = false;
  clap_id editorTimer = CLAP_INVALID_ID;
  int editorDescriptor = -1;
};
