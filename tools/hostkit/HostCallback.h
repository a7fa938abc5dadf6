#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "tools/hostkit/TempoMap.h"
#include "vst/VstAbi.h"

namespace hostkit {

// What the host identifies itself as.
constexpr const char* kHostProductString = "Tamblor Host";
constexpr const char* kHostVendorString = "Tamblor";
constexpr int32_t kHostVendorVersion = 10101;  // 1.1.1 in decimal form
constexpr int32_t kHostVstVersion = 2400;

// One gesture or automation request a plugin sent to the host.
struct HostEditEntry
{
  int32_t opcode;  // audioMasterAutomate, audioMasterBeginEdit or audioMasterEndEdit
  int32_t index;
  float value;  // normalized value for automation, 0 otherwise
};

// The host's side of one plugin instance: answers the plugin's requests and
// keeps the transport the renderer moves. Requests may arrive on any thread
// (audio, editor); the transport is set by the thread that drives the plugin
// between its calls.
class HostCallback
{
public:
  HostCallback();
  ~HostCallback();
  HostCallback(const HostCallback&) = delete;
  HostCallback& operator=(const HostCallback&) = delete;

  // The function handed to the plugin's entry point.
  static intptr_t VST_CALLCONV Dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                        float opt);

  // Requests that carry no known effect (during the entry call) go to the host being created.
  // Control thread; pairs with EndCreation.
  void BeginCreation();
  void EndCreation(AEffect* effect);
  void Detach();

  // Transport, set by the renderer before each process call.
  void SetSampleRate(double rate) { sampleRate = rate; }
  void SetBlockSize(int frames) { blockSize = frames; }
  void SetSamplePosition(double position) { samplePosition = position; }
  void SetPlaying(bool playing);
  void SetTempoMap(const TempoMap* map) { tempoMap = map; }
  void SetProcessLevel(int32_t level) { processLevel = level; }
  double SampleRate() const { return sampleRate; }

  // What the plugin asked for, for tests and the validator. Any thread.
  std::vector<HostEditEntry> EditLog() const;
  void ClearEditLog();
  int64_t RequestCount(int32_t opcode) const;
  int64_t MidiEventsFromPlugin() const;
  int64_t UnansweredRequests() const;

private:
  intptr_t Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  VstTimeInfo* FillTimeInfo(intptr_t requestedFlags);
  void RecordEdit(int32_t opcode, int32_t index, float value);

  AEffect* effect = nullptr;
  double sampleRate = 48000.0;
  int blockSize = 1024;
  double samplePosition = 0.0;
  bool playing = false;
  bool transportChanged = true;
  const TempoMap* tempoMap = nullptr;
  TempoMap defaultTempo;
  int32_t processLevel = kVstProcessLevelUser;
  VstTimeInfo timeInfo{};

  mutable std::mutex logLock;
  std::vector<HostEditEntry> editLog;
  std::map<int32_t, int64_t> requestCounts;
  int64_t midiFromPlugin = 0;
  int64_t unanswered = 0;
};

}  // namespace hostkit
