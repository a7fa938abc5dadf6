// A tiny VST 2.4 instrument for checking the validator itself: a decaying
// sine per note, two parameters, one program, chunk state. Built once as a
// good plugin and once per seeded fault: CHECKS_FAULT names one Fault below.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <limits>
#include <thread>

#include "vst/VstAbi.h"

#ifdef _WIN32
#include <windows.h>
#endif

// Each fault is one mistake real plugins make, and one detector must name it.
enum class Fault
{
  None,
  NanAfterNote,                // a NaN shortly after each note-on
  NanInLastSample,             // a NaN in the last frame of every block
  UnwrittenLastFrame,          // the last frame of every block left as it was
  UnwrittenChannel1,           // a mono voice that never writes the second output
  WritesPastBlockEnd,          // one sample too many on channel 1
  WritesBeforeBuffer,          // one sample before the start of channel 0
  SubnormalAfterNote,          // a subnormal sample shortly after each note-on
  ParameterAboveOne,           // getParameter answers in its own units, above 1
  UnterminatedName,            // the effect name copied without its zero
  OverlongDisplay,             // a parameter display longer than any host buffer
  ChunkDropsParameter,         // effSetChunk restores only the first parameter
  ChunkCountsSaves,            // every effGetChunk writes different bytes
  ParameterDrifts,             // getParameter answers a little less than was set
  DisplayFollowsLocale,        // display texts printed with the C library's locale
  AllocatesInProcess,          // a heap block per process call, kept until close
  FreesInProcess,              // releases in process what resume allocated
  AllocatesInEvents,           // a heap block per effProcessEvents, kept until close
  AllocatesInParameterChange,  // calloc and free in every setParameter
  AllocatesInDisplay,          // healthy: a heap block per display text (GUI thread work)
  ParseIgnoresLocale,          // displays follow the locale, text-to-value reads only a '.'
  ChunkTextFollowsLocale,      // the chunk is text written and read with the locale
  SetChunkAnswersZero,         // healthy: effSetChunk restores all, then answers 0
  SetChunkZeroDrops,           // effSetChunk restores only the first parameter and answers 0
  ChunkQuantisesValues,        // healthy: the chunk keeps 16 bits of every value
  StoresRawValues,             // healthy: keeps values outside 0..1 as sent, plays them clamped
  RawValuesReachAudio,         // keeps values outside 0..1 and plays them so
  OversizedBlockUnwritten,     // renders no more frames than effSetBlockSize announced
  ReopenLeaksEditor,           // healthy: a second effEditOpen without close keeps the first window
  EditorLeavesWindow,          // effEditClose leaves the editor window in the parent
  XErrorInEditor,              // effEditOpen maps window None (an X error)
  CrashesInProcess,            // writes through a null pointer in the fifth process call
  SharedParameterScratch,      // setParameter passes index and value through shared members
  HangsInProcess,              // spins forever in the fifth process call
};

#ifndef CHECKS_FAULT
#define CHECKS_FAULT None
#endif
constexpr Fault kFault = Fault::CHECKS_FAULT;

// After the fault is chosen: Xlib's macros include None.
#if defined(CHECKS_X11) && !defined(_WIN32)
#include <X11/Xlib.h>
#endif

#ifdef _WIN32
#define CHECKS_EXPORT extern "C" __attribute__((dllexport))
#else
#define CHECKS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int kParams = 2;
constexpr int kMaxKept = 8192;
const char* const kParamNames[kParams] = {"Level", "Decay"};

struct ChecksPlugin
{
  AEffect effect{};
  float params[kParams] = {0.8f, 0.5f};
  double sampleRate = 44100.0;
  double phase = 0.0, step = 0.0, envelope = 0.0, decay = 0.999;
  int framesSinceNote = 1 << 30;
  int pendingFrame = -1;
  double pendingStep = 0.0;
  // The parameters and, with ChunkCountsSaves, a save counter.
  float chunk[kParams + 1] = {};
  int saves = 0;
  // Heap blocks a faulty build holds on to until effClose.
  void* kept[kMaxKept] = {};
  int keptCount = 0;
  ERect editorRect = {0, 0, 120, 240};
  void* editorWindow = nullptr;
  void* editorDisplay = nullptr;  // the X connection of the Linux editor
  int blockSize = 1 << 20;
  int processCalls = 0;
  char textChunk[64] = {};
  // What setParameter is about to apply (SharedParameterScratch).
  int pendingIndex = 0;
  float pendingValue = 0.0f;
};

// Windows builds carry a minimal editor: one static child window; Linux
// builds with X11 an empty child window on a connection of its own.
intptr_t OpenEditor(ChecksPlugin* plugin, void* parent)
{
#ifdef _WIN32
  if (plugin->editorWindow && kFault != Fault::ReopenLeaksEditor)
    DestroyWindow(static_cast<HWND>(plugin->editorWindow));
  plugin->editorWindow = CreateWindowExA(0, "STATIC", "Checks", WS_CHILD | WS_VISIBLE, 0, 0, 240, 120,
                                         static_cast<HWND>(parent), nullptr, GetModuleHandleA(nullptr), nullptr);
  return plugin->editorWindow ? 1 : 0;
#elif defined(CHECKS_X11)
  if (!plugin->editorDisplay)
    plugin->editorDisplay = XOpenDisplay(nullptr);
  Display* display = static_cast<Display*>(plugin->editorDisplay);
  if (!display)
    return 0;
  if (plugin->editorWindow && kFault != Fault::ReopenLeaksEditor)
    XDestroyWindow(display, reinterpret_cast<uintptr_t>(plugin->editorWindow));
  Window window = XCreateSimpleWindow(display, reinterpret_cast<uintptr_t>(parent), 0, 0, 240, 120, 0, 0, 0);
  XMapWindow(display, window);
  if (kFault == Fault::XErrorInEditor)
    XMapWindow(display, None);
  XSync(display, False);
  plugin->editorWindow = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
  return 1;
#else
  (void)plugin;
  (void)parent;
  return 0;
#endif
}

void CloseEditor(ChecksPlugin* plugin)
{
  if (kFault == Fault::EditorLeavesWindow) {
    plugin->editorWindow = nullptr;
    return;
  }
#ifdef _WIN32
  if (plugin->editorWindow)
    DestroyWindow(static_cast<HWND>(plugin->editorWindow));
#elif defined(CHECKS_X11)
  Display* display = static_cast<Display*>(plugin->editorDisplay);
  if (display && plugin->editorWindow) {
    XDestroyWindow(display, reinterpret_cast<uintptr_t>(plugin->editorWindow));
    XSync(display, False);
  }
#endif
  plugin->editorWindow = nullptr;
}

void CloseDisplay(ChecksPlugin* plugin)
{
#if defined(CHECKS_X11) && !defined(_WIN32)
  if (plugin->editorDisplay)
    XCloseDisplay(static_cast<Display*>(plugin->editorDisplay));
#endif
  plugin->editorDisplay = nullptr;
}

ChecksPlugin* Self(AEffect* effect)
{
  return static_cast<ChecksPlugin*>(effect->object);
}

// Through a volatile pointer, so the optimiser cannot drop the allocation.
void Keep(ChecksPlugin* plugin)
{
  if (plugin->keptCount == kMaxKept)
    return;
  float* volatile block = new float[64];
  block[0] = 1.0f;
  plugin->kept[plugin->keptCount++] = block;
}

void ReleaseKept(ChecksPlugin* plugin)
{
  while (plugin->keptCount > 0)
    delete[] static_cast<float*>(plugin->kept[--plugin->keptCount]);
}

constexpr bool kKeepsRawValues = kFault == Fault::StoresRawValues || kFault == Fault::RawValuesReachAudio;

float Sanitised(float value)
{
  if (!(value >= 0.0f))
    return 0.0f;  // also NaN
  return value > 1.0f ? 1.0f : value;
}

// Whole percent: integers print the same in every locale.
void FormatPercent(float value, char* out)
{
  if (kFault == Fault::DisplayFollowsLocale || kFault == Fault::ParseIgnoresLocale)
    std::snprintf(out, 32, "%.1f", value * 100.0f);
  else if (kFault == Fault::OverlongDisplay)
    std::snprintf(out, 128, "%3d percent of the full range, %-60s", static_cast<int>(value * 100.0f + 0.5f), "|");
  else
    std::snprintf(out, 32, "%d", static_cast<int>(value * 100.0f + 0.5f));
}

bool ParsePercent(const char* text, float* out)
{
  int value = 0, digits = 0;
  for (; *text >= '0' && *text <= '9' && digits < 4; ++text, ++digits)
    value = value * 10 + (*text - '0');
  if (digits == 0)
    return false;
  float percent = static_cast<float>(value);
  // A hand-written parser that knows only the decimal point.
  if (kFault == Fault::ParseIgnoresLocale && *text == '.' && text[1] >= '0' && text[1] <= '9')
    percent += (text[1] - '0') / 10.0f;
  *out = Sanitised(percent / 100.0f);
  return true;
}

// The chunk as text, through the C library's locale-dependent conversions.
intptr_t SaveTextChunk(ChecksPlugin* plugin, void* ptr)
{
  std::snprintf(plugin->textChunk, sizeof plugin->textChunk, "%f %f", plugin->params[0], plugin->params[1]);
  *static_cast<void**>(ptr) = plugin->textChunk;
  return static_cast<intptr_t>(std::strlen(plugin->textChunk) + 1);
}

intptr_t LoadTextChunk(ChecksPlugin* plugin, const char* text)
{
  char* end = nullptr;
  plugin->params[0] = Sanitised(std::strtof(text, &end));
  plugin->params[1] = Sanitised(std::strtof(end, nullptr));
  return 1;
}

// 16 bits a value, as many plugins store their state.
intptr_t LoadQuantisedChunk(ChecksPlugin* plugin, const float* chunk)
{
  for (int i = 0; i < kParams; ++i)
    plugin->params[i] = static_cast<float>(std::lround(Sanitised(chunk[i]) * 65535.0f)) / 65535.0f;
  return 1;
}

void CopyText(void* ptr, const char* text, size_t capacity)
{
  std::snprintf(static_cast<char*>(ptr), capacity, "%s", text);
}

void CopyTextUnterminated(void* ptr, const char* text)
{
  std::memcpy(ptr, text, std::strlen(text));
}

intptr_t VST_CALLCONV Dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  ChecksPlugin* plugin = Self(effect);
  const bool validParam = index >= 0 && index < kParams;
  switch (opcode) {
    case effClose:
      CloseEditor(plugin);
      CloseDisplay(plugin);
      ReleaseKept(plugin);
      delete plugin;
      return 0;
    case effEditGetRect:
      if (!ptr)
        return 0;
      *static_cast<ERect**>(ptr) = &plugin->editorRect;
      return 1;
    case effEditOpen:
      return OpenEditor(plugin, ptr);
    case effEditClose:
      CloseEditor(plugin);
      return 1;
    case effGetProgramName:
    case effGetProgramNameIndexed:
      if (!ptr || (opcode == effGetProgramNameIndexed && index != 0))
        return 0;
      CopyText(ptr, "Default", 24);
      return 1;
    case effGetParamName:
      if (ptr && validParam)
        CopyText(ptr, kParamNames[index], 32);
      return 0;
    case effGetParamLabel:
      if (ptr && validParam)
        CopyText(ptr, "%", 32);
      return 0;
    case effGetParamDisplay:
      if (ptr && validParam)
        FormatPercent(plugin->params[index], static_cast<char*>(ptr));
      if (kFault == Fault::AllocatesInDisplay) {
        char* volatile copy = static_cast<char*>(std::malloc(64));
        std::free(copy);
      }
      return 0;
    case effString2Parameter:
      if (!ptr || !validParam)
        return 0;
      return ParsePercent(static_cast<const char*>(ptr), &plugin->params[index]) ? 1 : 0;
    case effSetSampleRate:
      plugin->sampleRate = opt > 0.0f ? opt : 44100.0;
      return 0;
    case effSetBlockSize:
      plugin->blockSize = value > 0 ? static_cast<int>(value) : 1;
      return 0;
    case effMainsChanged:
      plugin->envelope = 0.0;
      plugin->pendingFrame = -1;
      if (kFault == Fault::FreesInProcess && value)
        Keep(plugin);
      return 0;
    case effGetChunk:
      if (!ptr)
        return 0;
      if (kFault == Fault::ChunkTextFollowsLocale)
        return SaveTextChunk(plugin, ptr);
      std::memcpy(plugin->chunk, plugin->params, sizeof plugin->params);
      plugin->chunk[kParams] = kFault == Fault::ChunkCountsSaves ? static_cast<float>(++plugin->saves) : 0.0f;
      *static_cast<void**>(ptr) = plugin->chunk;
      return sizeof plugin->chunk;
    case effSetChunk:
      if (ptr && kFault == Fault::ChunkTextFollowsLocale)
        return LoadTextChunk(plugin, static_cast<const char*>(ptr));
      if (!ptr || value != static_cast<intptr_t>(sizeof plugin->chunk))
        return 0;
      if (kFault == Fault::ChunkQuantisesValues)
        return LoadQuantisedChunk(plugin, static_cast<const float*>(ptr));
      std::memcpy(plugin->params, ptr,
                  kFault == Fault::ChunkDropsParameter || kFault == Fault::SetChunkZeroDrops ? sizeof(float)
                                                                                             : sizeof plugin->params);
      for (float& p : plugin->params)
        p = Sanitised(p);
      return kFault == Fault::SetChunkAnswersZero || kFault == Fault::SetChunkZeroDrops ? 0 : 1;
    case effProcessEvents: {
      const VstEvents* events = static_cast<const VstEvents*>(ptr);
      if (!events)
        return 0;
      if (kFault == Fault::AllocatesInEvents)
        Keep(plugin);
      for (int i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        if (!event || event->type != kVstMidiType)
          continue;
        const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
        if ((midi->midiData[0] & 0xF0) != 0x90 || midi->midiData[2] == 0)
          continue;
        double frequency = 440.0 * std::pow(2.0, ((midi->midiData[1] & 127) - 69) / 12.0);
        plugin->pendingFrame = midi->deltaFrames;
        plugin->pendingStep = 2.0 * 3.141592653589793 * frequency / plugin->sampleRate;
      }
      return 1;
    }
    case effGetEffectName:
      if (ptr && kFault == Fault::UnterminatedName)
        CopyTextUnterminated(ptr, "Checks");
      else if (ptr)
        CopyText(ptr, "Checks", 32);
      return ptr ? 1 : 0;
    case effGetVendorString:
    case effGetProductString:
      if (ptr)
        CopyText(ptr, "Tamblor checks", 64);
      return ptr ? 1 : 0;
    case effGetPlugCategory:
      return kPlugCategSynth;
    case effCanDo:
      return ptr && !std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") ? 1 : 0;
    case effGetVstVersion:
      return kVstVersion;
    default:
      return 0;
  }
}

void VST_CALLCONV SetParameter(AEffect* effect, int32_t index, float value)
{
  if (kFault == Fault::AllocatesInParameterChange) {
    void* volatile scratch = std::calloc(16, 4);
    std::free(scratch);
  }
  if (index < 0 || index >= kParams)
    return;
  ChecksPlugin* plugin = Self(effect);
  if (kFault == Fault::SharedParameterScratch) {
    // Fine while one thread calls; a second one overwrites the pending pair.
    plugin->pendingIndex = index;
    plugin->pendingValue = value;
    std::this_thread::yield();
    plugin->params[plugin->pendingIndex] = Sanitised(plugin->pendingValue);
    return;
  }
  plugin->params[index] = kKeepsRawValues ? value : Sanitised(value);
}

float VST_CALLCONV GetParameter(AEffect* effect, int32_t index)
{
  if (index < 0 || index >= kParams)
    return 0.0f;
  const float value = Self(effect)->params[index];
  if (kFault == Fault::ParameterAboveOne && index == 1)
    return value + 1.0f;
  if (kFault == Fault::ParameterDrifts)
    return value * 0.999f;
  return value;
}

// What the faults that damage samples make of one output sample.
template <typename T>
T Damaged(T sample, int frame, int frames, int framesSinceNote)
{
  if (kFault == Fault::NanAfterNote && framesSinceNote == 3)
    return std::numeric_limits<T>::quiet_NaN();
  if (kFault == Fault::SubnormalAfterNote && framesSinceNote == 3)
    return std::numeric_limits<T>::denorm_min();
  if (kFault == Fault::NanInLastSample && frame == frames - 1)
    return std::numeric_limits<T>::quiet_NaN();
  return sample;
}

template <typename T>
void WriteOutsideTheBlock(T** outputs, int32_t frames)
{
  if (kFault == Fault::WritesPastBlockEnd)
    outputs[1][frames] = T(0.25);
  if (kFault == Fault::WritesBeforeBuffer)
    outputs[0][-1] = T(0.25);
}

template <typename T>
void Render(AEffect* effect, T** outputs, int32_t frames)
{
  ChecksPlugin* plugin = Self(effect);
  if (kFault == Fault::AllocatesInProcess)
    Keep(plugin);
  if (kFault == Fault::FreesInProcess)
    ReleaseKept(plugin);
  if (kFault == Fault::CrashesInProcess && ++plugin->processCalls == 5) {
    // A stale pointer just past null, as a freed voice table leaves behind.
    T* volatile nowhere = reinterpret_cast<T*>(uintptr_t{16});
    *nowhere = T(1);
  }
  if (kFault == Fault::HangsInProcess && ++plugin->processCalls == 5) {
    volatile bool waiting = true;  // for a voice that never comes
    while (waiting) {
    }
  }
  // Healthy plugins play what they keep only within 0..1; the level has a
  // square-root taper, which a value below 0 turns into NaN.
  const float level =
      std::sqrt(kFault == Fault::RawValuesReachAudio ? plugin->params[0] : Sanitised(plugin->params[0]));
  const float decay = kFault == Fault::RawValuesReachAudio ? plugin->params[1] : Sanitised(plugin->params[1]);
  const double decayPerFrame = std::exp(-1.0 / (plugin->sampleRate * (0.02 + decay)));
  int last = frames;
  if (kFault == Fault::UnwrittenLastFrame)
    last = frames > 0 ? frames - 1 : 0;
  if (kFault == Fault::OversizedBlockUnwritten && last > plugin->blockSize)
    last = plugin->blockSize;
  for (int i = 0; i < last; ++i) {
    if (i == plugin->pendingFrame) {
      plugin->envelope = 1.0;
      plugin->step = plugin->pendingStep;
      plugin->framesSinceNote = 0;
      plugin->pendingFrame = -1;
    }
    double sample = std::sin(plugin->phase) * plugin->envelope * level;
    plugin->phase = std::fmod(plugin->phase + plugin->step, 2.0 * 3.141592653589793);
    plugin->envelope *= decayPerFrame;
    // Far below audibility the tail stops, before it could turn subnormal.
    if (plugin->envelope < 1e-7)
      plugin->envelope = 0.0;
    outputs[0][i] = Damaged(static_cast<T>(sample), i, frames, plugin->framesSinceNote);
    if (kFault != Fault::UnwrittenChannel1)
      outputs[1][i] = Damaged(static_cast<T>(sample), i, frames, plugin->framesSinceNote);
    ++plugin->framesSinceNote;
  }
  WriteOutsideTheBlock(outputs, frames);
  plugin->pendingFrame = -1;
}

void VST_CALLCONV ProcessReplacing(AEffect* effect, float**, float** outputs, int32_t frames)
{
  Render(effect, outputs, frames);
}

void VST_CALLCONV ProcessDouble(AEffect* effect, double**, double** outputs, int32_t frames)
{
  Render(effect, outputs, frames);
}

void VST_CALLCONV ProcessAccumulate(AEffect*, float**, float**, int32_t) {}

}  // namespace

CHECKS_EXPORT AEffect* VSTPluginMain(audioMasterCallback)
{
  ChecksPlugin* plugin = new ChecksPlugin();
  AEffect& effect = plugin->effect;
  effect.magic = kEffectMagic;
  effect.dispatcher = Dispatch;
  effect.process = ProcessAccumulate;
  effect.setParameter = SetParameter;
  effect.getParameter = GetParameter;
  effect.numPrograms = 1;
  effect.numParams = kParams;
  effect.numInputs = 0;
  effect.numOutputs = 2;
  effect.flags = effFlagsCanReplacing | effFlagsIsSynth | effFlagsProgramChunks | effFlagsCanDoubleReplacing;
#if defined(_WIN32) || defined(CHECKS_X11)
  effect.flags |= effFlagsHasEditor;
#endif
  effect.ioRatio = 1.0f;
  effect.object = plugin;
  effect.uniqueID = VstFourCC('V', 'c', 'h', 'k');
  effect.version = 1;
  effect.processReplacing = ProcessReplacing;
  effect.processDoubleReplacing = ProcessDouble;
  return &effect;
}
