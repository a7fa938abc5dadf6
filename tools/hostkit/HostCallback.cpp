/*
 * Answers the requests a VST 2 plugin makes of its host. The static Dispatch finds the host object
 * for the calling effect in a registry shared by all instances, and Answer then serves the request
 * from that object's settings or logs it. BeginCreation must precede the plugin's entry call and
 * EndCreation follow it, so that requests made before the effect is known still find their host.
 * One mutex guards the registry and another, one per host, the logs and counters.
 */
#include "tools/hostkit/HostCallback.h"

#include <cmath>
#include <cstring>

#include "core/BoundedText.h"

namespace hostkit {

namespace {

constexpr size_t kMaxEditLogEntries = 1u << 20;  // a runaway plugin must not exhaust memory
constexpr size_t kCanDoTextLimit = 64;

// Which instance a request belongs to: plugins call with their effect record,
// or with none (or a record not yet returned) while their entry point runs.
std::mutex registryLock;
// Holds non-owning pointers; Detach, which the destructor also calls, takes a host out before it
// goes away.
std::vector<std::pair<AEffect*, HostCallback*>> registry;
HostCallback* hostBeingCreated = nullptr;

// An effect that is not registered falls back to the host being created; with none in creation the
// result is null and Dispatch answers 0.
HostCallback* HostFor(AEffect* effect)
{
  std::lock_guard<std::mutex> guard(registryLock);
  for (const auto& entry : registry)
    if (entry.first == effect)
      return entry.second;
  return hostBeingCreated;
}

// The match is exact and case-sensitive. Text longer than the limit is cut first and then equals
// none of the names.
bool HostCanDo(const char* text)
{
  static const char* const kAnswersYes[] = {"sendVstEvents",    "sendVstMidiEvent",    "sendVstTimeInfo",
                                            "receiveVstEvents", "receiveVstMidiEvent", "startStopProcess"};
  char bounded[kCanDoTextLimit + 1] = {};
  CopyBounded(bounded, sizeof bounded, text);  // the plugin's text may lack its terminator
  for (const char* yes : kAnswersYes)
    if (std::strcmp(bounded, yes) == 0)
      return true;
  return false;
}

}  // namespace

HostCallback::HostCallback() = default;

HostCallback::~HostCallback()
{
  Detach();
}

void HostCallback::BeginCreation()
{
  std::lock_guard<std::mutex> guard(registryLock);
  // There is a single slot, so a second BeginCreation before the matching EndCreation would take
  // over the first one's requests.
  hostBeingCreated = this;
}

void HostCallback::EndCreation(AEffect* created)
{
  std::lock_guard<std::mutex> guard(registryLock);
  // The comparison keeps one host from clearing a slot that another has since claimed.
  if (hostBeingCreated == this)
    hostBeingCreated = nullptr;
  effect = created;
  // A null effect means creation failed: the slot is released and nothing is registered.
  if (created)
    registry.emplace_back(created, this);
}

// Can be called repeatedly or without a registration; it then finds no entry to remove.
void HostCallback::Detach()
{
  std::lock_guard<std::mutex> guard(registryLock);
  for (size_t i = 0; i < registry.size(); ++i)
    if (registry[i].second == this) {
      registry.erase(registry.begin() + long(i));
      break;
    }
  if (hostBeingCreated == this)
    hostBeingCreated = nullptr;
  effect = nullptr;
}

void HostCallback::SetPlaying(bool isPlaying)
{
  // The change stays marked until FillTimeInfo reports it, so a stop and restart between two time
  // requests still shows up.
  if (playing != isPlaying)
    transportChanged = true;
  playing = isPlaying;
}

intptr_t VST_CALLCONV HostCallback::Dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                             float opt)
{
  // Answered ahead of the lookup, so version requests do not appear in RequestCount.
  if (opcode == audioMasterVersion)
    return kHostVstVersion;  // asked before any instance exists, too
  HostCallback* host = HostFor(effect);
  if (!host)
    return 0;
  return host->Answer(opcode, index, value, ptr, opt);
}

intptr_t HostCallback::Answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
  {
    std::lock_guard<std::mutex> guard(logLock);
    // Counted before the switch, so requests that end up unanswered are included.
    ++requestCounts[opcode];
  }
  switch (opcode) {
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
      RecordEdit(opcode, index, opcode == audioMasterAutomate ? opt : 0.0f);
      // Automation is answered with 0, the begin and end of a gesture with 1.
      return opcode == audioMasterAutomate ? 0 : 1;
    case audioMasterIdle:
    case audioMasterWantMidi:
      return 1;
    case audioMasterGetTime:
      return reinterpret_cast<intptr_t>(FillTimeInfo(value));
    case audioMasterProcessEvents: {
      const VstEvents* events = static_cast<const VstEvents*>(ptr);
      // A null or empty list is still acknowledged but adds nothing to the count.
      if (events && events->numEvents > 0) {
        std::lock_guard<std::mutex> guard(logLock);
        midiFromPlugin += events->numEvents;
      }
      return 1;
    }
    case audioMasterGetSampleRate:
      // The fraction is dropped, since the answer is an integer: 44100.5 is reported as 44100.
      return intptr_t(sampleRate);
    case audioMasterGetBlockSize:
      return blockSize;
    case audioMasterGetCurrentProcessLevel:
      return processLevel;
    case audioMasterGetVendorString:
      if (!ptr)
        return 0;
      CopyBounded(static_cast<char*>(ptr), kVstMaxVendorStrLen, kHostVendorString);
      return 1;
    case audioMasterGetProductString:
      if (!ptr)
        return 0;
      CopyBounded(static_cast<char*>(ptr), kVstMaxProductStrLen, kHostProductString);
      return 1;
    case audioMasterGetVendorVersion:
      return kHostVendorVersion;
    case audioMasterCanDo:
      return ptr && HostCanDo(static_cast<const char*>(ptr)) ? 1 : 0;
    case audioMasterUpdateDisplay:
      return 1;
    default: {
      std::lock_guard<std::mutex> guard(logLock);
      ++unanswered;
      return 0;
    }
  }
}

// Returns the address of a member, so the plugin sees the contents change with the next request.
VstTimeInfo* HostCallback::FillTimeInfo(intptr_t requestedFlags)
{
  const TempoMap& map = tempoMap ? *tempoMap : defaultTempo;
  // Keeps the division below valid when no usable rate has been set.
  const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
  const double seconds = samplePosition / rate;
  timeInfo = VstTimeInfo{};
  timeInfo.samplePos = samplePosition;
  timeInfo.sampleRate = rate;
  timeInfo.nanoSeconds = seconds * 1e9;
  timeInfo.ppqPos = map.QuarterNotesAtSeconds(seconds);
  timeInfo.tempo = map.TempoAtSeconds(seconds);
  timeInfo.timeSigNumerator = map.TimeSignatureNumerator();
  timeInfo.timeSigDenominator = map.TimeSignatureDenominator();
  const double quartersPerBar = 4.0 * timeInfo.timeSigNumerator / timeInfo.timeSigDenominator;
  // The small offset absorbs rounding: a position a hair below 8 quarters in 4/4 would otherwise
  // fall into the bar starting at 4. A position of 9.5 gives a bar start of 8.
  timeInfo.barStartPos = std::floor(timeInfo.ppqPos / quartersPerBar + 1e-9) * quartersPerBar;
  int32_t flags = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid | kVstTimeSigValid;
  if (playing)
    flags |= kVstTransportPlaying;
  if (transportChanged)
    flags |= kVstTransportChanged;
  // Cleared once reported, so the flag appears in one answer for each change.
  transportChanged = false;
  if (requestedFlags & kVstClockValid) {
    // Samples to the next 24-per-quarter MIDI clock.
    const double clocks = timeInfo.ppqPos * 24.0;
    const double toNext = std::ceil(clocks) - clocks;
    // At 120 BPM and 48000 Hz a clock lasts 1000 samples; position 0.51 is clock 12.24, so 0.76 of
    // a clock, or 760 samples, remain. Exactly on a clock the result is 0.
    timeInfo.samplesToNextClock = int32_t(toNext / 24.0 * 60.0 / timeInfo.tempo * rate + 0.5);
    flags |= kVstClockValid;
  }
  timeInfo.flags = flags;
  return &timeInfo;
}

void HostCallback::RecordEdit(int32_t opcode, int32_t index, float value)
{
  std::lock_guard<std::mutex> guard(logLock);
  // A full log keeps its oldest entries and drops new ones; RequestCount goes on counting.
  if (editLog.size() < kMaxEditLogEntries)
    editLog.push_back(HostEditEntry{opcode, index, value});
}

std::vector<HostEditEntry> HostCallback::EditLog() const
{
  // The copy is made under the lock, so the caller can read it while plugin threads keep adding
  // edits.
  std::lock_guard<std::mutex> guard(logLock);
  return editLog;
}

void HostCallback::ClearEditLog()
{
  std::lock_guard<std::mutex> guard(logLock);
  editLog.clear();
}

int64_t HostCallback::RequestCount(int32_t opcode) const
{
  std::lock_guard<std::mutex> guard(logLock);
  // Uses find because indexing would insert an entry, which a const method cannot do.
  auto it = requestCounts.find(opcode);
  return it == requestCounts.end() ? 0 : it->second;
}

int64_t HostCallback::MidiEventsFromPlugin() const
{
  std::lock_guard<std::mutex> guard(logLock);
  return midiFromPlugin;
}

int64_t HostCallback::UnansweredRequests() const
{
  std::lock_guard<std::mutex> guard(logLock);
  return unanswered;
}

}  // namespace hostkit
