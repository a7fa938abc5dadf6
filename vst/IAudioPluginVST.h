#pragma once
#include <cstdint>
#include <vector>

#include "core/IAudioPlugin.h"
#include "core/IStateChunk.h"
#include "vst/IHostKind.h"
#include "vst/VstAbi.h"

struct IMidiEvent;
struct ISysExEvent;
struct ITransportInfo;

// The VST 2.4 adapter: owns the effect record handed to the host, answers the
// host's calls through the record's callbacks and sends the plugin's requests
// back through the host callback. The instrument derives from it.
class IAudioPluginVST : public IAudioPlugin
{
public:
  // Construction thread (under the library's creation lock).
  IAudioPluginVST(audioMasterCallback host, const IAudioPluginConfig& config);
  ~IAudioPluginVST() override;

  IAudioPluginVST(const IAudioPluginVST&) = delete;
  IAudioPluginVST& operator=(const IAudioPluginVST&) = delete;

  // The record the host drives this instance through. Any thread.
  AEffect* EffectRecord() { return &effectRecord; }
  // The adapter's own view of the editor rectangle. Any thread holding plugLock.
  const ERect& EditorRect() const { return editorRect; }
  bool HostPrepared() const { return hostPrepared; }
  bool DoesMidi() const { return doesMidi; }

  // Host -> plugin callbacks stored in the effect record; any host thread.
  // Each takes plugLock for its whole body (effClose releases it first).
  static intptr_t VST_CALLCONV VSTDispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                             float opt);
  static void VST_CALLCONV VSTProcessReplace(AEffect* effect, float** inputs, float** outputs, int32_t frames);
  static void VST_CALLCONV VSTProcessAccumulate(AEffect* effect, float** inputs, float** outputs, int32_t frames);
  static void VST_CALLCONV VSTProcessReplaceDouble(AEffect* effect, double** inputs, double** outputs, int32_t frames);
  static float VST_CALLCONV VSTParamValue(AEffect* effect, int32_t index);
  static void VST_CALLCONV VSTParamAssign(AEffect* effect, int32_t index, float value);

  // Notices to the host, raised on the thread of the plugin call that causes
  // them (audio, editor or control thread) and sent by that thread once it
  // does not hold plugLock.
  void HostBeginEdit(int index) override;
  void HostAutomate(int index, double normalized) override;
  void HostEndEdit(int index) override;
  void HostPresetsChanged() override;
  bool HostIsRenderingOffline() override;
  // Time queries; audio or control thread.
  int HostSamplePosition() override;
  double HostTempo() override;
  void HostTimeSignature(int* numerator, int* denominator) override;
  void HostTransport(ITransportInfo* info) override;
  // Host identification; control thread (effOpen) or later.
  int IdentifyHost() override;
  void PrepareForHost() override;
  // Editor glue; construction thread or editor thread.
  void EditorResized(int width, int height) override;
  void AttachEditor(IEditor* editor) override;
  // Latency in frames; construction or control thread. The host is not told.
  void SetProcessingDelay(int frames) override;
  // MIDI out; audio thread (inside a block) or control thread.
  bool SendMidiToHost(IMidiEvent* event) override;
  bool SendSysExToHost(ISysExEvent* event) override;

private:
  friend struct VstDispatch;
  friend struct VstAudio;

  // Sends one notice that plugLock held back, or that was raised outside it.
  static void DeliverNotice(void* adapter, const IHostNotice& notice);
  // One request through hostCallback; 0 when there is no host callback.
  intptr_t CallHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
  // The host's time record for the requested validity flags, or null.
  const VstTimeInfo* QueryHostTime(int32_t requestedFlags);
  void SetEditorRectFromEditor();
  // Rewrites channel counts into the arrangements and the record.
  void PublishChannelCounts();

  ERect editorRect = {};
  audioMasterCallback hostCallback = nullptr;
  VstSpeakerArrangement inputArrangement = {};
  VstSpeakerArrangement outputArrangement = {};
  bool hostPrepared = false;
  bool doesMidi = true;
  IStateChunk presetChunkBuffer;
  IStateChunk bankChunkBuffer;
  IStateChunk receivedChunkBuffer;
  AEffect effectRecord = {};
  // Host pointers advanced by the frames already rendered when a host block
  // is longer than maxBlockFrames; sized once to the channel counts so the
  // audio path never allocates.
  std::vector<float*> pieceInputs32;
  std::vector<float*> pieceOutputs32;
  std::vector<double*> pieceInputs64;
  std::vector<double*> pieceOutputs64;
};
