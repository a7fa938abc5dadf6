#pragma once
#include "core/IMidiEvent.h"
#include "core/IParameter.h"
#include "core/IEditor.h"
#include "core/IHostNoticeQueue.h"
#include "core/IPresetSlot.h"
#include "core/IReentrantLock.h"
#include "core/IStateChunk.h"
#include "core/ITransportInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

// Plugin names hold 127 characters and the terminator.
constexpr int kPluginNameSize = 128;
constexpr int kChannelLabelSize = 32;

// What a concrete plugin hands to the base when it is constructed.
struct IAudioPluginConfig
{
  int parameterCount = 0;
  int presetCount = 0;
  const char* channelLayouts = "";  // e.g. "0-1 0-2": inputs-outputs, space separated
  const char* effectName = "";
  const char* productName = "";
  const char* makerName = "";
  int version = 0;   // major << 16 | minor << 8 | bugfix
  int uniqueId = 0;  // four characters, first in the most significant byte
  int makerId = 0;
  int latency = 0;  // frames
  bool doesMidi = false;
  bool stateChunks = false;
  bool isInstrument = false;
  int apiKind = 0;  // 0: the VST 2.4 adapter
};

// One supported channel configuration.
struct IChannelLayout
{
  int32_t inputs = 0;
  int32_t outputs = 0;
};

// Bookkeeping of one input channel: its entry in the input pointer array and
// the buffer that holds converted 32-bit samples (or silence when disconnected).
struct IAudioInput
{
  bool connected = false;
  double** slot = nullptr;
  std::vector<double> buffer;
  char label[kChannelLabelSize] = {};
};

// Bookkeeping of one output channel. When the host renders in 32 bits the
// plugin renders into `buffer` and the glue converts into hostBuffer; a
// disconnected output renders into `buffer` and is discarded.
struct IAudioOutput
{
  bool connected = false;
  double** slot = nullptr;
  float* hostBuffer = nullptr;
  std::vector<double> buffer;
  char label[kChannelLabelSize] = {};
};

// Host-independent core of a plugin instance: parameters, presets, channel
// bookkeeping, block glue, saved state and the editor. The host adapter
// derives from it and the instrument from the adapter. The virtual
// operations keep a fixed slot order; do not reorder them.
class IAudioPlugin
{
public:
  // The instance's re-entrant lock; see the thread notes on each operation.
  IReentrantLock plugLock;

  // Construction thread, before any host call.
  explicit IAudioPlugin(const IAudioPluginConfig& config);
  IAudioPlugin(const IAudioPlugin&) = delete;
  IAudioPlugin& operator=(const IAudioPlugin&) = delete;

  // --- virtual operations, slot order 0..41 ---
  // Control thread (effClose). Destroys the editor (unless a derived
  // destructor already has), then every list last to first.
  virtual ~IAudioPlugin();
  // Control thread. Sample rate or block size changed.
  virtual void ResetDsp();
  // Any thread holding plugLock. Parameter `index` has a new value.
  virtual void ParameterChanged(int index);
  // Audio thread under plugLock. Default: copies inputs to outputs, zeroes the rest.
  virtual void RenderBlock(double** inputs, double** outputs, int frames);
  // Audio thread under plugLock. Same pass-through on 32-bit samples; unused by the adapter.
  virtual void RenderBlockSingle(float** inputs, float** outputs, int frames);
  // User-interface thread.
  virtual void EditorOpened();
  virtual void EditorClosing();
  // Spare hook; nothing calls it.
  virtual void IdleHook();
  // Control thread.
  virtual void ActiveChanged(bool active);
  // The thread that delivers MIDI (effProcessEvents: the audio thread in most
  // hosts), under plugLock. Default: MIDI thru to the host.
  virtual void HandleMidiMessage(IMidiEvent* event);
  virtual void HandleSysEx(ISysExEvent* event);
  // Control thread. outText holds 64 bytes; default: empty text, false.
  virtual bool GetMidiKeyName(int key, char* outText);
  // Control thread under plugLock. Default: SerializeParams.
  virtual bool SaveState(IStateChunk* chunk);
  // Control thread under plugLock. Default: UnserializeParams.
  virtual int LoadState(IStateChunk* chunk, int position);
  // Any thread holding plugLock. Whether the values, from `first` on, match
  // the live parameters within 32-bit float precision.
  virtual bool StateMatches(const double* values, int first);
  virtual void EditorRectChanged();
  // Spare query; nothing calls it.
  virtual bool SpareQuery();
  // Control thread, once the host is known.
  virtual void HostIdentified();
  // Editor pointer hook for other host interfaces; unused here.
  virtual void ParameterPointerHook(int index, int x, int y);
  // User-interface thread. A control moved parameter `index` to `normalized`.
  virtual void ParameterFromEditor(int index, double normalized);
  // Host requests, implemented by the adapter; any thread. The notices among
  // them reach the host only once the raising thread holds no plugLock.
  virtual void HostBeginEdit(int index) = 0;
  virtual void HostAutomate(int index, double normalized) = 0;
  virtual void HostEndEdit(int index) = 0;
  virtual void HostPresetsChanged() = 0;
  virtual bool HostIsRenderingOffline();
  virtual int HostSamplePosition() = 0;
  virtual double HostTempo() = 0;
  virtual void HostTimeSignature(int* numerator, int* denominator) = 0;
  virtual void HostTransport(ITransportInfo* info) = 0;
  // Control thread. Answers hostKind.
  virtual int IdentifyHost();
  // Any thread. Answers apiKind.
  virtual int PluginApi();
  // User-interface thread.
  virtual void EditorResized(int width, int height) = 0;
  // Control thread, when the host opens the plugin.
  virtual void PrepareForHost();
  // Construction thread. Takes ownership of the editor and shows it the values.
  virtual void AttachEditor(IEditor* editor);
  // Control thread.
  virtual void SetProcessingDelay(int frames);
  // Audio or control thread under plugLock.
  virtual bool SendMidiToHost(IMidiEvent* event) = 0;
  virtual bool SendSysExToHost(ISysExEvent* event);
  // Any thread holding plugLock. Shows every plain value in the editor.
  virtual void RefreshParamControls();
  // Spare hook; nothing calls it.
  virtual void SpareHook();
  // Control thread under plugLock, after a preset is recalled or renamed.
  virtual void PresetChanged();
  // Control thread, never while rendering (it allocates).
  virtual void SetMaxBlockFrames(int frames);
  // Control thread. Where a state that LoadState would read whole ends, or
  // -1; reads only. Overridden together with LoadState. Default: the
  // parameters' layout.
  virtual int StateEnd(const IStateChunk* chunk, int position);
  // Audio thread under plugLock: every sound stops at once (a host's reset);
  // parameters keep their values. Default: nothing sounds of its own.
  virtual void SilenceVoices();

  // --- parameters; any thread holding plugLock ---
  IParameter* Parameter(int index);
  const IParameter* Parameter(int index) const;
  int ParameterCount() const { return parameterCount; }
  // Calls ParameterChanged for every index, 0 upward.
  void NotifyAllParameters();
  // Any thread; takes plugLock. The one way a live change moves a parameter (a
  // knob, the host's automation or text, a learnt controller): the controls
  // showing it follow, the value is stored (through the curve when normalized,
  // else clamped), the host hears the normalized value when tellHost (once
  // this thread has released plugLock), and the instrument copies it. An
  // index out of range does nothing.
  void MoveParameter(int index, double value, bool normalized, bool tellHost);

  // --- channels ---
  bool LegalIO(int inputs, int outputs) const;
  int ChannelLayoutCount() const { return layoutCount; }
  const IChannelLayout* ChannelLayout(int index) const;
  int InputCount() const { return inputCount; }
  int OutputCount() const { return outputCount; }
  bool IsInputConnected(int index) const;
  bool IsOutputConnected(int index) const;
  const char* InputLabel(int index) const;
  const char* OutputLabel(int index) const;
  // Control thread.
  void SetInputsConnected(int first, int count, bool connected);
  void SetOutputsConnected(int first, int count, bool connected);
  // Control thread: inputs 2 and above off, outputs 2 and above on.
  void KeepStereoOnly();

  // --- block glue; audio thread under plugLock, no allocation. Frames beyond
  // maxBlockFrames never touch the conversion buffers. ---
  void BindInputs(int count, double** host, int frames);
  void BindInputs(int count, float** host, int frames);
  void BindOutputs(int count, double** host);
  void BindOutputs(int count, float** host);
  // RenderBlock on the bound 64-bit pointers, at most maxBlockFrames frames.
  void RenderDoubleBlock(int frames);
  // RenderBlock, then the converted samples replace (or are added to) the host's.
  void RenderFloatBlock(int frames);
  void RenderFloatBlockAdd(int frames);
  double** InputPointers() { return inputPointers.get(); }
  double** OutputPointers() { return outputPointers.get(); }

  // --- presets; control thread, caller holds plugLock ---
  int PresetCount() const { return presetCount; }
  IPresetSlot* PresetSlot(int index);
  // Fills the first free slot: one value per parameter in index order, an int
  // for bool/int/enum parameters and a double otherwise. Stored unclamped.
  void AddPreset(const char* name, ...);
  void FillEmptyPresets(int count);
  // Writes "user preset N" into out (kPresetNameSize bytes).
  void NextUserPresetName(char* out) const;
  bool RecallPreset(int index);
  const char* PresetName(int index) const;
  void ModifyCurrentPreset(const char* name);

  // --- saved state; control thread ---
  // A restore reads and checks everything first and applies in one step: on
  // failure (answer -1) nothing has changed.
  bool SerializeParams(IStateChunk* chunk);
  int UnserializeParams(IStateChunk* chunk, int position);
  bool SerializePresets(IStateChunk* chunk);
  int UnserializePresets(IStateChunk* chunk, int position);
  // The bank chunk: the header, then every preset, the current one holding
  // the live values (which is why it writes to the preset list). Caller holds plugLock.
  bool WriteBankChunk(IStateChunk* chunk);
  // A host's program (isBank false) or bank chunk, header optional: restored,
  // the current program takes a program chunk, the controls are refreshed.
  int RestoreHostChunk(IStateChunk* chunk, bool isBank);

  // --- identity and status ---
  int DecimalVersion() const;
  const char* EffectName() const { return effectName; }
  const char* ProductName() const { return productName; }
  const char* MakerName() const { return makerName; }
  int UniqueId() const { return uniqueId; }
  int MakerId() const { return makerId; }
  int Version() const { return version; }
  int ApiKind() const { return apiKind; }
  int HostKind() const { return hostKind; }
  int HostVersion() const { return hostVersion; }
  bool StateChunks() const { return stateChunks; }
  bool IsInstrument() const { return isInstrument; }
  int CurrentPreset() const { return currentPreset; }
  double SampleRate() const { return sampleRate; }
  int MaxBlockFrames() const { return maxBlockFrames; }
  int ProcessingDelay() const { return processingDelay; }
  IEditor* Editor() const { return editor; }
  // Any thread: where notices raised under plugLock wait (a thread of the
  // plugin's own marks itself there, IHostNoticeQueue::PluginThread).
  IHostNoticeQueue& HostNotices() { return hostNotices; }

protected:
  char effectName[kPluginNameSize] = {};
  char productName[kPluginNameSize] = {};
  char makerName[kPluginNameSize] = {};
  int uniqueId = 0;
  int makerId = 0;
  int version = 0;
  int apiKind = 0;
  int hostKind = -1;
  int hostVersion = 0;
  bool stateChunks = false;
  bool isInstrument = false;
  int currentPreset = 0;
  double sampleRate = 44100.0;
  int maxBlockFrames = 0;
  int processingDelay = 0;
  IEditor* editor = nullptr;  // the graphics editor, seen through what the base needs of it
  // Host notices raised under plugLock wait here for the lock's release.
  // Declared after plugLock, whose release handler it is, so it goes first.
  IHostNoticeQueue hostNotices{plugLock};

  // Control thread, first thing in a derived destructor: the editor goes
  // while everything its controls point to is still whole. Later calls do nothing.
  void DestroyEditor();

private:
  void ParseChannelLayouts(const char* text);
  void CreateChannels(int inputs, int outputs);
  IPresetSlot* FreePresetSlot();
  int ClampToBlock(int frames) const;
  void ConvertOutputs(int frames, bool add);

  // Arrays destroy their elements last to first, which is the order the
  // plugin's lists are torn down in.
  std::unique_ptr<IChannelLayout[]> channelLayouts;
  int layoutCount = 0;
  std::unique_ptr<IParameter[]> parameters;
  int parameterCount = 0;
  std::unique_ptr<IPresetSlot[]> presets;
  int presetCount = 0;
  std::unique_ptr<double*[]> inputPointers;
  std::unique_ptr<double*[]> outputPointers;
  std::unique_ptr<IAudioInput[]> inputs;
  int inputCount = 0;
  std::unique_ptr<IAudioOutput[]> outputs;
  int outputCount = 0;
};
