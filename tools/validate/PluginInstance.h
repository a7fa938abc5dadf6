#pragma once
// One plugin instance driven purely through the VST 2.4 effect record, with
// the validator's host callback. Construction, configuration and text queries
// belong to the control thread; Process*, SendMidi and the parameter
// callbacks may be called from any one thread at a time per the test's design.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/hostkit/HostCallback.h"
#include "vst/VstAbi.h"

namespace validate {

// One short MIDI message at a frame of the next block.
struct MidiMessage
{
  int frame = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// Room for the texts a plugin writes, with a tail that shows overlong writes.
constexpr int kTextBufferSize = 512;

// A text the plugin wrote: `terminated` is false when no zero byte came
// within the buffer; `length` counts the bytes before the zero. A buffer the
// plugin left untouched reads as an empty text with `written` false.
struct PluginText
{
  std::string text;
  int length = 0;
  bool terminated = true;
  bool written = true;
};

class PluginInstance
{
public:
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  // Calls the entry point and checks the record; sends effOpen. Null with a reason on failure.
  static std::unique_ptr<PluginInstance> Create(VstPluginEntryProc entry, std::string* error);

  AEffect* Effect() const { return effect; }
  hostkit::HostCallback& Host() { return *host; }
  bool IsSynth() const { return (effect->flags & effFlagsIsSynth) != 0; }
  bool HasEditor() const { return (effect->flags & effFlagsHasEditor) != 0; }
  bool CanDouble() const { return (effect->flags & effFlagsCanDoubleReplacing) != 0 && effect->processDoubleReplacing; }
  bool UsesChunks() const { return (effect->flags & effFlagsProgramChunks) != 0; }
  int Inputs() const { return effect->numInputs; }
  int Outputs() const { return effect->numOutputs; }
  int ParameterCount() const { return effect->numParams; }
  int ProgramCount() const { return effect->numPrograms; }

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

  // Suspend, set rate and block size, resume: what a host does before playing.
  void Configure(double sampleRate, int blockSize);
  void Suspend();
  void Resume();
  bool Active() const { return active; }
  double SampleRate() const { return sampleRate; }
  int BlockSize() const { return blockSize; }

  float GetParameter(int index) { return effect->getParameter(effect, index); }
  void SetParameter(int index, float value) { effect->setParameter(effect, index, value); }
  PluginText QueryText(int32_t opcode, int32_t index = 0);  // names, labels, displays
  // effString2Parameter; answers the plugin's reply.
  intptr_t SetParameterText(int index, const char* text);

  // Queues MIDI for the next process call (no allocation once warmed up).
  void SendMidi(const MidiMessage* messages, int count);
  void ProcessReplacing(float** inputs, float** outputs, int frames);
  void ProcessDouble(double** inputs, double** outputs, int frames);

  // effGetChunk copied out; empty when the plugin answered 0.
  std::vector<uint8_t> SaveChunk(bool wholeBank);
  bool LoadChunk(bool wholeBank, const std::vector<uint8_t>& bytes);

private:
  PluginInstance() = default;

  AEffect* effect = nullptr;
  std::unique_ptr<hostkit::HostCallback> host;
  bool active = false;
  double sampleRate = 44100.0;
  int blockSize = 512;
  double samplePosition = 0.0;
  // VstEvents with room for the messages of one block.
  static constexpr int kMaxEvents = 64;
  struct EventList
  {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[kMaxEvents];
  };
  EventList eventList{};
  VstMidiEvent midiEvents[kMaxEvents]{};
};

}  // namespace validate
