// A minimal instrument that reports what its host does: every note-on writes
// velocity/127 into output 0 at its deltaFrames, output 1 carries parameter 0.
#include <cstdlib>
#include <cstring>
#include <new>

#include "tests/host_plugin_driving/ProbePlugin.h"
#include "vst/VstAbi.h"

#ifdef _WIN32
// C linkage keeps the exported name undecorated, so a host can look it up by its plain text.
#define PROBE_EXPORT extern "C" __declspec(dllexport)
#else
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Note-ons beyond this number between two process calls are dropped.
constexpr int kMaxPending = 4096;

// One allocation holds both the AEffect the host sees and the probe's own state. The effect's
// object field points back to the whole, which is how the callbacks find it.
struct Probe
{
  AEffect effect;
  audioMasterCallback host;
  float parameters[kProbeParameters] = {0.5f, 0.0f, 0.0f};
  // Frames and values run in parallel: entry i of both describes one note-on, valid for i below
  // pendingCount.
  int pendingFrames[kMaxPending];
  float pendingValues[kMaxPending];
  int pendingCount = 0;
  // A double, so that it compares directly with the samplePos of VstTimeInfo.
  double framesDone = 0;
  // Indexed by ProbeQuery, whose highest value is 8.
  intptr_t counters[16] = {};
  // The 4-byte tag and three 4-byte floats fill it exactly. The host receives a pointer to it, so
  // it lives as long as the instance.
  char chunk[16];
};

Probe* Self(AEffect* effect)
{
  return static_cast<Probe*>(effect->object);
}

void CopyText(void* ptr, const char* text)
{
  std::strcpy(static_cast<char*>(ptr), text);
}

intptr_t VST_CALLCONV Dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float)
{
  Probe* probe = Self(effect);
  static const char* const kNames[kProbeParameters] = {"Gain", "Skip Writing", nullptr};
  switch (opcode) {
    case effClose:
      // This frees the AEffect as well, since it is a member of Probe. The host must not touch the
      // effect after effClose.
      delete probe;
      return 0;
    case effMainsChanged:
      // Switching on restarts the count, so the host's sample position must start again from 0
      // too.
      if (value)
        probe->framesDone = 0;
      return 0;
    case effGetParamName:
      if (index == 2) {
        // Far past every nominal width: the host must keep what it reads bounded.
        std::memset(ptr, 'x', 300);
        static_cast<char*>(ptr)[300] = 0;
      } else if (index >= 0 && index < 2)
        CopyText(ptr, kNames[index]);
      return 0;
    case effGetParamDisplay:
      if (index >= 0 && index < kProbeParameters)
        CopyText(ptr, probe->parameters[index] >= 0.5f ? "high" : "low");
      return 0;
    case effGetProgramName:
      CopyText(ptr, "Probe Program");
      return 0;
    case effGetEffectName:
      CopyText(ptr, "Probe");
      return 1;
    case effProcessEvents: {
      const VstEvents* events = static_cast<const VstEvents*>(ptr);
      for (int32_t i = 0; i < events->numEvents && probe->pendingCount < kMaxPending; ++i) {
        const VstEvent* event = events->events[i];
        if (event->type != kVstMidiType)
          continue;
        const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
        // The mask drops the channel. A note-on with velocity 0 is a note-off in MIDI and is
        // passed over.
        if ((midi->midiData[0] & 0xF0) == 0x90 && midi->midiData[2] > 0) {
          // Stored unchecked, because the length of the block it belongs to is known only when
          // Render runs.
          probe->pendingFrames[probe->pendingCount] = midi->deltaFrames;
          probe->pendingValues[probe->pendingCount] = float(midi->midiData[2]) / 127.0f;
          ++probe->pendingCount;
        }
      }
      return 1;
    }
    case effGetChunk:
      std::memcpy(probe->chunk, "PROB", 4);
      std::memcpy(probe->chunk + 4, probe->parameters, sizeof probe->parameters);
      *static_cast<void**>(ptr) = probe->chunk;
      // The size in bytes: 4 for the tag and 3 x 4 for the parameters.
      return 16;
    case effSetChunk:
      // The size is tested first, so the comparison and the copy never read past a shorter chunk.
      if (value != 16 || std::memcmp(ptr, "PROB", 4) != 0)
        return 0;
      std::memcpy(probe->parameters, static_cast<const char*>(ptr) + 4, sizeof probe->parameters);
      return 1;
    case effVendorSpecific:
      if (index == kProbeVendorIndex && value >= 0 && value < 16)
        return probe->counters[value];
      return 0;
    default:
      return 0;
  }
}

// Shared by both precisions. It first records what the host reports, then writes the block, then
// drops the events and advances the clock, so the time check compares against the frames done
// before this block.
template <typename Sample>
void Render(AEffect* effect, Sample** outputs, int32_t frames)
{
  Probe* probe = Self(effect);
  probe->counters[ProbeProcessCalls]++;
  if (frames == 0)
    probe->counters[ProbeEmptyProcessCalls]++;
  const VstTimeInfo* time =
      reinterpret_cast<const VstTimeInfo*>(probe->host(effect, audioMasterGetTime, 0, kVstTempoValid, nullptr, 0));
  // A host that gives no time at all counts as a mismatch.
  if (!time || time->samplePos != probe->framesDone)
    probe->counters[ProbeTimeMismatches]++;
  // Adding 0.5 rounds to nearest: a tempo of 120.0 gives 12000.5, stored as 12000.
  if (time && (time->flags & kVstTempoValid))
    probe->counters[ProbeTempoTimes100] = intptr_t(time->tempo * 100.0 + 0.5);
  probe->counters[ProbeProcessLevel] = probe->host(effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr, 0);
  // With Skip Writing on the buffers stay as the host handed them over, and the pending notes are
  // neither played nor counted as late.
  if (probe->parameters[1] < 0.5f) {
    for (int32_t i = 0; i < frames; ++i) {
      outputs[0][i] = 0;
      outputs[1][i] = Sample(probe->parameters[0]);
    }
    // Notes are added after the clearing loop, so two on the same frame sum. One outside the block
    // is counted as late and not carried over.
    for (int i = 0; i < probe->pendingCount; ++i) {
      if (probe->pendingFrames[i] >= 0 && probe->pendingFrames[i] < frames)
        outputs[0][probe->pendingFrames[i]] += Sample(probe->pendingValues[i]);
      else
        probe->counters[ProbeLateEvents]++;
    }
  }
  probe->pendingCount = 0;
  probe->framesDone += frames;
}

void VST_CALLCONV ProcessReplacing(AEffect* effect, float**, float** outputs, int32_t frames)
{
  Render(effect, outputs, frames);
}

void VST_CALLCONV ProcessDouble(AEffect* effect, double**, double** outputs, int32_t frames)
{
  Render(effect, outputs, frames);
}

void VST_CALLCONV SetParameter(AEffect* effect, int32_t index, float value)
{
  if (index >= 0 && index < kProbeParameters)
    Self(effect)->parameters[index] = value;
}

float VST_CALLCONV GetParameter(AEffect* effect, int32_t index)
{
  return index >= 0 && index < kProbeParameters ? Self(effect)->parameters[index] : 0.0f;
}

AEffect* CreateProbe(audioMasterCallback host)
{
  // The nothrow form turns a failed allocation into a null effect, so no exception crosses the C
  // interface.
  Probe* probe = new (std::nothrow) Probe();
  if (!probe)
    return nullptr;
  probe->host = host;
  AEffect& e = probe->effect;
  // Fields not set below stay zero, numInputs among them.
  std::memset(&e, 0, sizeof e);
  e.magic = kEffectMagic;
  e.dispatcher = Dispatcher;
  e.setParameter = SetParameter;
  e.getParameter = GetParameter;
  e.processReplacing = ProcessReplacing;
  e.processDoubleReplacing = ProcessDouble;
  // Two programs are announced, but there is one set of parameters and no handling of a program
  // change, so both hold the same values.
  e.numPrograms = 2;
  e.numParams = kProbeParameters;
  e.numOutputs = 2;
  e.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsIsSynth | effFlagsProgramChunks;
  e.ioRatio = 1.0f;
  e.object = probe;
  e.uniqueID = VstFourCC('P', 'r', 'b', '1');
  e.version = 7;
  // The effect argument is null because the host has not yet received the record. These two calls
  // test that it can answer this early.
  probe->counters[ProbeHostVersion] = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0);
  char product[256] = {};
  host(nullptr, audioMasterGetProductString, 0, 0, product, 0);
  probe->counters[ProbeProductMatches] = std::strcmp(product, "Tamblor Host") == 0;
  // The address lies inside the Probe, which the host now holds until it sends effClose.
  return &e;
}

}  // namespace

#ifndef PROBE_MAIN_ONLY
PROBE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
  return CreateProbe(host);
}
#endif

// Exported as "main" without being a program's entry: renamed by the module
// definition on Windows, by an assembler name elsewhere.
#ifdef _WIN32
extern "C" AEffect* ProbeMain(audioMasterCallback host)
#else
PROBE_EXPORT AEffect* ProbeMain(audioMasterCallback host) __asm__("main");
// The assembler name has to be given on a declaration. This definition takes it over, along with
// the linkage and visibility.
AEffect* ProbeMain(audioMasterCallback host)
#endif
{
  return CreateProbe(host);
}
