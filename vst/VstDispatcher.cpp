// The host's control entry: one small handler per opcode, found through a
// table indexed by the opcode. Every handler runs under plugLock (taken by
// VSTDispatcher) except the editor's window calls, which take the editor's own
// lock and plugLock only for the moments they read or move values, so the
// audio thread plays on while a window is opened, idled or closed. Unknown
// opcodes, null buffers and indexes out of range answer 0 without touching
// anything.

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/DecimalText.h"
#include "core/IParameter.h"
#include "core/BoundedText.h"
#include "vst/IAudioPluginVST.h"

namespace {
// Identify returns this for effIdentify whatever the other arguments are.
constexpr intptr_t kIdentifyAnswer = VstFourCC('N', 'v', 'E', 'f');
constexpr intptr_t kVendorSpecificAnswer = 0xBEEF;
// Both query numbers arrive in `index` of an effVendorSpecific call, with the parameter's index in
// `value`.
constexpr int kVendorFormatValue = 7;
constexpr int kVendorIsStepped = 8;
// Texts hosts send (program names, typed values) are read up to this many bytes.
constexpr size_t kHostTextSize = 256;

// The host's arguments for one call, bundled so that handlers can share one signature. What index,
// value, ptr and opt mean depends on the opcode. `plug` is a reference because VSTDispatcher has
// already turned away a null instance.
struct DispatchCall
{
  IAudioPluginVST& plug;
  int32_t index;
  intptr_t value;
  void* ptr;
  float opt;
};

typedef intptr_t (*DispatchHandler)(DispatchCall& call);

// Narrows a pointer-sized host value without wrapping. On a 64-bit build a plain cast would turn
// 4294967296 into 0, which would pass for preset 0; here the answer is false and *out keeps the
// caller's initial value.
bool ToInt(intptr_t value, int* out)
{
  if (value < INT_MIN || value > INT_MAX)
    return false;
  *out = static_cast<int>(value);
  return true;
}

// Copies a host text into a local field, reading at most the field's size.
void ReadHostText(const void* ptr, char (&out)[kHostTextSize])
{
  CopyBounded(out, sizeof(out), static_cast<const char*>(ptr));
}
}  // namespace

struct VstDispatch
{
  // Turns the host's index into a parameter, or null when it is negative or past the end, so
  // callers must test the result before using it.
  static IParameter* ParameterAt(DispatchCall& call)
  {
    if (call.index < 0 || call.index >= call.plug.ParameterCount())
      return nullptr;
    return call.plug.Parameter(call.index);
  }

  static intptr_t Nothing(DispatchCall&) { return 0; }

  static intptr_t Open(DispatchCall& call)
  {
    call.plug.PrepareForHost();
    call.plug.NotifyAllParameters();
    return 0;
  }

  // Programs ------------------------------------------------------------

  static intptr_t SetProgram(DispatchCall& call)
  {
    IAudioPluginVST& plug = call.plug;
    // Runs before the recall, while the current preset is still the one being left. The null name
    // distinguishes this call from SetProgramName, which passes the host's text.
    if (!plug.stateChunks)
      plug.ModifyCurrentPreset(nullptr);
    int preset = -1;
    // ToInt checks that the number fits an int, not that such a preset exists; a negative number
    // still reaches RecallPreset.
    if (ToInt(call.value, &preset))
      plug.RecallPreset(preset);
    return 0;
  }

  static intptr_t GetProgram(DispatchCall& call) { return call.plug.currentPreset; }

  static intptr_t SetProgramName(DispatchCall& call)
  {
    if (!call.ptr)
      return 0;
    char name[kHostTextSize];
    // The copy is cut to the local buffer, so a long host name cannot overrun it.
    ReadHostText(call.ptr, name);
    call.plug.ModifyCurrentPreset(name);
    call.plug.PresetChanged();
    return 0;
  }

  static intptr_t GetProgramName(DispatchCall& call)
  {
    if (!call.ptr)
      return 0;
    CopyBounded(static_cast<char*>(call.ptr), kVstMaxProgNameLen, call.plug.PresetName(call.plug.currentPreset));
    return 0;
  }

  static intptr_t GetProgramNameIndexed(DispatchCall& call)
  {
    if (!call.ptr)
      return 0;
    const size_t copied =
        CopyBounded(static_cast<char*>(call.ptr), kVstMaxProgNameLen, call.plug.PresetName(call.index));
    // The answer follows from what was copied, so the host gets 1 when CopyBounded reports text
    // and 0 when it reports none.
    return copied > 0 ? 1 : 0;
  }

  // Parameter texts -------------------------------------------------------

  static intptr_t GetParamLabel(DispatchCall& call)
  {
    IParameter* parameter = ParameterAt(call);
    if (parameter && call.ptr)
      CopyBounded(static_cast<char*>(call.ptr), kParameterTextSize, parameter->HostLabel());
    return 0;
  }

  static intptr_t GetParamDisplay(DispatchCall& call)
  {
    IParameter* parameter = ParameterAt(call);
    if (parameter && call.ptr) {
      // The text is formatted into a zeroed local buffer first, and the host's buffer then gets a
      // bounded copy of it.
      char text[kParameterTextSize] = {};
      parameter->FormatCurrentDisplay(text);
      CopyBounded(static_cast<char*>(call.ptr), kParameterTextSize, text);
    }
    return 0;
  }

  static intptr_t GetParamName(DispatchCall& call)
  {
    IParameter* parameter = ParameterAt(call);
    if (parameter && call.ptr)
      CopyBounded(static_cast<char*>(call.ptr), kParameterTextSize, parameter->Name());
    return 0;
  }

  // Any valid index counts as automatable; no property of the parameter itself is consulted.
  static intptr_t CanBeAutomated(DispatchCall& call) { return ParameterAt(call) ? 1 : 0; }

  // Typed text to value: display texts when the parameter has them, else a
  // decimal number (anything else counts as 0.0).
  static intptr_t String2Parameter(DispatchCall& call)
  {
    IParameter* parameter = ParameterAt(call);
    if (!parameter)
      return 0;
    // A null text asks whether the parameter accepts typed text at all. The answer is yes, and
    // nothing is moved.
    if (!call.ptr)
      return 1;
    char text[kHostTextSize];
    ReadHostText(call.ptr, text);
    double value = 0.0;
    if (!parameter->PlainFromText(text, &value))
      return 0;
    // The value is in the parameter's own units, hence the false third argument;
    // VstAudio::ParamAssign passes true there with the host's normalized position.
    call.plug.MoveParameter(call.index, value, false, false);
    return 1;
  }

  // Engine settings -------------------------------------------------------

  static intptr_t SetSampleRate(DispatchCall& call)
  {
    // The rate arrives in the float argument and is stored before the reset, so that ResetDsp
    // works with the new rate.
    call.plug.sampleRate = static_cast<double>(call.opt);
    call.plug.ResetDsp();
    return 0;
  }

  static intptr_t SetBlockSize(DispatchCall& call)
  {
    // A negative size cannot size a buffer; it is ignored, the reset still runs.
    int frames = 0;
    // -1 fits an int but fails the second test, while 0 is accepted. The size is set before
    // ResetDsp so that the reset sees it.
    if (ToInt(call.value, &frames) && frames >= 0)
      call.plug.SetMaxBlockFrames(frames);
    call.plug.ResetDsp();
    return 0;
  }

  static intptr_t MainsChanged(DispatchCall& call)
  {
    // Zero means switched off. The reset belongs to that branch and follows the notification;
    // switching on notifies without resetting.
    if (call.value == 0) {
      call.plug.ActiveChanged(false);
      call.plug.ResetDsp();
    } else {
      call.plug.ActiveChanged(true);
    }
    return 0;
  }

  // Editor ----------------------------------------------------------------

  static intptr_t EditGetRect(DispatchCall& call)
  {
    // Hands out the address of a rectangle inside the instance, so the host's pointer is good for
    // as long as the instance lives. Unlike opening, idling and closing, this call runs under
    // plugLock.
    if (!call.plug.Editor() || !call.ptr)
      return 0;
    *static_cast<ERect**>(call.ptr) = &call.plug.editorRect;
    return 1;
  }

  static intptr_t EditOpen(DispatchCall& call)
  {
    // Runs without plugLock. ptr is the host's parent window, and EditorOpened is called after the
    // window has really opened, so a failed opening leaves no editor marked as open.
    IEditor* editor = call.plug.Editor();
    if (!editor || !editor->OpenEditorWindow(call.ptr))
      return 0;
    call.plug.EditorOpened();
    return 1;
  }

  // Windows editors repaint from their own timer and ignore this; the X11
  // editor handles its events and repaints here.
  static intptr_t EditIdle(DispatchCall& call)
  {
    if (IEditor* editor = call.plug.Editor())
      editor->HostIdle();
    return 0;
  }

  static intptr_t EditClose(DispatchCall& call)
  {
    IEditor* editor = call.plug.Editor();
    if (!editor)
      return 0;
    // The plug is told before the window goes, the reverse of the order in EditOpen.
    call.plug.EditorClosing();
    editor->CloseEditorWindow();
    return 1;
  }

  // State chunks ------------------------------------------------------------

  static IStateChunk& ChunkFor(DispatchCall& call)
  {
    // Index 0 means the whole bank, any other index a single preset. With a buffer for each,
    // fetching a preset chunk does not overwrite the bank chunk whose address the host may still
    // hold.
    return call.index == 0 ? call.plug.bankChunkBuffer : call.plug.presetChunkBuffer;
  }

  // The host receives a pointer into the instance's buffer and the byte count as the answer, not a
  // copy. The bytes can change or move when a chunk of the same sort is next fetched.
  static intptr_t GetChunk(DispatchCall& call)
  {
    if (!call.ptr)
      return 0;
    IAudioPluginVST& plug = call.plug;
    IStateChunk& chunk = ChunkFor(call);
    bool ok = false;
    // The header has to come first in the buffer, and a failed header skips SaveState. For a bank,
    // WriteBankChunk produces the whole content itself.
    if (call.index != 0)
      ok = WriteChunkHeader(&chunk) && plug.SaveState(&chunk);
    else
      ok = plug.WriteBankChunk(&chunk);
    // A failed or empty chunk answers 0 and leaves the host's pointer as it was.
    if (!ok || chunk.Size() <= 0)
      return 0;
    *static_cast<void**>(call.ptr) = chunk.Data();
    return chunk.Size();
  }

  static intptr_t SetChunk(DispatchCall& call)
  {
    // Null data, a negative size or one too large for an int is refused before the receiving
    // buffer is touched. Size 0 is let through and goes on to RestoreHostChunk.
    int size = 0;
    if (!call.ptr || !ToInt(call.value, &size) || size < 0)
      return 0;
    IAudioPluginVST& plug = call.plug;
    // A buffer of our own: a host may hand back the very bytes effGetChunk
    // gave it, which live in the chunk buffers.
    IStateChunk& chunk = plug.receivedChunkBuffer;
    chunk.Clear();
    // Both the result and the final size are checked, because the copy below relies on exactly
    // `size` bytes being there.
    if (chunk.GrowZeroed(size) < 0 || chunk.Size() != size)
      return 0;
    if (size > 0)
      std::memcpy(chunk.Data(), call.ptr, static_cast<size_t>(size));

    // The second argument is true for a whole bank, by the same index rule as ChunkFor. A negative
    // result becomes 0 for the host.
    if (plug.RestoreHostChunk(&chunk, call.index == 0) < 0)
      return 0;
    return 1;
  }

  // Events ------------------------------------------------------------------

  static intptr_t ProcessEvents(DispatchCall& call)
  {
    if (!call.ptr)
      return 0;
    const VstEvents* events = static_cast<const VstEvents*>(call.ptr);
    // The record declares two entries; hosts allocate as many as they send.
    VstEvent* const* list = events->events;
    // A count of zero or less skips the loop and still answers 1. Null entries are passed over
    // without ending the list.
    for (int32_t i = 0; i < events->numEvents; ++i) {
      const VstEvent* event = list[i];
      if (!event)
        continue;
      // The type field tells which larger record really lies behind the common VstEvent layout, so
      // it must be tested before the cast. Other types are ignored.
      if (event->type == kVstMidiType)
        DeliverMidi(call.plug, *reinterpret_cast<const VstMidiEvent*>(event));
      else if (event->type == kVstSysExType)
        DeliverSysEx(call.plug, *reinterpret_cast<const VstMidiSysexEvent*>(event));
    }
    return 1;
  }

  static void DeliverMidi(IAudioPluginVST& plug, const VstMidiEvent& in)
  {
    IMidiEvent message;
    message.sampleOffset = in.deltaFrames;
    // midiData holds plain chars, which may be signed. The cast keeps a note-on byte 0x90 as 144
    // instead of -112. The offset above counts frames from the start of the block.
    message.statusByte = static_cast<uint8_t>(in.midiData[0]);
    message.dataByte1 = static_cast<uint8_t>(in.midiData[1]);
    message.dataByte2 = static_cast<uint8_t>(in.midiData[2]);
    plug.HandleMidiMessage(&message);
  }

  static void DeliverSysEx(IAudioPluginVST& plug, const VstMidiSysexEvent& in)
  {
    ISysExEvent message;
    message.sampleOffset = in.deltaFrames;
    message.byteCount = in.dumpBytes;
    // This points at the host's own dump; nothing is copied here, and `message` itself ends with
    // this function.
    message.bytes = reinterpret_cast<const uint8_t*>(in.sysexDump);
    plug.HandleSysEx(&message);
  }

  // Channels ----------------------------------------------------------------

  static intptr_t InputProperties(DispatchCall& call) { return PinProperties(call, true); }
  static intptr_t OutputProperties(DispatchCall& call) { return PinProperties(call, false); }

  static intptr_t PinProperties(DispatchCall& call, bool input)
  {
    IAudioPluginVST& plug = call.plug;
    const int count = input ? plug.InputCount() : plug.OutputCount();
    if (!call.ptr || call.index < 0 || call.index >= count)
      return 0;
    VstPinProperties* pin = static_cast<VstPinProperties*>(call.ptr);
    // Even channels start a stereo pair unless they are the last one. With three channels, index 0
    // is marked stereo, index 1 is odd and merely active, and index 2 is even but has no partner,
    // so it is merely active too.
    const bool pairedWithNext = (call.index % 2 == 0) && (call.index != count - 1);
    pin->flags = pairedWithNext ? (kVstPinIsActive | kVstPinIsStereo) : kVstPinIsActive;
    const char* label = input ? plug.InputLabel(call.index) : plug.OutputLabel(call.index);
    // A missing or empty label is replaced by a number counted from 1, so input index 0 becomes
    // "Input 1".
    if (label && label[0] != '\0')
      CopyBounded(pin->label, sizeof(pin->label), label);
    else
      std::snprintf(pin->label, sizeof(pin->label), input ? "Input %d" : "Output %d", call.index + 1);
    return 1;
  }

  static intptr_t PlugCategory(DispatchCall& call)
  {
    return call.plug.isInstrument ? kPlugCategSynth : kPlugCategEffect;
  }

  // Marks the first `channels` channels connected and the rest disconnected, with the host's count
  // clamped to what the plug has. With two inputs, a count of 1 connects input 0 and disconnects
  // input 1; a count of 6 becomes 2 and leaves an empty second range; -1 becomes 0 and disconnects
  // both.
  static void ConnectFirst(IAudioPluginVST& plug, bool input, int32_t channels)
  {
    const int count = input ? plug.InputCount() : plug.OutputCount();
    const int connected = channels < 0 ? 0 : (channels > count ? count : channels);
    if (input) {
      plug.SetInputsConnected(0, connected, true);
      plug.SetInputsConnected(connected, count - connected, false);
    } else {
      plug.SetOutputsConnected(0, connected, true);
      plug.SetOutputsConnected(connected, count - connected, false);
    }
  }

  static intptr_t SetSpeakerArrangement(DispatchCall& call)
  {
    // The input arrangement travels as a pointer inside the integer argument and the output
    // arrangement in ptr. A null one leaves that side's connections alone.
    if (const VstSpeakerArrangement* in = reinterpret_cast<const VstSpeakerArrangement*>(call.value))
      ConnectFirst(call.plug, true, in->numChannels);
    if (const VstSpeakerArrangement* out = static_cast<const VstSpeakerArrangement*>(call.ptr))
      ConnectFirst(call.plug, false, out->numChannels);
    return 1;
  }

  static intptr_t GetSpeakerArrangement(DispatchCall& call)
  {
    // Here both arguments are places to store a pointer. The host gets addresses of the instance's
    // own arrangements, and either place may be null.
    if (call.value)
      *reinterpret_cast<VstSpeakerArrangement**>(call.value) = &call.plug.inputArrangement;
    if (call.ptr)
      *static_cast<VstSpeakerArrangement**>(call.ptr) = &call.plug.outputArrangement;
    return 1;
  }

  // Identity ----------------------------------------------------------------

  static intptr_t CopyIdentity(DispatchCall& call, size_t capacity, const char* text)
  {
    // Shared by the name, vendor and product queries, which differ in the text and in the size the
    // host's buffer is taken to have.
    if (!call.ptr)
      return 0;
    CopyBounded(static_cast<char*>(call.ptr), capacity, text);
    return 1;
  }

  static intptr_t EffectName(DispatchCall& call)
  {
    return CopyIdentity(call, kVstMaxEffectNameLen, call.plug.effectName);
  }
  static intptr_t VendorString(DispatchCall& call)
  {
    return CopyIdentity(call, kVstMaxVendorStrLen, call.plug.makerName);
  }
  static intptr_t ProductString(DispatchCall& call)
  {
    return CopyIdentity(call, kVstMaxProductStrLen, call.plug.productName);
  }
  static intptr_t VendorVersion(DispatchCall& call) { return call.plug.DecimalVersion(); }
  static intptr_t Identify(DispatchCall&) { return kIdentifyAnswer; }
  static intptr_t VstVersion(DispatchCall&) { return kVstVersion; }

  // Capabilities and vendor queries ---------------------------------------

  static intptr_t CanDo(DispatchCall& call)
  {
    if (!call.ptr)
      return 0;
    const char* text = static_cast<const char*>(call.ptr);
    // strcmp stops at the first difference, so a host text is never read
    // past the length of the longest answer we know.
    if (std::strcmp(text, "receiveVstTimeInfo") == 0)
      return 1;
    static const char* const kMidiAbilities[] = {"sendVstEvents", "sendVstMidiEvent", "receiveVstEvents",
                                                 "receiveVstMidiEvent"};
    // The sending and receiving abilities hang on one flag, the same one that makes the audio
    // callbacks raise the WantMidi notice.
    if (call.plug.doesMidi) {
      for (const char* ability : kMidiAbilities) {
        if (std::strcmp(text, ability) == 0)
          return 1;
      }
    }
    // In this protocol 0 means "don't know" rather than a firm no.
    return 0;
  }

  static intptr_t VendorSpecific(DispatchCall& call)
  {
    const int parameterCount = call.plug.ParameterCount();
    // Compared at full pointer width before the casts to int below, so a huge value cannot wrap
    // round into a valid index.
    const bool valueInRange = call.value >= 0 && call.value < parameterCount;
    if (call.index == kVendorFormatValue) {
      if (!call.ptr)
        return 0;
      // An index out of range leaves the host's buffer untouched, yet the answer stays the same,
      // since it tells the host that the query is known.
      if (valueInRange) {
        char text[kParameterTextSize] = {};
        // Formats the value passed in opt rather than the current one, so a host can ask for the
        // text of any position without moving the parameter.
        call.plug.Parameter(static_cast<int>(call.value))->FormatDisplay(call.opt, true, text, true);
        CopyBounded(static_cast<char*>(call.ptr), kParameterTextSize, text);
      }
      return kVendorSpecificAnswer;
    }
    if (call.index == kVendorIsStepped) {
      // Every kind other than KindDouble counts as stepped.
      if (valueInRange && call.plug.Parameter(static_cast<int>(call.value))->Kind() != KindDouble)
        return kVendorSpecificAnswer;
      return 0;
    }
    return 0;
  }

  static intptr_t MidiKeyNameQuery(DispatchCall& call)
  {
    if (!call.ptr)
      return 0;
    MidiKeyName* key = static_cast<MidiKeyName*>(call.ptr);
    // Cleared first so that leftover host bytes cannot pass for a name when no name is written.
    std::memset(key->keyName, 0, sizeof(key->keyName));
    const bool named = call.plug.GetMidiKeyName(key->thisKeyNumber, key->keyName);
    // Forces an end to the text even if the name filled the whole array.
    key->keyName[sizeof(key->keyName) - 1] = '\0';
    return named ? 1 : 0;
  }
};

namespace {
// One line of the readable list from which the lookup table is built. The flag defaults to false,
// so a new row runs under plugLock unless it says otherwise.
struct DispatchRow
{
  int32_t opcode;
  DispatchHandler handler;
  bool withoutPlugLock = false;
};

// effClose is not here: it must release the lock before the instance goes.
constexpr DispatchRow kDispatchRows[] = {
    {effOpen, &VstDispatch::Open},
    {effSetProgram, &VstDispatch::SetProgram},
    {effGetProgram, &VstDispatch::GetProgram},
    {effSetProgramName, &VstDispatch::SetProgramName},
    {effGetProgramName, &VstDispatch::GetProgramName},
    {effGetParamLabel, &VstDispatch::GetParamLabel},
    {effGetParamDisplay, &VstDispatch::GetParamDisplay},
    {effGetParamName, &VstDispatch::GetParamName},
    {effSetSampleRate, &VstDispatch::SetSampleRate},
    {effSetBlockSize, &VstDispatch::SetBlockSize},
    {effMainsChanged, &VstDispatch::MainsChanged},
    {effEditGetRect, &VstDispatch::EditGetRect},
    {effEditOpen, &VstDispatch::EditOpen, true},
    {effEditClose, &VstDispatch::EditClose, true},
    {effEditIdle, &VstDispatch::EditIdle, true},
    {effIdentify, &VstDispatch::Identify},
    {effGetChunk, &VstDispatch::GetChunk},
    {effSetChunk, &VstDispatch::SetChunk},
    {effProcessEvents, &VstDispatch::ProcessEvents},
    {effCanBeAutomated, &VstDispatch::CanBeAutomated},
    {effString2Parameter, &VstDispatch::String2Parameter},
    {effGetProgramNameIndexed, &VstDispatch::GetProgramNameIndexed},
    {effGetInputProperties, &VstDispatch::InputProperties},
    {effGetOutputProperties, &VstDispatch::OutputProperties},
    {effGetPlugCategory, &VstDispatch::PlugCategory},
    {effProcessVarIo, &VstDispatch::Nothing},
    {effSetSpeakerArrangement, &VstDispatch::SetSpeakerArrangement},
    {effGetEffectName, &VstDispatch::EffectName},
    {effGetVendorString, &VstDispatch::VendorString},
    {effGetProductString, &VstDispatch::ProductString},
    {effGetVendorVersion, &VstDispatch::VendorVersion},
    {effVendorSpecific, &VstDispatch::VendorSpecific},
    {effCanDo, &VstDispatch::CanDo},
    {effIdle, &VstDispatch::Nothing},
    {effGetVstVersion, &VstDispatch::VstVersion},
    {effGetMidiKeyName, &VstDispatch::MidiKeyNameQuery},
    {effGetSpeakerArrangement, &VstDispatch::GetSpeakerArrangement},
};

// Must stay one above the highest opcode in kDispatchRows. A row beyond it would index past the
// arrays in BuildDispatchTable, which stops the build because the table is evaluated at compile
// time.
constexpr int32_t kOpcodeLimit = effGetSpeakerArrangement + 1;

struct DispatchTable
{
  DispatchHandler byOpcode[kOpcodeLimit];
  bool withoutPlugLock[kOpcodeLimit];
};

constexpr DispatchTable BuildDispatchTable()
{
  // The braces zero both arrays, so opcodes without a row end up with a null handler and a false
  // flag. If two rows shared an opcode, the later one would win.
  DispatchTable table{};
  for (const DispatchRow& row : kDispatchRows) {
    table.byOpcode[row.opcode] = row.handler;
    table.withoutPlugLock[row.opcode] = row.withoutPlugLock;
  }
  return table;
}

// Being a compile-time constant, the table needs no setup at run time and can be read from several
// threads without a lock.
constexpr DispatchTable kDispatchTable = BuildDispatchTable();

// Answers null both for opcodes outside the table and for gaps within it, so the caller needs a
// single test.
DispatchHandler HandlerFor(int32_t opcode)
{
  if (opcode < 0 || opcode >= kOpcodeLimit)
    return nullptr;
  return kDispatchTable.byOpcode[opcode];
}

// Unknown opcodes answer false, which sends them down the locked path where a null handler is
// caught.
bool RunsWithoutPlugLock(int32_t opcode)
{
  return opcode >= 0 && opcode < kOpcodeLimit && kDispatchTable.withoutPlugLock[opcode];
}
}  // namespace

// Closing is handled first, outside the table; other opcodes are looked up and run with or without
// plugLock as their row says. Exceptions end here as an answer of 0 instead of passing into the
// host.
intptr_t IAudioPluginVST::VSTDispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                        float opt)
{
  try {
    IAudioPluginVST* plug = effect ? static_cast<IAudioPluginVST*>(effect->object) : nullptr;
    if (!plug)
      return 0;
    if (opcode == effClose) {
      // An editor working on threads of its own stops them while the instance
      // is whole, without plugLock: its threads may be waiting for it. The
      // lock is a member of the instance: take it to wait for any call in
      // flight, and release it before the instance is destroyed.
      if (IEditor* editor = plug->Editor())
        editor->PluginClosing();
      plug->plugLock.Lock();
      plug->plugLock.Unlock();
      // The effect record's object pointer leads to nothing valid after this, so effClose has to
      // be the host's last call for the effect.
      delete plug;
      return 0;
    }
    DispatchHandler handler = HandlerFor(opcode);
    DispatchCall call{*plug, index, value, ptr, opt};
    // No null test is needed on this path: the flag can be true only where a row also supplied a
    // handler.
    if (RunsWithoutPlugLock(opcode))
      return handler(call);
    // Held until the handler has returned, and released as well when the handler throws, before
    // the catch below answers.
    std::lock_guard<IReentrantLock> hold(plug->plugLock);
    if (!handler)
      return 0;
    return handler(call);
  } catch (...) {
    return 0;
  }
}
