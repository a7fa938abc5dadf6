// fuzz-deps: tamblor_instrument
// Feeds a real instrument event lists built from arbitrary bytes (huge and
// negative deltaFrames, any status bytes, SysEx records whose sizes lie) and
// renders blocks of arbitrary sizes between the deliveries. The output must
// stay finite and every write stay inside the buffers (the sanitizers watch).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "instrument/Tamblor.h"

namespace {

intptr_t VST_CALLCONV SilentHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
  return opcode == audioMasterVersion ? 2400 : 0;
}

struct Reader
{
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Done() const { return at >= size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Int()
  {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
};

constexpr int kMaxEvents = 64;
constexpr int kMaxBlock = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static Tamblor* plug = nullptr;
  if (!plug) {
    plug = new Tamblor(SilentHost);
    AEffect* e = plug->EffectRecord();
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    e->dispatcher(e, effSetBlockSize, 0, 512, nullptr, 0.0f);
  }
  AEffect* effect = plug->EffectRecord();
  Reader in{data, size};
  static std::vector<double> left(kMaxBlock), right(kMaxBlock);
  static uint8_t sysex[16];

  while (!in.Done()) {
    VstMidiEvent midi[kMaxEvents] = {};
    VstMidiSysexEvent dumps[kMaxEvents] = {};
    std::vector<VstEvent*> pointers;
    const int count = in.Byte() % kMaxEvents;
    for (int i = 0; i < count && !in.Done(); ++i) {
      const uint8_t kind = in.Byte();
      const int32_t delta = in.Int();
      if (kind % 5 == 0) {
        dumps[i].type = kVstSysExType;
        dumps[i].byteSize = sizeof(VstMidiSysexEvent);
        dumps[i].deltaFrames = delta;
        dumps[i].dumpBytes = in.Int();  // may lie about the buffer
        dumps[i].sysexDump = reinterpret_cast<char*>(sysex);
        pointers.push_back(reinterpret_cast<VstEvent*>(&dumps[i]));
      } else if (kind % 5 == 1) {
        pointers.push_back(nullptr);
      } else {
        midi[i].type = kind % 5 == 2 ? 99 : kVstMidiType;  // unknown types are skipped
        midi[i].byteSize = sizeof(VstMidiEvent);
        midi[i].deltaFrames = delta;
        for (int b = 0; b < 3; ++b)
          midi[i].midiData[b] = static_cast<char>(in.Byte());
        pointers.push_back(reinterpret_cast<VstEvent*>(&midi[i]));
      }
    }
    // VstEvents declares two entries; hosts allocate as many as they need.
    std::vector<uint8_t> storage(sizeof(VstEvents) + pointers.size() * sizeof(VstEvent*));
    VstEvents* events = reinterpret_cast<VstEvents*>(storage.data());
    events->numEvents = static_cast<int32_t>(pointers.size());
    if (!pointers.empty())
      std::memcpy(events->events, pointers.data(), pointers.size() * sizeof(VstEvent*));
    effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0.0f);

    const int frames = (in.Byte() << 4 | in.Byte()) % kMaxBlock;
    double* outputs[2] = {left.data(), right.data()};
    effect->processDoubleReplacing(effect, nullptr, outputs, frames);
    for (int f = 0; f < frames; ++f)
      if (!std::isfinite(left[static_cast<size_t>(f)]) || left[static_cast<size_t>(f)] != right[static_cast<size_t>(f)])
        std::abort();
  }
  return 0;
}
