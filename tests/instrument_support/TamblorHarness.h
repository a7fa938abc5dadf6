#pragma once
// Drives a real Tamblor instance through its exported entry and effect
// record, as a host would: open, sample rate, block size, resume, MIDI and
// process calls. The host callback records edit requests into fixed fields
// (it never allocates, so allocation counts see only the plugin).
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "core/IMidiEvent.h"
#include "instrument/Tamblor.h"
#include "vst/VstAbi.h"

struct RecordedHost
{
  int automateCount = 0;
  int beginEditCount = 0;
  int endEditCount = 0;
  int lastAutomateIndex = -1;
  float lastAutomateValue = -1.0f;
  int lastBeginIndex = -1;
  int lastEndIndex = -1;
  int wantMidiCount = 0;
  // Notifications (edits, automation, display updates, wish for MIDI) that
  // reached the host while the calling thread held the plugin's plugLock.
  int noticesUnderLock = 0;
  // Order of edit requests: 'b', 'a', 'e'.
  char sequence[64] = {};
  int sequenceLength = 0;
};

// Called on the thread that sent audioMasterAutomate, after it is recorded,
// so a test can play a host that hands the notification on and waits.
using AutomateHook = void (*)(void* context, int index, float value);

// A delivery of any size for effProcessEvents. Adding and List allocate; the
// list then stays valid and sending it allocates nothing.
class EventDelivery
{
public:
  void Add(int offset, uint8_t status, uint8_t data1, uint8_t data2);
  VstEvents* List();

private:
  std::vector<VstMidiEvent> midi;
  std::vector<intptr_t> storage;  // a VstEvents header with room for every pointer
};

class TamblorHarness
{
public:
  explicit TamblorHarness(double sampleRate = 48000.0, int blockSize = 1024);
  ~TamblorHarness();
  TamblorHarness(const TamblorHarness&) = delete;
  TamblorHarness& operator=(const TamblorHarness&) = delete;

  AEffect* effect = nullptr;
  Tamblor* plug = nullptr;
  // Any thread: a copy of what the host has recorded so far (the recording
  // host is shared by every harness and takes a lock of its own).
  RecordedHost Host();
  // Test thread, while no plugin call is in flight. Null removes it.
  static void SetAutomateHook(AutomateHook hook, void* context);

  intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
  // One effProcessEvents call with one short message.
  void Send(int offset, uint8_t status, uint8_t data1, uint8_t data2);
  // One effProcessEvents call with these messages (at most 16), in this order.
  void SendAll(std::initializer_list<IMidiEvent> messages);
  // One effProcessEvents call with a prepared list.
  void Deliver(VstEvents* list);
  void NoteOn(int offset, int note = 36, int velocity = 127, int channel = 0);
  void Controller(int cc, int value, int channel = 0);
  void SetParameter(int index, float normalized);
  float GetParameter(int index);

  // One process call; both channels out.
  void Process64(int frames, double* left, double* right);
  void Process32(int frames, float* left, float* right, bool accumulate = false);
  // Consecutive process calls, 64-bit, left channel.
  std::vector<double> Render64(int frames, int block);
};
