/*
 * Implements the plugin that the adapter tests drive: the constructor sets up parameters, an
 * optional editor and an optional preset from a set of options, and the overrides record what the
 * adapter calls. The options behind NextPluginOptions have to be filled in first, because
 * CreatePluginInstance copies them when it builds an instance. Notes queued by HandleMidiMessage
 * wait until RenderBlock reaches their frame. Atomic counters shared between instances track how
 * many are alive and how many constructor bodies overlap.
 */
#include "tests/vst_support/TestPlugin.h"

#include <cstring>

#include "vst/PluginFactory.h"

std::atomic<int> TestPlugin::liveInstances{0};
std::atomic<int> TestPlugin::constructionsInFlight{0};
std::atomic<int> TestPlugin::mostConstructionsAtOnce{0};

// One object for the whole process, so a changed option stays in force until something overwrites
// it.
TestPluginOptions& NextPluginOptions()
{
  static TestPluginOptions options;
  return options;
}

namespace {
IAudioPluginConfig ConfigFrom(const TestPluginOptions& options)
{
  IAudioPluginConfig config;
  config.parameterCount = kTestParamCount;
  config.presetCount = options.presets;
  config.channelLayouts = options.layouts;
  config.effectName = "Test Drum Effect";
  config.productName = "Test Product";
  config.makerName = "Test Maker";
  config.version = options.version;
  config.uniqueId = VstFourCC('T', 's', 't', '1');
  config.makerId = VstFourCC('-', 'T', 'M', '-');
  config.latency = options.latency;
  config.doesMidi = options.doesMidi;
  config.stateChunks = options.stateChunks;
  config.isInstrument = options.isInstrument;
  return config;
}
}  // namespace

TestPlugin::TestPlugin(audioMasterCallback host, const TestPluginOptions& options)
    : IAudioPluginVST(host, ConfigFrom(options))
{
  const int inFlight = ++constructionsInFlight;
  int most = mostConstructionsAtOnce.load();
  // Raises the shared maximum without a lock. A failed exchange reloads most, so the loop ends as
  // soon as another thread has stored a value at least as high as inFlight.
  while (inFlight > most && !mostConstructionsAtOnce.compare_exchange_weak(most, inFlight)) {
  }
  passThrough = options.passThrough;
  // Runs while this instance still counts as in flight, so a callback that blocks here lets a
  // second constructor show up in the maximum.
  if (options.duringConstruction)
    options.duringConstruction();

  Parameter(ParamLevel)->SetupDouble("Level", 0.5, 0.0, 1.0, 0.01, "dB");
  Parameter(ParamSwitch)->SetupBool("Switch", false, "");
  Parameter(ParamTune)->SetupInt("Tune", 0, -12, 12, "st");
  Parameter(ParamMode)->SetupInt("Mode", 0, 0, 2, "");
  Parameter(ParamMode)->AddDisplayText(0, "sine");
  Parameter(ParamMode)->AddDisplayText(1, "square");
  Parameter(ParamMode)->AddDisplayText(2, "saw");
  Parameter(ParamCutoff)->SetupDouble("Cutoff", 1000.0, 20.0, 20000.0, 1.0, "Hz");

  if (options.attachEditor) {
    testEditor = new TestEditor(this, options.editorWidth, options.editorHeight);
    for (int i = 0; i < kTestParamCount; ++i) {
      controls[i] = new TestControl(this, i);
      testEditor->AddControl(controls[i]);
    }
    AttachEditor(testEditor);
  }
  if (options.addInitPreset)
    AddPreset("Init", 0.5, 0, 0, 0, 1000.0);
  ++liveInstances;
  --constructionsInFlight;
}

TestPlugin::~TestPlugin()
{
  --liveInstances;
}

int TestPlugin::Calls(const std::string& entry) const
{
  int n = 0;
  for (const std::string& c : calls)
    n += c == entry ? 1 : 0;
  return n;
}

void TestPlugin::ResetDsp()
{
  Log("ResetDsp");
}

void TestPlugin::ParameterChanged(int index)
{
  Log("ParameterChanged " + std::to_string(index));
}

void TestPlugin::ActiveChanged(bool active)
{
  Log(active ? "ActiveChanged 1" : "ActiveChanged 0");
}

void TestPlugin::RenderBlock(double** inputs, double** outputs, int frames)
{
  // Pieces past the 64th still raise renderCalls, but their length is not kept.
  if (renderCalls < kMaxPieces)
    pieceFrames[renderCalls] = frames;
  ++renderCalls;
  lastInputsNull = inputs == nullptr;
  // This path moves the frame counter on but leaves queued notes and their offsets as they are.
  if (passThrough) {
    IAudioPluginVST::RenderBlock(inputs, outputs, frames);
    framesRendered += frames;
    return;
  }
  // With 100 frames already rendered, a piece of 32 writes 100 to 131.
  for (int channel = 0; channel < OutputCount(); ++channel) {
    for (int i = 0; i < frames; ++i)
      outputs[channel][i] = static_cast<double>(framesRendered + i);
  }
  // Notes land on their frame, then the queue moves on by this piece.
  int kept = 0;
  // In 32-frame pieces, a note at offset 40 is kept with offset 8 and marks frame 8 of the next
  // piece. Kept notes move to the front in order; kept never passes e, so no unread entry is
  // overwritten.
  for (int e = 0; e < pendingCount; ++e) {
    Pending p = pending[e];
    if (p.offset < frames) {
      if (OutputCount() > 0 && p.offset >= 0)
        outputs[0][p.offset] = -static_cast<double>(p.note);
      continue;
    }
    p.offset -= frames;
    pending[kept++] = p;
  }
  pendingCount = kept;
  framesRendered += frames;
}

void TestPlugin::HandleMidiMessage(IMidiEvent* event)
{
  midiReceived.push_back(*event);
  // Queued whatever the status byte says; with 64 waiting, further messages reach midiReceived
  // only.
  if (pendingCount < kMaxPending)
    pending[pendingCount++] = Pending{event->sampleOffset, event->dataByte1};
}

void TestPlugin::HandleSysEx(ISysExEvent* event)
{
  sysexReceived.push_back(*event);
}

bool TestPlugin::GetMidiKeyName(int key, char* outText)
{
  if (key != 36)
    return IAudioPluginVST::GetMidiKeyName(key, outText);
  std::strcpy(outText, "Kick");
  return true;
}

bool TestPlugin::SaveState(IStateChunk* chunk)
{
  if (failSaveState)
    return false;
  return IAudioPluginVST::SaveState(chunk);
}

IAudioPluginVST* CreatePluginInstance(audioMasterCallback host)
{
  // A copy, so a duringConstruction callback can change the shared options without altering the
  // instance being built.
  const TestPluginOptions options = NextPluginOptions();
  if (options.failCreation)
    return nullptr;
  return new TestPlugin(host, options);
}

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}
