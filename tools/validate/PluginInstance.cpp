/*
 * Wraps one plugin's effect record so that the tests can open, configure, play and query it
 * through plain methods. Create calls the entry point, checks the record and opens the plugin;
 * Configure must follow before audio, since it sets rate and block size and switches processing
 * on. After that, SendMidi goes before the process call whose block the events belong to. The host
 * object is kept in step with the instance, so the plugin's questions about rate, block size and
 * position get matching answers. The destructor suspends and closes the plugin if it was opened.
 */
#include "tools/validate/PluginInstance.h"

#include <cstring>

#include "tools/validate/AllocationCounter.h"

namespace validate {
namespace {

// The plugin's requests to the host: hostkit answers them; its bookkeeping
// may allocate, which is the host's business, not the plugin's, so counting
// pauses inside.
intptr_t VST_CALLCONV ValidatorHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                            float opt)
{
  PauseCounting pause;
  return hostkit::HostCallback::Dispatch(effect, opcode, index, value, ptr, opt);
}

}  // namespace

std::unique_ptr<PluginInstance> PluginInstance::Create(VstPluginEntryProc entry, std::string* error)
{
  std::unique_ptr<PluginInstance> instance(new PluginInstance());
  instance->host.reset(new hostkit::HostCallback());
  // The plugin may call the host from inside its entry point, before any effect record exists to
  // identify it, so the call is bracketed by these two steps.
  instance->host->BeginCreation();
  AEffect* effect = entry(ValidatorHostCallback);
  instance->host->EndCreation(effect);
  if (!effect) {
    *error = "the entry point answered no effect record";
    return nullptr;
  }
  if (effect->magic != kEffectMagic) {
    *error = "the effect record's magic is wrong";
    return nullptr;  // not ours to close: the record cannot be trusted
  }
  if (!effect->dispatcher || !effect->setParameter || !effect->getParameter) {
    *error = "the effect record lacks a dispatcher or parameter callback";
    return nullptr;
  }
  // Set only after all checks pass. On the earlier returns the destructor finds a null `effect`
  // and sends nothing to a record that was refused.
  instance->effect = effect;
  instance->Dispatch(effOpen);
  return instance;
}

// The order matters: processing stops before effClose, and the host is detached only afterwards
// because the plugin may still call it while closing.
PluginInstance::~PluginInstance()
{
  if (!effect)
    return;
  if (active)
    Suspend();
  Dispatch(effClose);
  host->Detach();
}

intptr_t PluginInstance::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// Mirror image of Resume: processing is stopped before the plugin is switched off, just as it is
// switched on before processing starts.
void PluginInstance::Suspend()
{
  Dispatch(effStopProcess);
  Dispatch(effMainsChanged, 0, 0);
  active = false;
}

void PluginInstance::Resume()
{
  Dispatch(effMainsChanged, 0, 1);
  Dispatch(effStartProcess);
  active = true;
}

// Rate and block size change only while the plugin is suspended. The host gets them first, so a
// plugin that asks during either dispatch already sees the new values. The instance is active on
// return, whatever its state before.
void PluginInstance::Configure(double rate, int frames)
{
  if (active)
    Suspend();
  sampleRate = rate;
  blockSize = frames;
  host->SetSampleRate(rate);
  host->SetBlockSize(frames);
  Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
  Dispatch(effSetBlockSize, 0, frames);
  Resume();
}

// Fills the buffer with a marker byte first, so that what the plugin wrote can be told from what
// it left alone. Writing "50" and a zero gives length 2; text without any zero gives length 512
// and `terminated` false.
PluginText PluginInstance::QueryText(int32_t opcode, int32_t index)
{
  const char kUntouched = 0x7F;
  char buffer[kTextBufferSize];
  std::memset(buffer, kUntouched, sizeof buffer);
  Dispatch(opcode, index, 0, buffer);
  PluginText result;
  // Both conditions are needed: a text may itself begin with the marker byte, but then a zero
  // normally follows it. A lone zero in the first byte is a written, empty text.
  if (buffer[0] == kUntouched && std::memchr(buffer, 0, sizeof buffer) == nullptr) {
    result.written = false;
    return result;
  }
  const void* zero = std::memchr(buffer, 0, sizeof buffer);
  result.terminated = zero != nullptr;
  result.length = zero ? static_cast<int>(static_cast<const char*>(zero) - buffer) : kTextBufferSize;
  result.text.assign(buffer, static_cast<size_t>(result.length));
  return result;
}

intptr_t PluginInstance::SetParameterText(int index, const char* text)
{
  // The plugin gets its own copy: a careless one might write into it.
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  return Dispatch(effString2Parameter, index, 0, copy.data());
}

// The list and its events are members because the plugin may keep the pointers until the next
// process call. Each call reuses them, so send a block's messages together; beyond 64 the rest are
// dropped.
void PluginInstance::SendMidi(const MidiMessage* messages, int count)
{
  if (count > kMaxEvents)
    count = kMaxEvents;
  for (int i = 0; i < count; ++i) {
    VstMidiEvent& event = midiEvents[i];
    std::memset(&event, 0, sizeof event);
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = messages[i].frame;
    event.midiData[0] = static_cast<char>(messages[i].status);
    event.midiData[1] = static_cast<char>(messages[i].data1);
    event.midiData[2] = static_cast<char>(messages[i].data2);
    eventList.events[i] = reinterpret_cast<VstEvent*>(&event);
  }
  eventList.numEvents = count;
  eventList.reserved = 0;
  Dispatch(effProcessEvents, 0, 0, &eventList);
}

// The host is given the position of the block's first frame before the plugin runs, and the count
// moves on afterwards: blocks of 256 start at 0, 256, 512.
void PluginInstance::ProcessReplacing(float** inputs, float** outputs, int frames)
{
  host->SetSamplePosition(samplePosition);
  effect->processReplacing(effect, inputs, outputs, frames);
  samplePosition += frames;
}

void PluginInstance::ProcessDouble(double** inputs, double** outputs, int frames)
{
  host->SetSamplePosition(samplePosition);
  effect->processDoubleReplacing(effect, inputs, outputs, frames);
  samplePosition += frames;
}

// Index 0 asks for the whole bank and 1 for the current program. The memory belongs to the plugin,
// so the bytes are copied out before any further call can change them.
std::vector<uint8_t> PluginInstance::SaveChunk(bool wholeBank)
{
  void* data = nullptr;
  intptr_t size = Dispatch(effGetChunk, wholeBank ? 0 : 1, 0, &data);
  if (size <= 0 || !data)
    return {};
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(bytes, bytes + size);
}

bool PluginInstance::LoadChunk(bool wholeBank, const std::vector<uint8_t>& bytes)
{
  // A private copy: the plugin may keep reading it only during the call.
  std::vector<uint8_t> copy(bytes);
  return Dispatch(effSetChunk, wholeBank ? 0 : 1, static_cast<intptr_t>(copy.size()), copy.data()) != 0;
}

}  // namespace validate
