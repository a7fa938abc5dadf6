/*
 * Builds CLAP event records and provides the input and output lists a plugin reaches through C
 * callbacks. Both lists pack records of varying size into a vector of 64-bit words and find them
 * by byte offset, which stays valid when the vector grows. The input list is filled before the
 * plugin is called; the output list needs Begin before each call, because pushes are checked
 * against that call's length.
 */
#include "tools/hostkit/ClapEvents.h"

#include <cstring>

namespace hostkit {

namespace {

clap_event_header Header(uint16_t type, uint32_t size, uint32_t time)
{
  clap_event_header header;
  header.size = size;
  header.time = time;
  header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  header.type = type;
  header.flags = 0;
  return header;
}

}  // namespace

clap_event_note ClapNote(uint16_t type, uint32_t time, int16_t channel, int16_t key, double velocity)
{
  clap_event_note note;
  // Clears fields that are not set below, so no stray bytes go out with the record.
  std::memset(&note, 0, sizeof note);
  note.header = Header(type, sizeof note, time);
  // A note id of -1 means unspecified in CLAP; the note is then matched by port, channel and key.
  note.note_id = -1;
  note.port_index = 0;
  note.channel = channel;
  note.key = key;
  note.velocity = velocity;
  return note;
}

clap_event_midi ClapMidi(uint32_t time, const uint8_t bytes[3])
{
  clap_event_midi midi;
  std::memset(&midi, 0, sizeof midi);
  midi.header = Header(CLAP_EVENT_MIDI, sizeof midi, time);
  midi.port_index = 0;
  std::memcpy(midi.data, bytes, 3);
  return midi;
}

clap_event_param_value ClapParamValue(uint32_t time, clap_id id, double value, void* cookie)
{
  clap_event_param_value event;
  std::memset(&event, 0, sizeof event);
  event.header = Header(CLAP_EVENT_PARAM_VALUE, sizeof event, time);
  event.param_id = id;
  event.cookie = cookie;
  // -1 is CLAP's wildcard: the value applies to the parameter as a whole, not to one note, port,
  // channel or key.
  event.note_id = -1;
  event.port_index = -1;
  event.channel = -1;
  event.key = -1;
  event.value = value;
  return event;
}

uint32_t ClapCoreEventSize(uint16_t type)
{
  switch (type) {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE:
    case CLAP_EVENT_NOTE_END:
      return sizeof(clap_event_note);
    case CLAP_EVENT_NOTE_EXPRESSION:
      return sizeof(clap_event_note_expression);
    case CLAP_EVENT_PARAM_VALUE:
      return sizeof(clap_event_param_value);
    case CLAP_EVENT_PARAM_MOD:
      return sizeof(clap_event_param_mod);
    case CLAP_EVENT_PARAM_GESTURE_BEGIN:
    case CLAP_EVENT_PARAM_GESTURE_END:
      return sizeof(clap_event_param_gesture);
    case CLAP_EVENT_TRANSPORT:
      return sizeof(clap_event_transport);
    case CLAP_EVENT_MIDI:
      return sizeof(clap_event_midi);
    case CLAP_EVENT_MIDI_SYSEX:
      return sizeof(clap_event_midi_sysex);
    case CLAP_EVENT_MIDI2:
      return sizeof(clap_event_midi2);
  }
  return 0;
}

ClapInputEvents::ClapInputEvents()
{
  // The callbacks find the object through this pointer, so it must not move while a plugin holds
  // the list.
  list.ctx = this;
  list.size = &SizeOf;
  list.get = &Get;
}

void ClapInputEvents::Add(const clap_event_header& event)
{
  const size_t offset = storage.size() * sizeof(uint64_t);
  // Rounds up to whole words to keep the next record 8-aligned: 20 bytes take 3 words, so the next
  // one starts 24 bytes on. The event must be the head of a complete record, since event.size
  // bytes are copied from its address.
  storage.resize(storage.size() + (event.size + 7) / 8);
  std::memcpy(reinterpret_cast<uint8_t*>(storage.data()) + offset, &event, event.size);
  offsets.push_back(offset);
}

void ClapInputEvents::Clear()
{
  // Pointers handed out by Get end here, and an Add that grows the storage ends them too. The
  // out-of-range count is kept.
  storage.clear();
  offsets.clear();
}

uint32_t CLAP_ABI ClapInputEvents::SizeOf(const clap_input_events* list)
{
  return uint32_t(static_cast<const ClapInputEvents*>(list->ctx)->offsets.size());
}

const clap_event_header* CLAP_ABI ClapInputEvents::Get(const clap_input_events* list, uint32_t index)
{
  auto* self = static_cast<ClapInputEvents*>(list->ctx);
  if (index >= self->offsets.size()) {
    ++self->outOfRange;
    return nullptr;
  }
  return reinterpret_cast<const clap_event_header*>(reinterpret_cast<const uint8_t*>(self->storage.data()) +
                                                    self->offsets[index]);
}

ClapOutputEvents::ClapOutputEvents()
{
  list.ctx = this;
  list.try_push = &TryPush;
}

// Resets the time checks but keeps the stored events, so events of several calls pile up until
// ClearEvents, each with a time relative to its own call.
void ClapOutputEvents::Begin(uint32_t framesInCall)
{
  frames = framesInCall;
  lastTime = 0;
  anyInCall = false;
}

void ClapOutputEvents::Fault(const std::string& what)
{
  // Only the first description is kept; later faults just raise the count.
  if (faults++ == 0)
    firstFault = what;
}

bool CLAP_ABI ClapOutputEvents::TryPush(const clap_output_events* list, const clap_event_header* event)
{
  auto* self = static_cast<ClapOutputEvents*>(list->ctx);
  // A null event or one shorter than its header cannot be copied and is refused. Other faults are
  // recorded, yet the event is still stored and the push succeeds.
  if (!event) {
    self->Fault("pushed a null event");
    return false;
  }
  if (event->size < sizeof(clap_event_header)) {
    self->Fault("pushed an event of size " + std::to_string(event->size) + ", smaller than its header");
    return false;
  }
  // Built only for a fault: a push must not allocate on the audio thread.
  auto what = [event] { return "output event of type " + std::to_string(event->type); };
  if (event->space_id == CLAP_CORE_EVENT_SPACE_ID) {
    const uint32_t expected = ClapCoreEventSize(event->type);
    if (expected == 0)
      self->Fault(what() + " is no core event type");
    else if (event->size != expected)
      self->Fault(what() + " declares size " + std::to_string(event->size) + ", not " + std::to_string(expected));
  }
  // NOTE_END's time is not read by hosts; every other event is placed in the block.
  const bool timed = !(event->space_id == CLAP_CORE_EVENT_SPACE_ID && event->type == CLAP_EVENT_NOTE_END);
  if (timed) {
    // In a call of 64 frames, time 63 passes and 64 is a fault; with no frames only time 0 passes.
    if ((self->frames > 0 && event->time >= self->frames) || (self->frames == 0 && event->time != 0))
      self->Fault(what() + " at frame " + std::to_string(event->time) + " lies outside a call of " +
                  std::to_string(self->frames) + " frames");
    // Equal times are allowed. The last time also follows a step back, so 10, 5, 7 counts as one
    // fault.
    if (self->anyInCall && event->time < self->lastTime)
      self->Fault(what() + " at frame " + std::to_string(event->time) + " was pushed after one at frame " +
                  std::to_string(self->lastTime));
    self->lastTime = event->time;
    self->anyInCall = true;
  }
  const size_t offset = self->storage.size() * sizeof(uint64_t);
  self->storage.resize(self->storage.size() + (event->size + 7) / 8);
  std::memcpy(reinterpret_cast<uint8_t*>(self->storage.data()) + offset, event, event->size);
  self->offsets.push_back(offset);
  return true;
}

void ClapOutputEvents::Reserve(size_t bytes)
{
  storage.reserve(storage.size() + bytes / 8 + 1);
  // An accepted record is at least as large as its header, so this covers the largest number of
  // events that fit in the bytes.
  offsets.reserve(offsets.size() + bytes / sizeof(clap_event_header) + 1);
}

void ClapOutputEvents::ClearEvents()
{
  // The fault count and the first description survive, as they cover the object's whole life.
  storage.clear();
  offsets.clear();
}

}  // namespace hostkit
