// fuzz-deps: tamblor_vst_entry tamblor_instrument tamblor_vst tamblor_voice tamblor_core
// Hands arbitrary bytes to a real Tamblor instance through its dispatcher, as
// a program chunk and as a bank chunk (effSetChunk), the way a host restores a
// saved song. Reads must stay inside the chunk (the sanitizers watch), every
// parameter must stay in its range (as the host reads it, 0..1, and inside
// the plugin), the sound after any restore must be finite,
// and whatever the plugin saves (effGetChunk) a new instance restores to the
// same bytes. The chunk's own getters also read the bytes at every position.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/IStateChunk.h"
#include "vst/IAudioPluginVST.h"
#include "vst/VstAbi.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace {

constexpr int32_t kBank = 0;
constexpr int32_t kProgram = 1;
constexpr int kFrames = 64;

void Require(bool condition)
{
  if (!condition) {
    abort();
  }
}

intptr_t VST_CALLCONV Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
  return opcode == audioMasterVersion ? 2400 : 0;
}

class Instance
{
public:
  Instance() : effect(VSTPluginMain(Host))
  {
    Require(effect != nullptr);
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(effSetBlockSize, 0, kFrames);
    Dispatch(effMainsChanged, 0, 1);
  }
  ~Instance()
  {
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effClose);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
  {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
  }

  // The plugin gets its own copy, as from a host's file buffer.
  bool Restore(int32_t kind, const uint8_t* data, size_t size)
  {
    std::string copy(reinterpret_cast<const char*>(data), size);
    copy.push_back('\0');  // a valid pointer even for an empty chunk
    return Dispatch(effSetChunk, kind, static_cast<intptr_t>(size), &copy[0]) != 0;
  }

  std::string Save(int32_t kind)
  {
    void* data = nullptr;
    intptr_t size = Dispatch(effGetChunk, kind, 0, &data);
    Require(size > 0 && data != nullptr);
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
  }

  void RequireSaneState()
  {
    // The host's view is normalised and may hide a stored value out of range.
    const IAudioPluginVST* plug = static_cast<const IAudioPluginVST*>(effect->object);
    for (int i = 0; i < effect->numParams; ++i) {
      float value = effect->getParameter(effect, i);
      Require(value >= 0.0f && value <= 1.0f);
      const IParameter* parameter = plug->Parameter(i);
      Require(parameter->Value() >= parameter->Minimum() && parameter->Value() <= parameter->Maximum());
    }
    VstMidiEvent note = {};
    note.type = kVstMidiType;
    note.byteSize = sizeof note;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 36;
    note.midiData[2] = 127;
    VstEvents events = {};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    Dispatch(effProcessEvents, 0, 0, &events);
    float left[kFrames], right[kFrames];
    float* outputs[2] = {left, right};
    effect->processReplacing(effect, nullptr, outputs, kFrames);
    for (int i = 0; i < kFrames; ++i) {
      Require(std::isfinite(left[i]) && std::isfinite(right[i]));
    }
  }

private:
  AEffect* effect;
};

// What one instance saves, a new one restores and saves again unchanged.
void RequireRoundTrip(Instance& source, int32_t kind)
{
  std::string saved = source.Save(kind);
  Instance copy;
  Require(copy.Restore(kind, reinterpret_cast<const uint8_t*>(saved.data()), saved.size()));
  Require(copy.Save(kind) == saved);
}

void ReadEverywhere(const uint8_t* data, size_t size)
{
  IStateChunk chunk;
  Require(chunk.GrowZeroed(static_cast<int>(size)) == 0);
  if (size > 0) {
    memcpy(chunk.Data(), data, size);
  }
  int limit = chunk.Size() + 2;
  for (int position = -2; position < limit; ++position) {
    int32_t i = 0;
    double d = 0;
    bool b = false;
    std::string s;
    char field[16];
    int answers[] = {chunk.GetInt32(&i, position), chunk.GetDouble(&d, position), chunk.GetBoolean(&b, position),
                     chunk.GetString(&s, position), chunk.GetString(field, sizeof field, position)};
    for (int next : answers) {
      Require(next == -1 || (next > position && next <= chunk.Size()));
    }
    Require(s.size() <= static_cast<size_t>(chunk.Size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 20)) {
    return 0;
  }
  ReadEverywhere(data, size);
  for (int32_t kind : {kProgram, kBank}) {
    Instance plugin;
    plugin.Restore(kind, data, size);  // refusing is fine; breaking is not
    plugin.RequireSaneState();
    RequireRoundTrip(plugin, kind);
  }
  return 0;
}
