/*
 * Plays the host's part in the VST 2 interface: the constructor obtains an effect from the
 * plugin's entry point and brings it to the running state, and the other methods turn plain
 * arguments into dispatcher, parameter and process calls on it. What the plugin asks in return
 * arrives at HostCallback, which notes it in one process-wide record and then runs the test's
 * hook. Constructing a harness clears that record, so results of an earlier one must be read
 * before.
 */
#include "tests/instrument_support/TamblorHarness.h"

#include <algorithm>
#include <cstring>

#include "core/ModuleHandle.h"
#if defined(_WIN32)
#include <windows.h>
#endif

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace {
RecordedHost recorded;
// The host's threads (audio, GUI, automation) record at the same time.
std::mutex recordLock;
AutomateHook automateHook = nullptr;
void* automateContext = nullptr;

// The caller holds recordLock. Letters stop at 63, which keeps the final byte zero and the
// sequence a terminated string; the counters go on.
void Record(char what)
{
  if (recorded.sequenceLength < static_cast<int>(sizeof recorded.sequence) - 1)
    recorded.sequence[recorded.sequenceLength++] = what;
}

bool IsNotification(int32_t opcode)
{
  return opcode == audioMasterAutomate || opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit ||
         opcode == audioMasterUpdateDisplay || opcode == audioMasterWantMidi;
}

// The effect's object pointer must be cast back to IAudioPluginVST first, since a void pointer
// carries no base offset. A null effect counts as not locked.
bool PlugLockHeld(AEffect* effect)
{
  IAudioPluginVST* plug = effect ? static_cast<IAudioPluginVST*>(effect->object) : nullptr;
  return plug && plug->plugLock.HeldByThisThread();
}

void RecordCall(AEffect* effect, int32_t opcode, int32_t index, float opt)
{
  std::lock_guard<std::mutex> hold(recordLock);
  if (IsNotification(opcode) && PlugLockHeld(effect))
    ++recorded.noticesUnderLock;
  switch (opcode) {
    case audioMasterAutomate:
      ++recorded.automateCount;
      recorded.lastAutomateIndex = index;
      recorded.lastAutomateValue = opt;
      Record('a');
      break;
    case audioMasterBeginEdit:
      ++recorded.beginEditCount;
      recorded.lastBeginIndex = index;
      Record('b');
      break;
    case audioMasterEndEdit:
      ++recorded.endEditCount;
      recorded.lastEndIndex = index;
      Record('e');
      break;
    case audioMasterWantMidi:
      ++recorded.wantMidiCount;
      break;
    default:
      break;
  }
}

intptr_t VST_CALLCONV HostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
  // Answered before any lock is taken or anything recorded; 2400 stands for VST 2.4.
  if (opcode == audioMasterVersion)
    return 2400;
  RecordCall(effect, opcode, index, opt);
  // RecordCall has released recordLock by now, so a hook may call Host() or wait for another
  // thread that notifies the host without deadlock.
  if (opcode == audioMasterAutomate && automateHook)
    automateHook(automateContext, index, opt);
  return 0;
}
}  // namespace

TamblorHarness::TamblorHarness(double sampleRate, int blockSize)
{
  {
    // Cleared before the entry point runs, so requests made while the plugin is created and opened
    // stay in the record.
    std::lock_guard<std::mutex> hold(recordLock);
    recorded = RecordedHost();
  }
#if defined(_WIN32)
  // The test program carries the image resources itself.
  StorePluginModuleHandle(GetModuleHandle(nullptr));
#endif
  effect = VSTPluginMain(HostCallback);
  plug = static_cast<Tamblor*>(static_cast<IAudioPluginVST*>(effect->object));
  Dispatch(effOpen);
  Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
  Dispatch(effSetBlockSize, 0, blockSize);
  Dispatch(effMainsChanged, 0, 1);
}

TamblorHarness::~TamblorHarness()
{
  // The effect and plug pointers are dead after this call. The plugin is closed while still
  // resumed.
  if (effect)
    Dispatch(effClose);
}

RecordedHost TamblorHarness::Host()
{
  std::lock_guard<std::mutex> hold(recordLock);
  return recorded;
}

void TamblorHarness::SetAutomateHook(AutomateHook hook, void* context)
{
  // The hook outlives the harness, as no constructor or destructor resets it; remove it before its
  // context goes away.
  automateHook = hook;
  automateContext = context;
}

intptr_t TamblorHarness::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

void TamblorHarness::Send(int offset, uint8_t status, uint8_t data1, uint8_t data2)
{
  IMidiEvent message;
  message.sampleOffset = offset;
  message.statusByte = status;
  message.dataByte1 = data1;
  message.dataByte2 = data2;
  SendAll({message});
}

void TamblorHarness::SendAll(std::initializer_list<IMidiEvent> messages)
{
  // On the stack: the tests count the plugin's allocations around deliveries.
  constexpr size_t kMost = 16;
  // The list points into this array, so both must live until the dispatch returns.
  VstMidiEvent midi[kMost] = {};
  // The record declares two entries; a host allocates as many as it sends.
  alignas(VstEvents) unsigned char storage[sizeof(VstEvents) + kMost * sizeof(VstEvent*)] = {};
  VstEvents* list = reinterpret_cast<VstEvents*>(storage);
  size_t n = 0;
  for (const IMidiEvent& message : messages) {
    // Messages past the sixteenth are dropped silently: of 20, the first 16 are sent.
    if (n == kMost)
      break;
    midi[n].type = kVstMidiType;
    midi[n].byteSize = sizeof(VstMidiEvent);
    midi[n].deltaFrames = message.sampleOffset;
    midi[n].midiData[0] = static_cast<char>(message.statusByte);
    midi[n].midiData[1] = static_cast<char>(message.dataByte1);
    midi[n].midiData[2] = static_cast<char>(message.dataByte2);
    list->events[n] = reinterpret_cast<VstEvent*>(&midi[n]);
    ++n;
  }
  list->numEvents = static_cast<int32_t>(n);
  Dispatch(effProcessEvents, 0, 0, list);
}

void EventDelivery::Add(int offset, uint8_t status, uint8_t data1, uint8_t data2)
{
  VstMidiEvent event = {};
  event.type = kVstMidiType;
  event.byteSize = sizeof(VstMidiEvent);
  event.deltaFrames = offset;
  event.midiData[0] = static_cast<char>(status);
  event.midiData[1] = static_cast<char>(data1);
  event.midiData[2] = static_cast<char>(data2);
  midi.push_back(event);
}

// Pointers are taken only here because Add may move the events as the vector grows. After another
// Add, call List again.
VstEvents* EventDelivery::List()
{
  const size_t bytes = sizeof(VstEvents) + midi.size() * sizeof(VstEvent*);
  // Rounds up to whole words, which also align the header: with 8-byte words, 44 bytes take (44 +
  // 7) / 8 = 6.
  storage.assign((bytes + sizeof(intptr_t) - 1) / sizeof(intptr_t), 0);
  VstEvents* list = reinterpret_cast<VstEvents*>(storage.data());
  list->numEvents = static_cast<int32_t>(midi.size());
  for (size_t i = 0; i < midi.size(); ++i)
    list->events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
  return list;
}

void TamblorHarness::Deliver(VstEvents* list)
{
  Dispatch(effProcessEvents, 0, 0, list);
}

void TamblorHarness::NoteOn(int offset, int note, int velocity, int channel)
{
  // The channel fills the low four bits and must be 0 to 15: channel 9 gives 0x99. Velocity 0
  // means note-off in MIDI.
  Send(offset, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
}

void TamblorHarness::Controller(int cc, int value, int channel)
{
  Send(0, static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(cc), static_cast<uint8_t>(value));
}

void TamblorHarness::SetParameter(int index, float normalized)
{
  effect->setParameter(effect, index, normalized);
}

float TamblorHarness::GetParameter(int index)
{
  return effect->getParameter(effect, index);
}

void TamblorHarness::Process64(int frames, double* left, double* right)
{
  double* outputs[2] = {left, right};
  effect->processDoubleReplacing(effect, nullptr, outputs, frames);
}

void TamblorHarness::Process32(int frames, float* left, float* right, bool accumulate)
{
  float* outputs[2] = {left, right};
  // The accumulating call adds to what the buffers hold, so the caller must initialise them.
  if (accumulate)
    effect->process(effect, nullptr, outputs, frames);
  else
    effect->processReplacing(effect, nullptr, outputs, frames);
}

std::vector<double> TamblorHarness::Render64(int frames, int block)
{
  std::vector<double> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  for (int done = 0; done < frames;) {
    // The last block may be shorter: 1000 frames in blocks of 300 run as 300, 300, 300, 100. The
    // block must be positive, or the loop never advances.
    const int n = std::min(block, frames - done);
    Process64(n, left.data() + done, right.data() + done);
    done += n;
  }
  return left;
}
