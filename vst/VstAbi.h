/*
 * Describes how control and data cross between host and plugin. The host passes its callback to
 * the entry point, receives an AEffect and drives the plugin through the function pointers inside
 * it; the plugin calls back with that same record as the first argument. Both directions share one
 * signature, and the opcode decides what index, value, ptr and opt mean. Larger data travels as
 * records behind ptr or as an address in the integer result. The two sides are compiled
 * separately, so a field that moves or changes size breaks them without a link error.
 */
#pragma once
// Binary interface between a VST 2.4 host and a plugin: the records, callback
// types, opcodes and constants both sides agree on. Our own definitions, laid
// out so that a 32-bit Windows host sees exactly the bytes it expects; the
// static_asserts at the end pin the layout for 32-bit and 64-bit builds.
// Plain data only: usable from any thread.

#include <cstddef>
#include <cstdint>

// Every callback in either direction uses the platform's default C calling
// convention; spelled out on 32-bit Windows where several conventions exist.
#if defined(_WIN32) && !defined(_WIN64)
#define VST_CALLCONV __cdecl
#else
#define VST_CALLCONV
#endif

// Declared ahead of its body because the callback types name it and the body in turn holds those
// types.
struct AEffect;

// The value and the result are pointer-sized because some requests carry addresses:
// audioMasterGetTime answers with one.
typedef intptr_t(VST_CALLCONV* audioMasterCallback)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                                    void* ptr, float opt);
// Same shape as the host callback but with a separate opcode list; 0 means effOpen here and
// audioMasterAutomate there.
typedef intptr_t(VST_CALLCONV* AEffectDispatcherProc)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                                      void* ptr, float opt);
// One type serves both 32-bit entries of the record: process adds to the outputs, processReplacing
// overwrites them. Each array holds one pointer per channel, and each pointer leads to
// sampleFrames samples.
typedef void(VST_CALLCONV* AEffectProcessProc)(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
typedef void(VST_CALLCONV* AEffectProcessDoubleProc)(AEffect* effect, double** inputs, double** outputs,
                                                     int32_t sampleFrames);
// Parameter values cross the boundary normalized to the range 0 to 1.
typedef void(VST_CALLCONV* AEffectSetParameterProc)(AEffect* effect, int32_t index, float parameter);
typedef float(VST_CALLCONV* AEffectGetParameterProc)(AEffect* effect, int32_t index);
// The exported entry point has this type (VSTPluginMain and main).
typedef AEffect*(VST_CALLCONV* VstPluginEntryProc)(audioMasterCallback host);

// Four-character codes: first character in the most significant byte.
constexpr int32_t VstFourCC(char a, char b, char c, char d)
{
  // Going through uint8_t keeps a character of 0x80 or above from sign-extending over its
  // neighbours, and shifting unsigned values avoids signed overflow when the first character has
  // its top bit set.
  return static_cast<int32_t>(
      (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
      (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

constexpr int32_t kEffectMagic = VstFourCC('V', 's', 't', 'P');  // 0x56737450
// Version 2.4 written in thousands.
constexpr int32_t kVstVersion = 2400;

// The effect record a plugin hands to its host.
struct AEffect
{
  // Comes first so that a host can recognise the record before it uses the rest.
  int32_t magic;
  // Lies at offset 4 in 32-bit builds and 8 in 64-bit ones, where pointer alignment leaves four
  // bytes of padding after magic.
  AEffectDispatcherProc dispatcher;
  AEffectProcessProc process;  // accumulating, 32-bit
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  int32_t numPrograms;
  int32_t numParams;
  // The channel counts tell the host how many buffer pointers the process calls take;
  // PublishChannelCounts rewrites them when the layout changes.
  int32_t numInputs;
  int32_t numOutputs;
  int32_t flags;
  // Pointer-sized, so the 64-bit layout has another four bytes of padding before it: flags ends at
  // 60 and this starts at 64.
  intptr_t resvd1;
  intptr_t resvd2;
  // Latency in frames.
  int32_t initialDelay;
  int32_t realQualities;
  int32_t offQualities;
  float ioRatio;
  // Belongs to the plugin; the adapter stores its own instance pointer here.
  void* object;
  void* user;
  int32_t uniqueID;
  int32_t version;
  AEffectProcessProc processReplacing;
  AEffectProcessDoubleProc processDoubleReplacing;
  // Spare bytes that complete the record: 88 + 56 = 144 in 32-bit builds, 136 + 56 = 192 in 64-bit
  // ones.
  char future[56];
};

// Single bits, joined with |. An instrument with both replacing callbacks and no other feature has
// 16 + 256 + 4096 = 4368.
enum VstEffectFlags : int32_t
{
  // Added by AttachEditor, so it is absent until an editor exists.
  effFlagsHasEditor = 1,
  effFlagsCanMono = 8,
  effFlagsCanReplacing = 16,
  // Tells the host to save and restore state as opaque data through effGetChunk and effSetChunk.
  effFlagsProgramChunks = 32,
  effFlagsIsSynth = 256,
  effFlagsNoSoundInStop = 512,
  effFlagsCanDoubleReplacing = 4096,
};

// Host -> plugin requests (the dispatcher's opcode).
enum VstEffectOpcode : int32_t
{
  // The numbers are the contract, not the order. Gaps such as 9 and 16 to 18 must stay, so each
  // value is written out and a new entry cannot renumber the others.
  effOpen = 0,
  effClose = 1,
  effSetProgram = 2,
  effGetProgram = 3,
  effSetProgramName = 4,
  effGetProgramName = 5,
  effGetParamLabel = 6,
  effGetParamDisplay = 7,
  effGetParamName = 8,
  effSetSampleRate = 10,
  effSetBlockSize = 11,
  effMainsChanged = 12,
  // The plugin answers with the address of its own ERect, so that rectangle must outlive the call.
  effEditGetRect = 13,
  effEditOpen = 14,
  effEditClose = 15,
  effEditIdle = 19,
  effIdentify = 22,
  effGetChunk = 23,
  effSetChunk = 24,
  // ptr leads to a VstEvents list, the same record the plugin sends with audioMasterProcessEvents.
  effProcessEvents = 25,
  effCanBeAutomated = 26,
  effString2Parameter = 27,
  effGetProgramNameIndexed = 29,
  effGetInputProperties = 33,
  effGetOutputProperties = 34,
  effGetPlugCategory = 35,
  effProcessVarIo = 41,
  effSetSpeakerArrangement = 42,
  effSetBypass = 44,
  effGetEffectName = 45,
  effGetVendorString = 47,
  effGetProductString = 48,
  effGetVendorVersion = 49,
  effVendorSpecific = 50,
  effCanDo = 51,
  effGetTailSize = 52,
  effIdle = 53,
  effGetVstVersion = 58,
  effGetMidiKeyName = 66,
  effBeginSetProgram = 67,
  effEndSetProgram = 68,
  effGetSpeakerArrangement = 69,
  effStartProcess = 71,
  effStopProcess = 72,
  effSetProcessPrecision = 77,
};

// Plugin -> host requests (the host callback's opcode).
enum VstHostOpcode : int32_t
{
  // Carries the parameter number in index and the new value in opt. It belongs between
  // audioMasterBeginEdit and audioMasterEndEdit for the same index.
  audioMasterAutomate = 0,
  audioMasterVersion = 1,
  audioMasterCurrentId = 2,
  audioMasterIdle = 3,
  audioMasterWantMidi = 6,
  // value holds the VstTimeInfoFlags the plugin wants; the answer is the address of a VstTimeInfo,
  // or 0.
  audioMasterGetTime = 7,
  audioMasterProcessEvents = 8,
  audioMasterGetSampleRate = 16,
  audioMasterGetBlockSize = 17,
  // The answer is one of the VstProcessLevel values.
  audioMasterGetCurrentProcessLevel = 23,
  audioMasterGetVendorString = 32,
  // The host writes its name into the buffer behind ptr, which the plugin supplies.
  audioMasterGetProductString = 33,
  audioMasterGetVendorVersion = 34,
  audioMasterCanDo = 37,
  audioMasterUpdateDisplay = 42,
  audioMasterBeginEdit = 43,
  audioMasterEndEdit = 44,
};

// Text field widths hosts allocate (including the terminating zero).
constexpr int kVstMaxProgNameLen = 24;
constexpr int kVstMaxParamStrLen = 8;  // nominal; hosts allocate more in practice
constexpr int kVstMaxVendorStrLen = 64;
constexpr int kVstMaxProductStrLen = 64;
constexpr int kVstMaxEffectNameLen = 32;
// Also an array size inside MidiKeyName and VstSpeakerProperties, so a change here moves their
// later fields and trips the layout checks.
constexpr int kVstMaxNameLen = 64;
// Together with the short length below, it fixes where the fields of VstPinProperties lie.
constexpr int kVstMaxLabelLen = 64;
constexpr int kVstMaxShortLabelLen = 8;

enum VstProcessLevel : int32_t
{
  // Zero is also what the adapter reads when there is no host callback.
  kVstProcessLevelUnknown = 0,
  kVstProcessLevelUser = 1,
  kVstProcessLevelRealtime = 2,
  kVstProcessLevelPrefetch = 3,
  kVstProcessLevelOffline = 4,
};

// Plain numbers, one per plugin, not bits to combine.
enum VstPlugCategory : int32_t
{
  kPlugCategUnknown = 0,
  kPlugCategEffect = 1,
  kPlugCategSynth = 2,
  kPlugCategAnalysis = 3,
  kPlugCategMastering = 4,
  kPlugCategSpacializer = 5,
  kPlugCategRoomFx = 6,
  kPlugSurroundFx = 7,
  kPlugCategRestoration = 8,
  kPlugCategOfflineProcess = 9,
  kPlugCategShell = 10,
  kPlugCategGenerator = 11,
};

// The order is top, left, bottom, right. The adapter keeps top and left at 0, so bottom is the
// height and right the width, each at most 32767.
struct ERect
{
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

// Events -------------------------------------------------------------------

enum VstEventType : int32_t
{
  kVstMidiType = 1,
  kVstSysExType = 6,
};

constexpr int32_t kVstMidiEventIsRealtime = 1;

// The common view of an event. Its first four fields, 16 bytes, are the same in the MIDI and SysEx
// records, so a reader can look at type through this struct and then cast to the real one.
struct VstEvent
{
  int32_t type;
  int32_t byteSize;  // size of the whole record as the host fills it
  // Position of the event in frames; the adapter fills it from an event's sampleOffset.
  int32_t deltaFrames;
  int32_t flags;
  char data[16];
};

// Declared with two entries; hosts allocate as many as numEvents says.
struct VstEvents
{
  int32_t numEvents;
  intptr_t reserved;
  // Two is only the declared length, so sizeof covers no more than two pointers. Five events in a
  // 64-bit build need 16 + 5 * 8 = 56 bytes. The entries point to records that the sender keeps
  // alive for the call.
  VstEvent* events[2];
};

// As large as VstEvent, 32 bytes, with the MIDI bytes at offset 24.
struct VstMidiEvent
{
  int32_t type;  // kVstMidiType
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  int32_t noteLength;
  int32_t noteOffset;
  // Status byte first, then two data bytes; the adapter leaves the fourth at 0.
  char midiData[4];
  char detune;
  char noteOffVelocity;
  char reserved1;
  char reserved2;
};

// Not the size of VstEvent in every build: 32 bytes with 4-byte pointers but 48 with 8-byte ones,
// so copying it as a VstEvent would cut it short in a 64-bit build.
struct VstMidiSysexEvent
{
  int32_t type;  // kVstSysExType
  int32_t byteSize;
  int32_t deltaFrames;
  int32_t flags;
  // Counts the bytes behind sysexDump, not the size of this record.
  int32_t dumpBytes;
  intptr_t resvd1;
  // Points to the sender's own buffer; the message is not stored in the record.
  char* sysexDump;
  intptr_t resvd2;
};

// Time ---------------------------------------------------------------------

struct VstTimeInfo
{
  // The eight doubles come first and end at byte 64, so the six 32-bit fields follow without
  // padding and the record is 88 bytes in both builds. Most fields mean something only when their
  // bit in flags is set; this one has no such bit.
  double samplePos;
  double sampleRate;
  double nanoSeconds;
  double ppqPos;
  double tempo;
  // Measured in quarter notes, like ppqPos and the two cycle positions.
  double barStartPos;
  double cycleStartPos;
  double cycleEndPos;
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  int32_t smpteOffset;
  int32_t smpteFrameRate;
  int32_t samplesToNextClock;
  // To be read before the fields it vouches for.
  int32_t flags;
};

// Two groups share this word: the bits up to 128 describe transport and automation, and those from
// 256 say which fields are filled. The second group also serves as the request; the adapter's full
// transport query is 512 + 1024 + 2048 + 4096 + 8192 = 15872.
enum VstTimeInfoFlags : int32_t
{
  kVstTransportChanged = 1,
  kVstTransportPlaying = 2,
  kVstTransportCycleActive = 4,
  kVstTransportRecording = 8,
  kVstAutomationWriting = 64,
  kVstAutomationReading = 128,
  kVstNanosValid = 256,
  kVstPpqPosValid = 512,
  kVstTempoValid = 1024,
  kVstBarsValid = 2048,
  kVstCyclePosValid = 4096,
  kVstTimeSigValid = 8192,
  kVstSmpteValid = 16384,
  kVstClockValid = 32768,
};

// Pins, keys and speakers --------------------------------------------------

enum VstPinPropertiesFlags : int32_t
{
  kVstPinIsActive = 1,
  kVstPinIsStereo = 2,
  // Says that arrangementType holds a valid value.
  kVstPinUseSpeaker = 4,
};

// Adds up to 64 + 4 + 4 + 8 + 48 = 128 bytes.
struct VstPinProperties
{
  char label[kVstMaxLabelLen];
  int32_t flags;
  int32_t arrangementType;
  char shortLabel[kVstMaxShortLabelLen];
  char future[48];
};

// Question and answer in one record: the program and key numbers select a key, and keyName
// receives its text.
struct MidiKeyName
{
  int32_t thisProgramIndex;
  int32_t thisKeyNumber;
  char keyName[kVstMaxNameLen];
  int32_t reserved;
  int32_t flags;
};

// Four floats take 16 bytes and the name 64, which puts type at 80; the spare bytes bring the size
// to 112.
struct VstSpeakerProperties
{
  float azimuth;
  float elevation;
  float radius;
  float reserved;
  char name[kVstMaxNameLen];
  int32_t type;
  char future[28];
};

// The negative values stand for layouts without a standard speaker set, so 0 means mono here and
// not "none".
enum VstSpeakerArrangementType : int32_t
{
  kSpeakerArrUserDefined = -2,
  kSpeakerArrEmpty = -1,
  kSpeakerArrMono = 0,
  kSpeakerArrStereo = 1,
};

struct VstSpeakerArrangement
{
  int32_t type;
  int32_t numChannels;
  // Eight entries are present whatever numChannels says, so a walk over them must stop at eight.
  VstSpeakerProperties speakers[8];
};

// Layout checks ------------------------------------------------------------

static_assert(sizeof(ERect) == 8, "ERect layout");
// The checks before the #if cover records without pointers, and leading fields that precede any
// pointer, so their numbers hold for both pointer sizes.
static_assert(sizeof(VstEvent) == 32, "VstEvent layout");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent layout");
static_assert(sizeof(VstTimeInfo) == 88, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64, "VstTimeInfo layout");
static_assert(offsetof(VstTimeInfo, flags) == 84, "VstTimeInfo layout");
static_assert(sizeof(VstPinProperties) == 128, "VstPinProperties layout");
static_assert(offsetof(VstPinProperties, shortLabel) == 72, "VstPinProperties layout");
static_assert(sizeof(MidiKeyName) == 80, "MidiKeyName layout");
static_assert(offsetof(MidiKeyName, keyName) == 8, "MidiKeyName layout");
static_assert(sizeof(VstSpeakerProperties) == 112, "VstSpeakerProperties layout");
static_assert(offsetof(VstSpeakerProperties, type) == 80, "VstSpeakerProperties layout");
// 8 bytes of header and 8 speakers of 112 bytes make 904.
static_assert(sizeof(VstSpeakerArrangement) == 904, "VstSpeakerArrangement layout");
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8, "VstSpeakerArrangement layout");
static_assert(offsetof(VstSpeakerProperties, name) == 16, "VstSpeakerProperties layout");
static_assert(offsetof(VstEvent, data) == 16, "VstEvent layout");
static_assert(offsetof(VstMidiEvent, noteLength) == 16, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, detune) == 28, "VstMidiEvent layout");
static_assert(offsetof(VstMidiEvent, reserved2) == 31, "VstMidiEvent layout");
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16, "VstMidiSysexEvent layout");
static_assert(offsetof(VstTimeInfo, cycleEndPos) == 56, "VstTimeInfo layout");
static_assert(offsetof(VstPinProperties, flags) == 64, "VstPinProperties layout");
static_assert(offsetof(VstPinProperties, future) == 80, "VstPinProperties layout");
static_assert(offsetof(MidiKeyName, reserved) == 72, "MidiKeyName layout");

#if INTPTR_MAX == INT32_MAX
// With 4-byte pointers each field before future takes four bytes, so the offsets rise evenly from
// 0 to 88.
static_assert(sizeof(AEffect) == 144, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, dispatcher) == 4, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, process) == 8, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, setParameter) == 12, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, getParameter) == 16, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, numPrograms) == 20, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, numParams) == 24, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, numInputs) == 28, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, numOutputs) == 32, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, flags) == 36, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, resvd1) == 40, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, resvd2) == 44, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, initialDelay) == 48, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, realQualities) == 52, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, offQualities) == 56, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, ioRatio) == 60, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, object) == 64, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, user) == 68, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, uniqueID) == 72, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, version) == 76, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, processReplacing) == 80, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, processDoubleReplacing) == 84, "AEffect 32-bit layout");
static_assert(offsetof(AEffect, future) == 88, "AEffect 32-bit layout");
static_assert(sizeof(VstEvents) == 16, "VstEvents 32-bit layout");
static_assert(offsetof(VstEvents, events) == 8, "VstEvents 32-bit layout");
// Eight 4-byte fields; this is the 32 that SendSysExToHost states as byteSize in both builds.
static_assert(sizeof(VstMidiSysexEvent) == 32, "VstMidiSysexEvent 32-bit layout");
static_assert(offsetof(VstMidiSysexEvent, resvd1) == 20, "VstMidiSysexEvent 32-bit layout");
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 24, "VstMidiSysexEvent 32-bit layout");
static_assert(offsetof(VstMidiSysexEvent, resvd2) == 28, "VstMidiSysexEvent 32-bit layout");
#elif INTPTR_MAX == INT64_MAX
// Pointers and intptr_t now take eight bytes and must start on a multiple of eight, which opens
// the gaps after magic and flags.
static_assert(sizeof(AEffect) == 192, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, dispatcher) == 8, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, process) == 16, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, setParameter) == 24, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, getParameter) == 32, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, numPrograms) == 40, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, numParams) == 44, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, numInputs) == 48, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, numOutputs) == 52, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, flags) == 56, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, resvd1) == 64, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, resvd2) == 72, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, initialDelay) == 80, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, realQualities) == 84, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, offQualities) == 88, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, ioRatio) == 92, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, object) == 96, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, user) == 104, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, version) == 116, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, processReplacing) == 120, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, processDoubleReplacing) == 128, "AEffect 64-bit layout");
static_assert(offsetof(AEffect, future) == 136, "AEffect 64-bit layout");
// numEvents is padded to 8 bytes and reserved takes 8 more, so the pointers start at 16 and two of
// them end at 32.
static_assert(sizeof(VstEvents) == 32, "VstEvents 64-bit layout");
static_assert(offsetof(VstEvents, events) == 16, "VstEvents 64-bit layout");
// Five 32-bit fields end at 20, padding moves resvd1 to 24, and three 8-byte fields end at 48.
static_assert(sizeof(VstMidiSysexEvent) == 48, "VstMidiSysexEvent 64-bit layout");
static_assert(offsetof(VstMidiSysexEvent, resvd1) == 24, "VstMidiSysexEvent 64-bit layout");
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == 32, "VstMidiSysexEvent 64-bit layout");
static_assert(offsetof(VstMidiSysexEvent, resvd2) == 40, "VstMidiSysexEvent 64-bit layout");
#else
#error "unsupported pointer size"
#endif
