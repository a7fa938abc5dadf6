#pragma once
// A small plugin on the adapter for tests: five parameters, configurable
// channels and presets, an optional editor, and hooks that record what the
// adapter calls. Its RenderBlock writes each frame's running index (so pieces
// of a long block can be checked for continuity) and marks queued MIDI notes
// at their frames, shifting the queue by the frames rendered like the
// instrument does. The render path records into fixed arrays only.
#include <atomic>
#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "tests/vst_support/FakeHost.h"
#include "vst/IAudioPluginVST.h"

enum TestParam
{
  ParamLevel,   // double 0..1 step 0.01, label "dB"
  ParamSwitch,  // bool
  ParamTune,    // int -12..12
  ParamMode,    // int 0..2 with texts "sine", "square", "saw"
  ParamCutoff,  // double 20..20000 step 1, label "Hz"
  kTestParamCount
};

struct TestPluginOptions
{
  const char* layouts = "0-1 0-2";
  int presets = 1;
  bool addInitPreset = true;
  bool attachEditor = false;
  int editorWidth = 336;
  int editorHeight = 511;
  bool doesMidi = true;
  bool isInstrument = true;
  bool stateChunks = false;
  int version = 0x10101;
  int latency = 0;
  bool failCreation = false;               // CreatePluginInstance answers null
  void (*duringConstruction)() = nullptr;  // runs inside the constructor, to hold one open
  bool passThrough = false;                // render as the base does: inputs copied to outputs
};

// Options CreatePluginInstance uses for the next instances.
TestPluginOptions& NextPluginOptions();

// Records the values the editor pushes into a control bound to a parameter.
class TestControl : public IControl
{
public:
  TestControl(IAudioPlugin* plugin, int paramIndex) : IControl(plugin, IBounds(0, 0, 10, 10), paramIndex) {}
  bool Paint(IGraphics*) override { return true; }
  void ApplyPlugValue(double v) override
  {
    lastPlugValue = v;
    ++plugValueCount;
    IControl::ApplyPlugValue(v);
  }
  double lastPlugValue = -1.0;
  int plugValueCount = 0;
};

class TestEditor : public IGraphics
{
public:
  TestEditor(IAudioPlugin* plugin, int width, int height) : IGraphics(plugin, width, height, 25) {}
  void* OpenEditorWindow(void* parent) override
  {
    ++openCount;
    lastParent = parent;
    return openSucceeds ? static_cast<void*>(&openCount) : nullptr;
  }
  void CloseEditorWindow() override { ++closeCount; }
  void Resize(int w, int h)
  {
    width = w;
    height = h;
  }
  bool openSucceeds = true;
  int openCount = 0;
  int closeCount = 0;
  void* lastParent = nullptr;
};

class TestPlugin : public IAudioPluginVST
{
public:
  TestPlugin(audioMasterCallback host, const TestPluginOptions& options);
  ~TestPlugin() override;

  void ResetDsp() override;
  void ParameterChanged(int index) override;
  void RenderBlock(double** inputs, double** outputs, int frames) override;
  void ActiveChanged(bool active) override;
  void HandleMidiMessage(IMidiEvent* event) override;
  void HandleSysEx(ISysExEvent* event) override;
  bool GetMidiKeyName(int key, char* outText) override;
  void EditorOpened() override { Log("EditorOpened"); }
  void EditorClosing() override { Log("EditorClosing"); }
  void HostIdentified() override { Log("HostIdentified"); }
  void EditorRectChanged() override { Log("EditorRectChanged"); }
  void PresetChanged() override { Log("PresetChanged"); }
  bool SaveState(IStateChunk* chunk) override;

  // Access for tests.
  TestEditor* testEditor = nullptr;
  TestControl* controls[kTestParamCount] = {};
  std::vector<std::string> calls;  // hook log, outside the render path
  int Calls(const std::string& entry) const;
  void Log(const std::string& entry) { calls.push_back(entry); }

  std::vector<IMidiEvent> midiReceived;
  std::vector<ISysExEvent> sysexReceived;
  bool failSaveState = false;
  bool passThrough = false;

  // Render record (fixed arrays: the audio path must not allocate).
  static constexpr int kMaxPieces = 64;
  int renderCalls = 0;
  int pieceFrames[kMaxPieces] = {};
  bool lastInputsNull = false;
  long long framesRendered = 0;
  struct Pending
  {
    int offset;
    int note;
  };
  static constexpr int kMaxPending = 64;
  Pending pending[kMaxPending] = {};
  int pendingCount = 0;

  using IAudioPlugin::hostKind;
  using IAudioPlugin::hostVersion;
  using IAudioPlugin::processingDelay;
  using IAudioPlugin::sampleRate;

  static std::atomic<int> liveInstances;
  static std::atomic<int> constructionsInFlight;
  static std::atomic<int> mostConstructionsAtOnce;
};

// Dispatcher shorthand.
intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f);

// The library's exported entry points (linked in from tamblor_vst_entry).
extern "C" AEffect* VST_CALLCONV VSTPluginMain(audioMasterCallback host);
extern "C" AEffect* VST_CALLCONV VSTPluginMainLegacy(audioMasterCallback host);

// One instance made through the exported entry with the fake host callback,
// closed with effClose when the test is done.
class PluginInstance
{
public:
  explicit PluginInstance(const TestPluginOptions& options = TestPluginOptions())
  {
    NextPluginOptions() = options;
    effect = VSTPluginMain(&FakeHost::Callback);
  }
  ~PluginInstance()
  {
    if (effect)
      Dispatch(effect, effClose);
  }
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  AEffect* operator->() const { return effect; }
  AEffect* Effect() const { return effect; }
  TestPlugin* Plug() const { return static_cast<TestPlugin*>(effect->object); }
  intptr_t Call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
  {
    return Dispatch(effect, opcode, index, value, ptr, opt);
  }

private:
  AEffect* effect = nullptr;
};
