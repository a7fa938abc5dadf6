/*
 * Presents one plugin instance to a VST 2.4 host. The constructor fills the effect record with
 * static callbacks and the base class's counts, and later changes to editor, latency or channel
 * layout are written into that same record. Traffic to the host takes two paths: edits and display
 * changes are raised as notices that come back through DeliverNotice, while questions that need an
 * answer, and outgoing MIDI, call CallHost directly. PrepareForHost identifies the host once,
 * narrows the channels for some hosts and then publishes the final counts.
 */
#include "vst/IAudioPluginVST.h"

#include <cstdint>
#include <cstring>
#include <mutex>

namespace {
// Arrangement type hosts expect for a channel count.
int32_t ArrangementTypeFor(int channels)
{
  // These are type codes, not counts: 0 channels gives -1, 1 gives 0, 2 gives 1, and 6 falls
  // through to the user-defined -2.
  switch (channels) {
    case 0:
      return kSpeakerArrEmpty;
    case 1:
      return kSpeakerArrMono;
    case 2:
      return kSpeakerArrStereo;
    default:
      return kSpeakerArrUserDefined;
  }
}

// Sets only the count and the type; the speaker entries keep the zeros the constructor gave them.
void DescribeChannels(VstSpeakerArrangement* arrangement, int channels)
{
  arrangement->numChannels = channels;
  arrangement->type = ArrangementTypeFor(channels);
}

// ERect edges are 16 bits wide, so sizes are clamped: -5 becomes 0 and 40000 becomes 32767, where
// a plain cast would wrap to -25536.
int16_t NarrowToRect(int pixels)
{
  if (pixels < 0)
    return 0;
  return pixels > INT16_MAX ? INT16_MAX : static_cast<int16_t>(pixels);
}

constexpr int kInitialBlockFrames = 1024;
}  // namespace

IAudioPluginVST::IAudioPluginVST(audioMasterCallback host, const IAudioPluginConfig& config)
    : IAudioPlugin(config), hostCallback(host)
{
  hostPrepared = false;
  doesMidi = config.doesMidi;
  // Passes this as the adapter pointer that DeliverNotice casts back to IAudioPluginVST.
  hostNotices.SetDelivery(&IAudioPluginVST::DeliverNotice, this);
  presetChunkBuffer.Clear();
  bankChunkBuffer.Clear();
  receivedChunkBuffer.Clear();

  // Whatever is not assigned below, the reserved fields and the user pointer among them, reaches
  // the host as zero.
  std::memset(&effectRecord, 0, sizeof(effectRecord));
  effectRecord.magic = kEffectMagic;
  effectRecord.dispatcher = &IAudioPluginVST::VSTDispatcher;
  effectRecord.process = &IAudioPluginVST::VSTProcessAccumulate;
  effectRecord.setParameter = &IAudioPluginVST::VSTParamAssign;
  effectRecord.getParameter = &IAudioPluginVST::VSTParamValue;
  effectRecord.numPrograms = PresetCount();
  effectRecord.numParams = ParameterCount();
  effectRecord.numInputs = InputCount();
  effectRecord.numOutputs = OutputCount();
  effectRecord.flags = effFlagsCanReplacing | effFlagsCanDoubleReplacing;
  if (LegalIO(1, -1))
    effectRecord.flags |= effFlagsCanMono;
  if (isInstrument)
    effectRecord.flags |= effFlagsIsSynth;
  effectRecord.initialDelay = config.latency;
  effectRecord.ioRatio = 1.0f;
  // The callbacks are static and receive only the record, so this pointer is the way back to the
  // instance.
  effectRecord.object = this;
  effectRecord.uniqueID = uniqueId;
  effectRecord.version = DecimalVersion();
  effectRecord.processReplacing = &IAudioPluginVST::VSTProcessReplace;
  effectRecord.processDoubleReplacing = &IAudioPluginVST::VSTProcessReplaceDouble;

  editorRect = ERect{};
  std::memset(&inputArrangement, 0, sizeof(inputArrangement));
  std::memset(&outputArrangement, 0, sizeof(outputArrangement));
  DescribeChannels(&inputArrangement, InputCount());
  DescribeChannels(&outputArrangement, OutputCount());

  SetInputsConnected(0, InputCount(), true);
  SetOutputsConnected(0, OutputCount(), true);
  SetMaxBlockFrames(kInitialBlockFrames);

  pieceInputs32.assign(static_cast<size_t>(InputCount()), nullptr);
  pieceOutputs32.assign(static_cast<size_t>(OutputCount()), nullptr);
  pieceInputs64.assign(static_cast<size_t>(InputCount()), nullptr);
  pieceOutputs64.assign(static_cast<size_t>(OutputCount()), nullptr);
}

// The editor first; then the chunk buffers go with the members, and the base
// tears down the rest.
IAudioPluginVST::~IAudioPluginVST()
{
  // Runs while notice delivery is still connected, so a notice raised by the closing editor can
  // still go out.
  DestroyEditor();
  // What the base raises while it is torn down has no adapter to go through.
  hostNotices.SetDelivery(nullptr, nullptr);
}

// Editor --------------------------------------------------------------------

void IAudioPluginVST::SetEditorRectFromEditor()
{
  // Needs an attached editor, as the pointer is not tested here. AttachEditor has just handed one
  // to the base, and EditorResized checks first.
  IEditor* attached = Editor();
  editorRect.top = 0;
  editorRect.left = 0;
  editorRect.bottom = NarrowToRect(attached->Height());
  editorRect.right = NarrowToRect(attached->Width());
}

void IAudioPluginVST::AttachEditor(IEditor* newEditor)
{
  if (!newEditor)
    return;
  std::lock_guard<IReentrantLock> hold(plugLock);
  // The base must take the editor before the rectangle is computed, because
  // SetEditorRectFromEditor asks Editor() for its size.
  IAudioPlugin::AttachEditor(newEditor);
  effectRecord.flags |= effFlagsHasEditor;
  SetEditorRectFromEditor();
}

void IAudioPluginVST::EditorResized(int /*width*/, int /*height*/)
{
  // The host reads the new size at its next effEditGetRect; it is not told.
  if (!Editor())
    return;
  SetEditorRectFromEditor();
  EditorRectChanged();
}

void IAudioPluginVST::SetProcessingDelay(int frames)
{
  effectRecord.initialDelay = frames;
  IAudioPlugin::SetProcessingDelay(frames);
}

// Requests to the host --------------------------------------------------------

intptr_t IAudioPluginVST::CallHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  // A null host callback behaves like a host that answers 0 to everything.
  if (!hostCallback)
    return 0;
  return hostCallback(&effectRecord, opcode, index, value, ptr, opt);
}

void IAudioPluginVST::DeliverNotice(void* adapter, const IHostNotice& notice)
{
  // Static, because the notice queue knows only an untyped pointer; it must be the one given to
  // SetDelivery.
  IAudioPluginVST& plug = *static_cast<IAudioPluginVST*>(adapter);
  switch (notice.kind) {
    case IHostNotice::Kind::BeginEdit:
      plug.CallHost(audioMasterBeginEdit, notice.index);
      break;
    case IHostNotice::Kind::Automate:
      // The parameter number travels in index and its value in opt, narrowed from double to float.
      plug.CallHost(audioMasterAutomate, notice.index, 0, nullptr, static_cast<float>(notice.value));
      break;
    case IHostNotice::Kind::EndEdit:
      plug.CallHost(audioMasterEndEdit, notice.index);
      break;
    case IHostNotice::Kind::PresetsChanged:
      plug.CallHost(audioMasterUpdateDisplay);
      break;
    case IHostNotice::Kind::WantMidi:
      plug.CallHost(audioMasterWantMidi);
      break;
  }
}

void IAudioPluginVST::HostBeginEdit(int index)
{
  hostNotices.Raise({IHostNotice::Kind::BeginEdit, index, 0.0});
}

void IAudioPluginVST::HostAutomate(int index, double normalized)
{
  hostNotices.Raise({IHostNotice::Kind::Automate, index, normalized});
}

void IAudioPluginVST::HostEndEdit(int index)
{
  hostNotices.Raise({IHostNotice::Kind::EndEdit, index, 0.0});
}

void IAudioPluginVST::HostPresetsChanged()
{
  hostNotices.Raise({IHostNotice::Kind::PresetsChanged, 0, 0.0});
}

bool IAudioPluginVST::HostIsRenderingOffline()
{
  // Asked directly, since a notice could not bring back an answer. Without a host callback the 0
  // reads as an unknown level, so the result is false.
  return CallHost(audioMasterGetCurrentProcessLevel) == kVstProcessLevelOffline;
}

bool IAudioPluginVST::SendMidiToHost(IMidiEvent* event)
{
  if (!event)
    return false;
  // Both records live on this stack frame and are valid only until CallHost returns.
  VstMidiEvent midi;
  std::memset(&midi, 0, sizeof(midi));
  midi.type = kVstMidiType;
  midi.byteSize = sizeof(VstMidiEvent);
  midi.deltaFrames = event->sampleOffset;
  midi.midiData[0] = static_cast<char>(event->statusByte);
  midi.midiData[1] = static_cast<char>(event->dataByte1);
  midi.midiData[2] = static_cast<char>(event->dataByte2);

  VstEvents events;
  std::memset(&events, 0, sizeof(events));
  events.numEvents = 1;
  // The receiver tells the real record from its type field, which sits first in every event
  // layout.
  events.events[0] = reinterpret_cast<VstEvent*>(&midi);
  // Any answer but 1 counts as not sent, including the 0 of a missing host callback.
  return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

bool IAudioPluginVST::SendSysExToHost(ISysExEvent* event)
{
  if (!event)
    return false;
  VstMidiSysexEvent sysex;
  std::memset(&sysex, 0, sizeof(sysex));
  sysex.type = kVstSysExType;
  // 32, the size of the 32-bit record, in both builds.
  sysex.byteSize = 32;
  sysex.deltaFrames = event->sampleOffset;
  sysex.dumpBytes = event->byteCount;
  // The dump is passed by address, not copied, so the caller's bytes must stay valid for the whole
  // call. The cast only satisfies the non-const field; nothing here writes through it.
  sysex.sysexDump = const_cast<char*>(reinterpret_cast<const char*>(event->bytes));

  VstEvents events;
  std::memset(&events, 0, sizeof(events));
  events.numEvents = 1;
  events.events[0] = reinterpret_cast<VstEvent*>(&sysex);
  return CallHost(audioMasterProcessEvents, 0, 0, &events) == 1;
}

// Time queries ----------------------------------------------------------------

const VstTimeInfo* IAudioPluginVST::QueryHostTime(int32_t requestedFlags)
{
  // The host answers with the address of its time record packed into the integer result; 0 becomes
  // null, which callers must check.
  return reinterpret_cast<const VstTimeInfo*>(CallHost(audioMasterGetTime, 0, requestedFlags));
}

int IAudioPluginVST::HostSamplePosition()
{
  const VstTimeInfo* time = QueryHostTime(0);
  // Written as a negated comparison so that NaN is rejected along with negative positions.
  if (!time || !(time->samplePos >= 0.0))
    return 0;
  // Adding a half before the truncating cast rounds to the nearest frame: 100.4 gives 100 and
  // 100.5 gives 101.
  const double nearest = time->samplePos + 0.5;
  // Positions beyond the int range saturate instead of overflowing the cast.
  return nearest >= 2147483647.0 ? 2147483647 : static_cast<int>(nearest);
}

double IAudioPluginVST::HostTempo()
{
  if (!hostCallback)
    return 0.0;
  const VstTimeInfo* time = QueryHostTime(kVstTempoValid);
  // The flag is tested because a host may return a record without a valid tempo in it.
  if (time && (time->flags & kVstTempoValid) && time->tempo >= 0.0)
    return time->tempo;
  return 0.0;
}

void IAudioPluginVST::HostTimeSignature(int* numerator, int* denominator)
{
  if (!numerator || !denominator)
    return;
  *numerator = 0;
  *denominator = 0;
  const VstTimeInfo* time = QueryHostTime(kVstTimeSigValid);
  if (time && (time->flags & kVstTimeSigValid) && time->timeSigNumerator >= 0 && time->timeSigDenominator >= 0) {
    *numerator = time->timeSigNumerator;
    *denominator = time->timeSigDenominator;
  }
}

void IAudioPluginVST::HostTransport(ITransportInfo* info)
{
  constexpr int32_t kTransportRequest =
      kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstCyclePosValid | kVstTimeSigValid;
  if (!info)
    return;
  const VstTimeInfo* time = QueryHostTime(kTransportRequest);
  // With none of the requested fields valid, info stays untouched, even its position and transport
  // state. Past this point a field that is missing or out of range keeps the value the caller put
  // there.
  if (!time || !(time->flags & kTransportRequest))
    return;
  const int32_t flags = time->flags;
  info->samplePosition = time->samplePos;
  if ((flags & kVstPpqPosValid) && time->ppqPos >= 0.0)
    info->quarterNotePosition = time->ppqPos;
  // Stricter than HostTempo: a tempo of 0 is not passed on.
  if ((flags & kVstTempoValid) && time->tempo > 0.0)
    info->tempo = time->tempo;
  if ((flags & kVstBarsValid) && time->barStartPos >= 0.0)
    info->barStartQuarterNotes = time->barStartPos;
  // The loop bounds are taken as a pair, so info never mixes a new start with an old end.
  if ((flags & kVstCyclePosValid) && time->cycleStartPos >= 0.0 && time->cycleEndPos >= 0.0) {
    info->loopStartQuarterNotes = time->cycleStartPos;
    info->loopEndQuarterNotes = time->cycleEndPos;
  }
  if ((flags & kVstTimeSigValid) && time->timeSigNumerator > 0 && time->timeSigDenominator > 0) {
    info->timeSigNumerator = time->timeSigNumerator;
    info->timeSigDenominator = time->timeSigDenominator;
  }
  info->isPlaying = (flags & kVstTransportPlaying) != 0;
  info->isLooping = (flags & kVstTransportCycleActive) != 0;
}

// Host identification ---------------------------------------------------------

int IAudioPluginVST::IdentifyHost()
{
  // HostKindUnknown (0) also counts as settled, so a host that matched no name is not asked again.
  if (hostKind != HostKindNotIdentified)
    return hostKind;
  constexpr size_t kProductTextSize = 256;
  // Larger than the nominal kVstMaxProductStrLen of 64, and zeroed so that a host that writes
  // nothing leaves an empty name.
  char product[kProductTextSize] = {};
  CallHost(audioMasterGetProductString, 0, 0, product);
  product[kProductTextSize - 1] = '\0';  // a host that fills the whole buffer
  int32_t packedVersion = 0;
  // A host without a name is not asked for its version, which then stays 0.
  if (product[0] != '\0')
    packedVersion = PackDecimalVersion(CallHost(audioMasterGetVendorVersion));
  hostKind = HostKindFromName(product);
  hostVersion = packedVersion;
  return hostKind;
}

void IAudioPluginVST::PublishChannelCounts()
{
  // The arrangements and the record state the same counts, so they are rewritten together.
  DescribeChannels(&inputArrangement, InputCount());
  DescribeChannels(&outputArrangement, OutputCount());
  effectRecord.numInputs = InputCount();
  effectRecord.numOutputs = OutputCount();
}

void IAudioPluginVST::PrepareForHost()
{
  if (hostPrepared)
    return;
  // Set before the host is queried, so a nested call made during those queries returns at once.
  hostPrepared = true;
  switch (IdentifyHost()) {
    case HostKindForte:
    case HostKindAudition:
    case HostKindOrion:
    case HostKindSawstudio:
      KeepStereoOnly();
      break;
    default:
      break;
  }
  // Must follow KeepStereoOnly to publish the narrowed layout, and precede HostIdentified so that
  // it runs with the record up to date.
  PublishChannelCounts();
  HostIdentified();
}
