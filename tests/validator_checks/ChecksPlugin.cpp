// A tiny VST 2.4 instrument for checking the validator itself: a decaying
// sine per note, two parameters, one program, chunk state. Built once as a
// good plugin and once per seeded fault (CHECKS_FAULT):
//   1 writes a NaN shortly after each note-on
//   2 leaves the last frame of every block unwritten
//   3 allocates and frees in every process call
//   4 allocates and frees (calloc and free) in every parameter change
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vst/VstAbi.h"

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef CHECKS_FAULT
#define CHECKS_FAULT 0
#endif

#ifdef _WIN32
#define CHECKS_EXPORT extern "C" __attribute__((dllexport))
#else
#define CHECKS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

constexpr int kParams = 2;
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
  float chunk[kParams] = {};
  ERect editorRect = {0, 0, 120, 240};
  void* editorWindow = nullptr;
};

// Windows builds carry a minimal editor: one static child window.
intptr_t OpenEditor(ChecksPlugin* plugin, void* parent)
{
#ifdef _WIN32
  if (plugin->editorWindow) DestroyWindow(static_cast<HWND>(plugin->editorWindow));
  plugin->editorWindow = CreateWindowExA(0, "STATIC", "Checks", WS_CHILD | WS_VISIBLE, 0, 0, 240, 120,
                                         static_cast<HWND>(parent), nullptr, GetModuleHandleA(nullptr), nullptr);
  return plugin->editorWindow ? 1 : 0;
#else
  (void)plugin;
  (void)parent;
  return 0;
#endif
}

void CloseEditor(ChecksPlugin* plugin)
{
#ifdef _WIN32
  if (plugin->editorWindow) DestroyWindow(static_cast<HWND>(plugin->editorWindow));
#endif
  plugin->editorWindow = nullptr;
}

ChecksPlugin* Self(AEffect* effect) { return static_cast<ChecksPlugin*>(effect->object); }

float Sanitised(float value)
{
  if (!(value >= 0.0f)) return 0.0f;  // also NaN
  return value > 1.0f ? 1.0f : value;
}

// Whole percent: integers print the same in every locale.
void FormatPercent(float value, char* out) { std::snprintf(out, 32, "%d", static_cast<int>(value * 100.0f + 0.5f)); }

bool ParsePercent(const char* text, float* out)
{
  int value = 0, digits = 0;
  for (; *text >= '0' && *text <= '9' && digits < 4; ++text, ++digits) value = value * 10 + (*text - '0');
  if (digits == 0) return false;
  *out = Sanitised(value / 100.0f);
  return true;
}

void CopyText(void* ptr, const char* text, size_t capacity)
{
  std::snprintf(static_cast<char*>(ptr), capacity, "%s", text);
}

intptr_t VST_CALLCONV Dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  ChecksPlugin* plugin = Self(effect);
  const bool validParam = index >= 0 && index < kParams;
  switch (opcode) {
    case effClose:
      CloseEditor(plugin);
      delete plugin;
      return 0;
    case effEditGetRect:
      if (!ptr) return 0;
      *static_cast<ERect**>(ptr) = &plugin->editorRect;
      return 1;
    case effEditOpen:
      return OpenEditor(plugin, ptr);
    case effEditClose:
      CloseEditor(plugin);
      return 1;
    case effGetProgramName:
    case effGetProgramNameIndexed:
      if (!ptr || (opcode == effGetProgramNameIndexed && index != 0)) return 0;
      CopyText(ptr, "Default", 24);
      return 1;
    case effGetParamName:
      if (ptr && validParam) CopyText(ptr, kParamNames[index], 32);
      return 0;
    case effGetParamLabel:
      if (ptr && validParam) CopyText(ptr, "%", 32);
      return 0;
    case effGetParamDisplay:
      if (ptr && validParam) FormatPercent(plugin->params[index], static_cast<char*>(ptr));
      return 0;
    case effString2Parameter:
      if (!ptr || !validParam) return 0;
      return ParsePercent(static_cast<const char*>(ptr), &plugin->params[index]) ? 1 : 0;
    case effSetSampleRate:
      plugin->sampleRate = opt > 0.0f ? opt : 44100.0;
      return 0;
    case effMainsChanged:
      plugin->envelope = 0.0;
      plugin->pendingFrame = -1;
      return 0;
    case effGetChunk:
      if (!ptr) return 0;
      std::memcpy(plugin->chunk, plugin->params, sizeof plugin->chunk);
      *static_cast<void**>(ptr) = plugin->chunk;
      return sizeof plugin->chunk;
    case effSetChunk:
      if (!ptr || value != static_cast<intptr_t>(sizeof plugin->params)) return 0;
      std::memcpy(plugin->params, ptr, sizeof plugin->params);
      for (float& p : plugin->params) p = Sanitised(p);
      return 1;
    case effProcessEvents: {
      const VstEvents* events = static_cast<const VstEvents*>(ptr);
      if (!events) return 0;
      for (int i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        if (!event || event->type != kVstMidiType) continue;
        const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
        if ((midi->midiData[0] & 0xF0) != 0x90 || midi->midiData[2] == 0) continue;
        double frequency = 440.0 * std::pow(2.0, ((midi->midiData[1] & 127) - 69) / 12.0);
        plugin->pendingFrame = midi->deltaFrames;
        plugin->pendingStep = 2.0 * 3.141592653589793 * frequency / plugin->sampleRate;
      }
      return 1;
    }
    case effGetEffectName:
      if (ptr) CopyText(ptr, "Checks", 32);
      return ptr ? 1 : 0;
    case effGetVendorString:
    case effGetProductString:
      if (ptr) CopyText(ptr, "Tamblor checks", 64);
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
#if CHECKS_FAULT == 4
  void* volatile scratch = std::calloc(16, 4);
  std::free(scratch);
#endif
  if (index >= 0 && index < kParams) Self(effect)->params[index] = Sanitised(value);
}

float VST_CALLCONV GetParameter(AEffect* effect, int32_t index)
{
  return index >= 0 && index < kParams ? Self(effect)->params[index] : 0.0f;
}

template <typename T>
void Render(AEffect* effect, T** outputs, int32_t frames)
{
#if CHECKS_FAULT == 3
  // Through a volatile pointer, so the optimiser cannot drop the pair.
  float* volatile scratch = new float[64];
  scratch[0] = 1.0f;
  delete[] scratch;
#endif
  ChecksPlugin* plugin = Self(effect);
  const double decayPerFrame = std::exp(-1.0 / (plugin->sampleRate * (0.02 + plugin->params[1])));
  int last = frames;
#if CHECKS_FAULT == 2
  last = frames > 0 ? frames - 1 : 0;
#endif
  for (int i = 0; i < last; ++i) {
    if (i == plugin->pendingFrame) {
      plugin->envelope = 1.0;
      plugin->step = plugin->pendingStep;
      plugin->framesSinceNote = 0;
      plugin->pendingFrame = -1;
    }
    double sample = std::sin(plugin->phase) * plugin->envelope * plugin->params[0];
    plugin->phase = std::fmod(plugin->phase + plugin->step, 2.0 * 3.141592653589793);
    plugin->envelope *= decayPerFrame;
    // Far below audibility the tail stops, before it could turn subnormal.
    if (plugin->envelope < 1e-7) plugin->envelope = 0.0;
#if CHECKS_FAULT == 1
    if (plugin->framesSinceNote == 3) sample = std::nan("");
#endif
    ++plugin->framesSinceNote;
    outputs[0][i] = static_cast<T>(sample);
    outputs[1][i] = static_cast<T>(sample);
  }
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
#ifdef _WIN32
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
