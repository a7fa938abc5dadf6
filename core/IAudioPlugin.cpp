/*
 * Holds the host-independent half of a plugin: parameters, channels, block rendering, presets and
 * saved state. For each block a host adapter binds its buffers and then renders; binding writes
 * into the pointer arrays that RenderBlock receives, and float hosts go through the channels' own
 * double buffers, which SetMaxBlockFrames sizes beforehand. Presets are stored as state chunks
 * made by SaveState and read by LoadState, so recalling one passes through the live parameters.
 * Parameter moves and state transfers take plugLock, and some nest, so the lock has to be
 * reentrant.
 */
#include "core/IAudioPlugin.h"

#include "core/BoundedText.h"
#include "core/DecimalText.h"
#include "core/ITrace.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace {

using Guard = std::lock_guard<IReentrantLock>;

// Used both to build new names and to count existing ones, so the two uses must keep the same
// text.
const char* const kUserPresetText = "user preset";

// "%d" of one layout count, without sscanf's undefined overflow: leading
// white space, an optional sign, digits (saturating). 0 when there is none.
const char* ReadCount(const char* p, int32_t* count)
{
  bool negative = false;
  p = SkipSpaceAndSign(p, &negative);
  if (*p < '0' || *p > '9') {
    *count = 0;
    // Null tells ParseLayoutEntry that no number was read, so it does not look for a dash.
    return nullptr;
  }
  int64_t v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    // Clamping after each digit keeps v small enough that the next multiplication by ten fits in
    // 64 bits, however long the digit run is.
    if (v > INT32_MAX) {
      v = INT32_MAX;
    }
    ++p;
  }
  *count = static_cast<int32_t>(negative ? -v : v);
  return p;
}

// Reads one "inputs-outputs" entry: "2-4" gives 2 inputs and 4 outputs. Without a dash right after
// the first number, outputs keeps the default of IChannelLayout.
IChannelLayout ParseLayoutEntry(const char* entry)
{
  IChannelLayout layout;
  const char* p = ReadCount(entry, &layout.inputs);
  if (p && *p == '-') {
    ReadCount(p + 1, &layout.outputs);
  }
  return layout;
}

// Float conversion of a parameter value without overflowing the float range.
float ToFloatSaturated(double v)
{
  const double limit = 3.4028234663852886e38;
  if (v > limit) {
    return INFINITY;
  }
  if (v < -limit) {
    return -INFINITY;
  }
  return static_cast<float>(v);
}

}  // namespace

// Allocation failures do not throw here. Each count is set from the configuration only if its
// array exists, so loops bounded by the counts never index a null array.
IAudioPlugin::IAudioPlugin(const IAudioPluginConfig& config)
    : uniqueId(config.uniqueId),
      makerId(config.makerId),
      version(config.version),
      apiKind(config.apiKind),
      stateChunks(config.stateChunks),
      isInstrument(config.isInstrument),
      processingDelay(config.latency)
{
  if (config.parameterCount > 0) {
    parameters.reset(new (std::nothrow) IParameter[config.parameterCount]);
    parameterCount = parameters ? config.parameterCount : 0;
  }
  if (config.presetCount > 0) {
    presets.reset(new (std::nothrow) IPresetSlot[config.presetCount]);
    presetCount = presets ? config.presetCount : 0;
  }
  CopyBounded(effectName, kPluginNameSize, config.effectName);
  CopyBounded(productName, kPluginNameSize, config.productName);
  CopyBounded(makerName, kPluginNameSize, config.makerName);
  ParseChannelLayouts(config.channelLayouts);
}

// Splits the text at spaces into layouts and sizes the channel arrays by the largest count on each
// side, taken separately: "1-2 2-1" creates 2 inputs and 2 outputs, though no single layout has
// both. Null text creates no channels.
void IAudioPlugin::ParseChannelLayouts(const char* text)
{
  if (!text) {
    return;
  }
  std::vector<IChannelLayout> parsed;
  int maxInputs = 0;
  int maxOutputs = 0;
  const char* entry = text;
  while (true) {
    IChannelLayout layout = ParseLayoutEntry(entry);
    try {
      parsed.push_back(layout);
    } catch (const std::bad_alloc&) {
      // Out of memory keeps the layouts parsed so far, and the channels are sized from those
      // alone.
      break;
    }
    maxInputs = layout.inputs > maxInputs ? layout.inputs : maxInputs;
    maxOutputs = layout.outputs > maxOutputs ? layout.outputs : maxOutputs;
    const char* space = strchr(entry, ' ');
    if (!space) {
      break;
    }
    entry = space + 1;
  }
  channelLayouts.reset(new (std::nothrow) IChannelLayout[parsed.size()]);
  if (channelLayouts) {
    layoutCount = static_cast<int>(parsed.size());
    std::copy(parsed.begin(), parsed.end(), channelLayouts.get());
  }
  CreateChannels(maxInputs, maxOutputs);
}

// Gives each channel a slot, the address of its entry in the pointer array. Binding a channel is
// then a write through its slot, and the whole array can be handed to RenderBlock as it stands.
void IAudioPlugin::CreateChannels(int inputTotal, int outputTotal)
{
  if (inputTotal > 0) {
    inputPointers.reset(new (std::nothrow) double*[inputTotal]());
    inputs.reset(new (std::nothrow) IAudioInput[inputTotal]);
    // The count is raised only when both arrays exist, because a channel without its pointer entry
    // could not be bound.
    if (inputPointers && inputs) {
      inputCount = inputTotal;
    }
  }
  if (outputTotal > 0) {
    outputPointers.reset(new (std::nothrow) double*[outputTotal]());
    outputs.reset(new (std::nothrow) IAudioOutput[outputTotal]);
    if (outputPointers && outputs) {
      outputCount = outputTotal;
    }
  }
  for (int i = 0; i < inputCount; ++i) {
    inputs[i].slot = &inputPointers[i];
  }
  for (int i = 0; i < outputCount; ++i) {
    outputs[i].slot = &outputPointers[i];
  }
}

IAudioPlugin::~IAudioPlugin()
{
  // The editor goes first, while the parameters and channels still exist. Members of derived
  // classes are already gone at this point, so an editor that uses them has to be deleted before
  // this destructor runs.
  DestroyEditor();
  parameters.reset();
  presets.reset();
  inputs.reset();
  outputs.reset();
  channelLayouts.reset();
}

void IAudioPlugin::DestroyEditor()
{
  delete editor;
  // Cleared so that a second call deletes nothing and the null checks elsewhere see that no editor
  // is attached.
  editor = nullptr;
}

// --- default virtual behaviour ---

void IAudioPlugin::ResetDsp()
{
  Guard guard(plugLock);
}

// MoveParameter and UnserializeParams call this with plugLock already held; taking it again here
// relies on the lock being reentrant.
void IAudioPlugin::ParameterChanged(int /*index*/)
{
  Guard guard(plugLock);
}

namespace {
// Copies each input to the output of the same index and silences the rest.
template <typename Sample>
void PassThrough(Sample** in, Sample** out, int inputCount, int outputCount, int frames)
{
  if (frames <= 0) {
    return;
  }
  const size_t bytes = sizeof(Sample) * static_cast<size_t>(frames);
  const int shared = inputCount < outputCount ? inputCount : outputCount;
  for (int c = 0; c < shared; ++c) {
    // A host may process in place, with the same buffer for input and output; then there is
    // nothing to copy. memmove also copes with buffers that partly overlap.
    if (in[c] != out[c]) {
      memmove(out[c], in[c], bytes);
    }
  }
  for (int c = shared; c < outputCount; ++c) {
    memset(out[c], 0, bytes);
  }
}
}  // namespace

void IAudioPlugin::RenderBlock(double** in, double** out, int frames)
{
  PassThrough(in, out, inputCount, outputCount, frames);
}

void IAudioPlugin::RenderBlockSingle(float** in, float** out, int frames)
{
  PassThrough(in, out, inputCount, outputCount, frames);
}

void IAudioPlugin::EditorOpened() {}
void IAudioPlugin::EditorClosing() {}
void IAudioPlugin::IdleHook() {}

void IAudioPlugin::ActiveChanged(bool /*active*/)
{
  Guard guard(plugLock);
}

void IAudioPlugin::HandleMidiMessage(IMidiEvent* event)
{
  SendMidiToHost(event);
}

void IAudioPlugin::HandleSysEx(ISysExEvent* /*event*/) {}

bool IAudioPlugin::GetMidiKeyName(int /*key*/, char* outText)
{
  if (outText) {
    outText[0] = '\0';
  }
  return false;
}

// SaveState and LoadState are a pair: the default for each uses the same plain list of parameter
// values, so an override of one needs a matching override of the other.
bool IAudioPlugin::SaveState(IStateChunk* chunk)
{
  return SerializeParams(chunk);
}

int IAudioPlugin::LoadState(IStateChunk* chunk, int position)
{
  return UnserializeParams(chunk, position);
}

// Compares the live values with values[first] onwards; the caller must supply parameterCount
// entries from there. The tolerance is absolute and applied in float: 0.5 matches 0.500001 but not
// 0.5001, while near 1000, where neighbouring floats lie about 0.00006 apart, only equal floats
// match.
bool IAudioPlugin::StateMatches(const double* values, int first)
{
  if (parameterCount == 0) {
    return true;
  }
  if (!values || first < 0) {
    return false;
  }
  for (int i = 0; i < parameterCount; ++i) {
    float live = ToFloatSaturated(parameters[i].Value());
    float stored = ToFloatSaturated(values[first + i]);
    float difference = live - stored;
    // NaN and infinite differences fail this test as well.
    if (!(std::fabs(difference) < 0.00001f)) {
      return false;
    }
  }
  return true;
}

void IAudioPlugin::EditorRectChanged() {}

bool IAudioPlugin::SpareQuery()
{
  return false;
}

void IAudioPlugin::HostIdentified() {}
void IAudioPlugin::ParameterPointerHook(int /*index*/, int /*x*/, int /*y*/) {}

// The editor's path into MoveParameter: the value is normalized and the host is told, since the
// host did not cause this change.
void IAudioPlugin::ParameterFromEditor(int index, double normalized)
{
  MoveParameter(index, normalized, true, true);
}

bool IAudioPlugin::HostIsRenderingOffline()
{
  return false;
}

int IAudioPlugin::IdentifyHost()
{
  return hostKind;
}

int IAudioPlugin::PluginApi()
{
  return apiKind;
}

void IAudioPlugin::PrepareForHost() {}

// Takes ownership of the editor. The controls get their values before the back buffer is created,
// all under plugLock, so no parameter moves between the copy and the attachment. Null is ignored
// and leaves the current editor in place.
void IAudioPlugin::AttachEditor(IEditor* newEditor)
{
  if (!newEditor) {
    return;
  }
  Guard guard(plugLock);
  for (int i = 0; i < parameterCount; ++i) {
    newEditor->ApplyParameterFromPlug(i, parameters[i].NormalizedValue(), true);
  }
  newEditor->CreateBackBuffer();
  if (editor && editor != newEditor) {
    delete editor;  // a second attach replaces the first editor instead of leaking it
  }
  editor = newEditor;
}

void IAudioPlugin::SetProcessingDelay(int frames)
{
  processingDelay = frames;
}

bool IAudioPlugin::SendSysExToHost(ISysExEvent* /*event*/)
{
  return false;
}

// Pushes plain values, marked as not normalized, whereas AttachEditor sends normalized ones.
// Nothing is reported to the host, so this can follow a preset or state load.
void IAudioPlugin::RefreshParamControls()
{
  if (!editor) {
    return;
  }
  for (int i = 0; i < parameterCount; ++i) {
    editor->ApplyParameterFromPlug(i, parameters[i].Value(), false);
  }
}

void IAudioPlugin::SpareHook() {}
void IAudioPlugin::SilenceVoices() {}
void IAudioPlugin::PresetChanged() {}

// Sets how many frames the channels' own buffers hold. An unchanged size returns early and keeps
// buffers and bindings; a new size points every channel at its own buffer, so the host's buffers
// must be bound again before rendering.
void IAudioPlugin::SetMaxBlockFrames(int frames)
{
  if (frames < 0) {
    frames = 0;
  }
  if (frames == maxBlockFrames) {
    return;
  }
  // All buffers are made first, so a failed allocation changes nothing.
  std::vector<std::vector<double>> made;
  try {
    // Inputs come first, then outputs: with 2 inputs, output 0 takes made[2]. After the swaps this
    // vector holds the old buffers and frees them on return.
    made.resize(static_cast<size_t>(inputCount + outputCount));
    for (std::vector<double>& buffer : made) {
      buffer.assign(static_cast<size_t>(frames), 0.0);
    }
  } catch (const std::bad_alloc&) {
    ITRACE("IAudioPlugin::SetMaxBlockFrames", "no memory for %d frames", frames);
    return;
  }
  for (int i = 0; i < inputCount; ++i) {
    // Connected channels too: an entry may point into the buffer being
    // replaced; the next bind points it at the host's buffer again.
    inputs[i].buffer.swap(made[static_cast<size_t>(i)]);
    *inputs[i].slot = inputs[i].buffer.data();
  }
  for (int i = 0; i < outputCount; ++i) {
    outputs[i].buffer.swap(made[static_cast<size_t>(inputCount + i)]);
    *outputs[i].slot = outputs[i].buffer.data();
    outputs[i].hostBuffer = nullptr;
  }
  // Set last, once the buffers have the new size, because ClampToBlock trusts it as the length of
  // each one.
  maxBlockFrames = frames;
}

// --- parameters ---

IParameter* IAudioPlugin::Parameter(int index)
{
  return index >= 0 && index < parameterCount ? &parameters[index] : nullptr;
}

const IParameter* IAudioPlugin::Parameter(int index) const
{
  return index >= 0 && index < parameterCount ? &parameters[index] : nullptr;
}

void IAudioPlugin::NotifyAllParameters()
{
  for (int i = 0; i < parameterCount; ++i) {
    ParameterChanged(i);
  }
}

// The common path for a single parameter change. The value is stored before HostAutomate and
// ParameterChanged run, so both see the new state. An index out of range changes nothing and tells
// nobody.
void IAudioPlugin::MoveParameter(int index, double value, bool normalized, bool tellHost)
{
  Guard guard(plugLock);
  IParameter* parameter = Parameter(index);
  if (!parameter) {
    return;
  }
  // Every control of the parameter shows the value (from the editor's own
  // gesture too: automation from another thread may have moved the control
  // between the gesture and this lock).
  if (editor) {
    editor->ApplyParameterFromPlug(index, value, normalized);
  }
  if (normalized) {
    parameter->AssignNormalized(value);
  } else {
    parameter->SetValueClamped(value);
  }
  if (tellHost) {
    // Runs with plugLock held, so an override should queue the request rather than call the host
    // from here.
    HostAutomate(index, normalized ? value : parameter->NormalizedValue());
  }
  ParameterChanged(index);
}

// --- channels ---

bool IAudioPlugin::LegalIO(int inputTotal, int outputTotal) const
{
  for (int i = 0; i < layoutCount; ++i) {
    bool inputsFit = inputTotal < 0 || channelLayouts[i].inputs == inputTotal;
    bool outputsFit = outputTotal < 0 || channelLayouts[i].outputs == outputTotal;
    if (inputsFit && outputsFit) {
      return true;
    }
  }
  return false;
}

const IChannelLayout* IAudioPlugin::ChannelLayout(int index) const
{
  return index >= 0 && index < layoutCount ? &channelLayouts[index] : nullptr;
}

bool IAudioPlugin::IsInputConnected(int index) const
{
  return index >= 0 && index < inputCount && inputs[index].connected;
}

bool IAudioPlugin::IsOutputConnected(int index) const
{
  return index >= 0 && index < outputCount && outputs[index].connected;
}

const char* IAudioPlugin::InputLabel(int index) const
{
  return index >= 0 && index < inputCount ? inputs[index].label : "";
}

const char* IAudioPlugin::OutputLabel(int index) const
{
  return index >= 0 && index < outputCount ? outputs[index].label : "";
}

namespace {
// One past the last channel of first..first+count that exists, computed
// without overflow; first itself when the range is empty or negative.
int ChannelRangeEnd(int first, int count, int channels)
{
  if (first < 0 || count <= 0) {
    return first;
  }
  // The sum is compared in 64 bits, so first + count is computed as int only when it lies below
  // channels. With 3 channels, first 2 and count 5 end at 3.
  return static_cast<int64_t>(first) + count < channels ? first + count : channels;
}
}  // namespace

// Disconnecting takes effect at once, by silencing the channel's own buffer and pointing the slot
// at it. Connecting only sets the flag; the next BindInputs supplies the host's data. A negative
// first or an empty range does nothing.
void IAudioPlugin::SetInputsConnected(int first, int count, bool connected)
{
  const int end = ChannelRangeEnd(first, count, inputCount);
  for (int i = first; i < end; ++i) {
    inputs[i].connected = connected;
    if (!connected) {
      // The buffer may still hold converted host samples; a disconnected input reads silence.
      std::fill(inputs[i].buffer.begin(), inputs[i].buffer.end(), 0.0);
      *inputs[i].slot = inputs[i].buffer.data();
    }
  }
}

// A disconnected output still gets a valid pointer, its own buffer, so RenderBlock can write to it
// without checking; forgetting hostBuffer keeps ConvertOutputs from copying it out.
void IAudioPlugin::SetOutputsConnected(int first, int count, bool connected)
{
  const int end = ChannelRangeEnd(first, count, outputCount);
  for (int i = first; i < end; ++i) {
    outputs[i].connected = connected;
    if (!connected) {
      *outputs[i].slot = outputs[i].buffer.data();
      outputs[i].hostBuffer = nullptr;
    }
  }
}

void IAudioPlugin::KeepStereoOnly()
{
  if (inputCount > 2) {
    SetInputsConnected(2, inputCount - 2, false);
  }
  if (outputCount > 2) {
    SetOutputsConnected(2, outputCount - 2, true);
  }
}

// --- block glue ---

int IAudioPlugin::ClampToBlock(int frames) const
{
  if (frames < 0) {
    return 0;
  }
  return frames < maxBlockFrames ? frames : maxBlockFrames;
}

namespace {
// An input the host left null reads as silence from the channel's own buffer.
double* SilentInput(IAudioInput& input, int frames)
{
  double* own = input.buffer.data();
  std::fill(own, own + frames, 0.0);
  return own;
}
}  // namespace

// The host array is packed: it has entries for connected channels only. With inputs 0 and 2
// connected out of 3, host[0] goes to input 0 and host[1] to input 2. next never passes i, so
// reads stay below count. A null array, or a null entry in it, gives silence.
void IAudioPlugin::BindInputs(int count, double** host, int frames)
{
  int walked = host ? (count < inputCount ? count : inputCount) : 0;
  int next = 0;
  for (int i = 0; i < inputCount; ++i) {
    IAudioInput& input = inputs[i];
    double* given = i < walked && input.connected ? host[next++] : nullptr;
    // Nothing from the host this block: silence, never an earlier block's buffer.
    *input.slot = given ? given : SilentInput(input, ClampToBlock(frames));
  }
}

// Rendering works in double, so the samples are widened into the channel's own buffer and the slot
// points there, not at the host. The host array is packed as in the double version.
void IAudioPlugin::BindInputs(int count, float** host, int frames)
{
  int walked = host ? (count < inputCount ? count : inputCount) : 0;
  int converted = ClampToBlock(frames);
  int next = 0;
  for (int i = 0; i < inputCount; ++i) {
    IAudioInput& input = inputs[i];
    const float* source = i < walked && input.connected ? host[next++] : nullptr;
    if (!source) {
      *input.slot = SilentInput(input, converted);
      continue;
    }
    double* target = input.buffer.data();
    for (int f = 0; f < converted; ++f) {
      target[f] = source[f];
    }
    *input.slot = target;
  }
}

// The host's double buffers are rendered into directly. hostBuffer is cleared because it serves
// only the float path; a leftover pointer would make ConvertOutputs write into it.
void IAudioPlugin::BindOutputs(int count, double** host)
{
  int walked = host ? (count < outputCount ? count : outputCount) : 0;
  int next = 0;
  for (int i = 0; i < outputCount; ++i) {
    IAudioOutput& output = outputs[i];
    output.hostBuffer = nullptr;
    double* given = i < walked && output.connected ? host[next++] : nullptr;
    // Not handed a host buffer this block (or handed a null one): render into
    // our own, never into a buffer from an earlier block.
    *output.slot = given ? given : output.buffer.data();
  }
}

// The slot stays on the channel's own double buffer, and the host's float buffer is only
// remembered. ConvertOutputs copies into it after rendering, so the two calls belong to the same
// block.
void IAudioPlugin::BindOutputs(int count, float** host)
{
  int walked = host ? (count < outputCount ? count : outputCount) : 0;
  int next = 0;
  for (int i = 0; i < outputCount; ++i) {
    IAudioOutput& output = outputs[i];
    output.hostBuffer = nullptr;
    *output.slot = output.buffer.data();
    if (i < walked && output.connected) {
      output.hostBuffer = host[next++];
    }
  }
}

void IAudioPlugin::RenderDoubleBlock(int frames)
{
  RenderBlock(inputPointers.get(), outputPointers.get(), ClampToBlock(frames));
}

// Renders into the doubles set up by the float BindOutputs, then writes them to the host,
// replacing or adding. With 600 frames asked and buffers of 512, 512 are rendered; replacing
// zeroes the remaining 88, while adding leaves those as the host had them.
void IAudioPlugin::ConvertOutputs(int frames, bool add)
{
  int rendered = ClampToBlock(frames);
  RenderBlock(inputPointers.get(), outputPointers.get(), rendered);
  for (int i = 0; i < outputCount; ++i) {
    IAudioOutput& output = outputs[i];
    // The plugin still renders such a channel into its own buffer; the result simply goes nowhere.
    if (!output.connected || !output.hostBuffer) {
      continue;
    }
    const double* source = output.buffer.data();
    float* target = output.hostBuffer;
    if (add) {
      for (int f = 0; f < rendered; ++f) {
        target[f] += static_cast<float>(source[f]);
      }
    } else {
      for (int f = 0; f < rendered; ++f) {
        target[f] = static_cast<float>(source[f]);
      }
      // Frames the buffers could not hold are silence rather than stale host data.
      for (int f = rendered; f < frames; ++f) {
        target[f] = 0.0f;
      }
    }
  }
}

void IAudioPlugin::RenderFloatBlock(int frames)
{
  ConvertOutputs(frames, false);
}

void IAudioPlugin::RenderFloatBlockAdd(int frames)
{
  ConvertOutputs(frames, true);
}

// --- presets ---

IPresetSlot* IAudioPlugin::PresetSlot(int index)
{
  return index >= 0 && index < presetCount ? &presets[index] : nullptr;
}

IPresetSlot* IAudioPlugin::FreePresetSlot()
{
  for (int i = 0; i < presetCount; ++i) {
    if (!presets[i].used) {
      return &presets[i];
    }
  }
  return nullptr;
}

// Fills the first free slot. The caller passes one value for each parameter, in index order, after
// all parameters have been set up, because their kinds decide how the arguments are read.
void IAudioPlugin::AddPreset(const char* name, ...)
{
  IPresetSlot* slot = FreePresetSlot();
  if (!slot) {
    ITRACE("IAudioPlugin::AddPreset", "no free slot for %s", name ? name : "");
    return;
  }
  slot->used = true;
  slot->SetName(name);
  slot->state.Clear();
  va_list values;
  va_start(values, name);
  for (int i = 0; i < parameterCount; ++i) {
    IParameterKind kind = parameters[i].Kind();
    bool integral = kind == KindBool || kind == KindInt || kind == KindEnum;
    // The argument type must match exactly: an int for bool, int and enum parameters, a double for
    // the others. Passing 1 where 1.0 is due is undefined behaviour and can shift the values that
    // follow.
    double v = integral ? static_cast<double>(va_arg(values, int)) : va_arg(values, double);
    slot->state.PutDouble(v);
  }
  va_end(values);
}

// Each filled slot stores the parameter values as they are now, so recalling an "Empty" preset
// brings back those values. Stops quietly when the bank is full.
void IAudioPlugin::FillEmptyPresets(int count)
{
  for (int n = 0; n < count; ++n) {
    IPresetSlot* slot = FreePresetSlot();
    if (!slot) {
      return;
    }
    slot->used = true;
    slot->SetName("Empty");
    slot->state.Clear();
    SaveState(&slot->state);
  }
}

// Numbers by counting: two names that contain "user preset" make the next one "user preset 3". The
// buffer must hold kPresetNameSize bytes.
void IAudioPlugin::NextUserPresetName(char* out) const
{
  if (!out) {
    return;
  }
  int found = 0;
  for (int i = 0; i < presetCount; ++i) {
    if (strstr(presets[i].name, kUserPresetText)) {
      ++found;
    }
  }
  snprintf(out, kPresetNameSize, "%s %d", kUserPresetText, found + 1);
}

// A used slot is loaded into the live parameters. An unused one works the other way round: it
// becomes a user preset holding the current sound. currentPreset moves only on success, so a
// failed recall leaves the selection as it was.
bool IAudioPlugin::RecallPreset(int index)
{
  IPresetSlot* slot = PresetSlot(index);
  if (!slot) {
    return false;
  }
  bool ok = false;
  if (slot->used) {
    ok = LoadState(&slot->state, 0) > 0;
  } else {
    char name[kPresetNameSize];
    // The name is made before the slot is renamed, so the slot does not count its own new name.
    NextUserPresetName(name);
    slot->used = true;
    slot->SetName(name);
    slot->state.Clear();
    ok = SaveState(&slot->state);
  }
  if (ok) {
    currentPreset = index;
    PresetChanged();
    RefreshParamControls();
  }
  return ok;
}

const char* IAudioPlugin::PresetName(int index) const
{
  return index >= 0 && index < presetCount ? presets[index].name : "";
}

// Overwrites the current slot with the live values, dropping what it stored before. A null or
// empty name keeps the old one.
void IAudioPlugin::ModifyCurrentPreset(const char* name)
{
  IPresetSlot* slot = PresetSlot(currentPreset);
  if (!slot) {
    return;
  }
  slot->state.Clear();
  SaveState(&slot->state);
  if (name && name[0] != '\0') {
    slot->SetName(name);
  }
}

// --- saved state ---

bool IAudioPlugin::SerializeParams(IStateChunk* chunk)
{
  // Held for the whole loop, so the saved values belong to one moment. Only the values are
  // written, in index order and without a count, so reordering or inserting parameters changes
  // what older states mean.
  Guard guard(plugLock);
  if (!chunk) {
    return false;
  }
  for (int i = 0; i < parameterCount; ++i) {
    if (!chunk->PutDouble(parameters[i].Value())) {
      ITRACE("IAudioPlugin::SerializeParams", "put failed at parameter %d", i);
      return false;
    }
  }
  return true;
}

namespace {
// Reads `count` doubles from position into values (when given); the position
// after them, or -1 when one is missing.
int ReadDoubles(const IStateChunk* chunk, int position, int count, double* values)
{
  for (int i = 0; i < count && position >= 0; ++i) {
    double v = 0.0;
    position = chunk ? chunk->GetDouble(&v, position) : -1;
    if (values && position >= 0) {
      values[i] = v;
    }
  }
  return position;
}
}  // namespace

// Walks over one stored state without keeping its values. UnserializePresets uses it to check a
// bank, so it has to step over exactly what LoadState would read.
int IAudioPlugin::StateEnd(const IStateChunk* chunk, int position)
{
  return ReadDoubles(chunk, position, parameterCount, nullptr);
}

// All values are read into a temporary list before the first is applied, so a state that is too
// short leaves the parameters untouched. Answers the position after the state, or -1.
int IAudioPlugin::UnserializeParams(IStateChunk* chunk, int position)
{
  Guard guard(plugLock);
  std::vector<double> values(static_cast<size_t>(parameterCount));
  position = ReadDoubles(chunk, position, parameterCount, values.data());
  if (position < 0) {
    ITRACE("IAudioPlugin::UnserializeParams", "state too short: nothing applied");
    return -1;
  }
  for (int i = 0; i < parameterCount; ++i) {
    parameters[i].SetValueClamped(values[static_cast<size_t>(i)]);
  }
  // Called after the last value is set, so each ParameterChanged sees the complete new state
  // rather than a mix of old and new.
  NotifyAllParameters();
  return position;
}

bool IAudioPlugin::SerializePresets(IStateChunk* chunk)
{
  if (!chunk) {
    return false;
  }
  for (int i = 0; i < presetCount; ++i) {
    const IPresetSlot& slot = presets[i];
    bool ok = chunk->PutString(slot.name) && chunk->PutBoolean(slot.used);
    // The state follows only for used slots; the flag written before it tells the reader whether
    // to expect one.
    if (ok && slot.used) {
      ok = chunk->AppendChunk(slot.state);
    }
    if (!ok) {
      ITRACE("IAudioPlugin::SerializePresets", "put failed at preset %d", i);
      return false;
    }
  }
  return true;
}

namespace {
// Reads a bank's slot header (name and in-use flag); -1 when cut off.
int ReadSlotHeader(const IStateChunk* chunk, int position, char* name, bool* used)
{
  position = chunk ? chunk->GetString(name, kPresetNameSize, position) : -1;
  return position < 0 ? -1 : chunk->GetBoolean(used, position);
}
}  // namespace

// Goes over the bank twice: the first pass only measures, so a bank that is cut off is refused
// before a slot or parameter changes; the second applies. The number of slots is not stored, so
// presetCount must match that of the writer.
int IAudioPlugin::UnserializePresets(IStateChunk* chunk, int position)
{
  char name[kPresetNameSize];
  bool used = false;
  int end = position;
  for (int i = 0; i < presetCount && end >= 0; ++i) {
    end = ReadSlotHeader(chunk, end, name, &used);
    if (end >= 0 && used) {
      end = StateEnd(chunk, end);
    }
  }
  if (end < 0) {
    ITRACE("IAudioPlugin::UnserializePresets", "bank cut off or damaged: nothing applied");
    return -1;
  }
  for (int i = 0; i < presetCount; ++i) {
    IPresetSlot& slot = presets[i];
    position = ReadSlotHeader(chunk, position, name, &used);
    slot.SetName(name);
    slot.used = used;
    if (used) {
      // Each used preset passes through the live parameters on its way into the slot, overwriting
      // the current sound.
      position = LoadState(chunk, position);
      // Stored again in the plugin's own layout, with the values clamped.
      slot.state.Clear();
      SaveState(&slot.state);
    }
  }
  // The loop left the live parameters at the last used preset; this brings back the selected one
  // and updates the editor.
  RecallPreset(currentPreset);
  return position;
}

bool IAudioPlugin::WriteBankChunk(IStateChunk* chunk)
{
  if (!WriteChunkHeader(chunk)) {
    return false;
  }
  // Live edits are stored in the current slot first; otherwise the bank would carry that preset as
  // it was before them.
  ModifyCurrentPreset(nullptr);
  return SerializePresets(chunk);
}

// Takes either a whole bank or a single state. A chunk marked as a bank but with a version below
// kChunkFormatVersion is read as a single state. Answers the position after the data read, or -1
// on failure.
int IAudioPlugin::RestoreHostChunk(IStateChunk* chunk, bool isBank)
{
  int position = 0;
  const int version = ReadChunkHeader(chunk, &position);
  if (position < 0) {
    return -1;  // header cut off: nothing to restore
  }
  if (isBank && version >= kChunkFormatVersion) {
    position = UnserializePresets(chunk, position);
  } else {
    position = LoadState(chunk, position);
    if (position >= 0) {
      // A single state carries no slot, so the loaded values are stored in the current preset,
      // which keeps its name.
      ModifyCurrentPreset(nullptr);
    }
  }
  if (position >= 0) {
    RefreshParamControls();
  }
  return position;
}

// --- identity ---

int IAudioPlugin::DecimalVersion() const
{
  int major = (version >> 16) & 0xFFFF;
  int minor = (version >> 8) & 0xFF;
  int bugfix = version & 0xFF;
  return major * 10000 + minor * 100 + bugfix;
}
