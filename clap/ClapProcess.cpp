// The block walk: the host's events in time order, the block split at every
// parameter change, the plugin's notices back to the host. The host's lists
// are read before plugLock is taken and written after it is released, so no
// host function runs under the lock; nothing here allocates.

#include <cmath>
#include <cstring>
#include <mutex>

#include "clap/ClapCalls.h"
#include "clap/IAudioPluginClap.h"

namespace {
using Guard = std::lock_guard<IReentrantLock>;

constexpr uint8_t kNoteOn = 0x90;

// A note-on of velocity x (0..1) as a MIDI note-on: x = v/127 gives v back
// exactly. A CLAP note-on of velocity 0 is still a note: it plays as the
// softest MIDI one, never as a note-off.
uint8_t MidiVelocity(double velocity)
{
  if (!(velocity > 0.0))
    return 1;
  const double scaled = std::floor((velocity > 1.0 ? 1.0 : velocity) * 127.0 + 0.5);
  return scaled < 1.0 ? 1 : static_cast<uint8_t>(scaled);
}

template <typename Event>
const Event* EventAs(const clap_event_header* header)
{
  return header->size >= sizeof(Event) ? reinterpret_cast<const Event*>(header) : nullptr;
}

// Our one note port is port 0; -1 addresses every port.
bool ForOurPort(int port)
{
  return port == 0 || port == -1;
}

// Scoped claim of the block walk by the calling thread.
class Walking
{
public:
  explicit Walking(std::atomic<uintptr_t>& walker) : walker(walker)
  {
    walker.store(IReentrantLock::CurrentThreadTag());
  }
  ~Walking() { walker.store(0); }
  Walking(const Walking&) = delete;
  Walking& operator=(const Walking&) = delete;

private:
  std::atomic<uintptr_t>& walker;
};
}  // namespace

int IAudioPluginClap::CopyInputEvents(const clap_input_events* in)
{
  if (!in || !in->size || !in->get)
    return 0;
  const uint32_t total = in->size(in);
  int count = 0;
  for (uint32_t i = 0; i < total; ++i) {
    const clap_event_header* header = in->get(in, i);
    if (!header || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
      continue;
    InputEvent event;
    event.time = header->time;
    if (header->type == CLAP_EVENT_NOTE_ON) {
      // Note-offs and chokes are not read at all: a hit always rings out.
      const clap_event_note* note = EventAs<clap_event_note>(header);
      if (!note || !ForOurPort(note->port_index) || note->key < 0 || note->key > 127)
        continue;
      const int channel = note->channel >= 0 && note->channel < 16 ? note->channel : 0;
      event.midi[0] = static_cast<uint8_t>(kNoteOn | channel);
      event.midi[1] = static_cast<uint8_t>(note->key);
      event.midi[2] = MidiVelocity(note->velocity);
    } else if (header->type == CLAP_EVENT_MIDI) {
      const clap_event_midi* midi = EventAs<clap_event_midi>(header);
      if (!midi || midi->port_index != 0)
        continue;
      std::memcpy(event.midi, midi->data, sizeof(event.midi));
    } else if (header->type == CLAP_EVENT_PARAM_VALUE) {
      const clap_event_param_value* param = EventAs<clap_event_param_value>(header);
      if (!param || param->param_id >= static_cast<clap_id>(ParameterCount()) || !std::isfinite(param->value))
        continue;
      event.kind = InputEvent::Kind::Param;
      event.param = param->param_id;
      event.value = param->value;
    } else {
      continue;
    }
    if (count == kMaxInputEvents) {
      droppedInputEvents.fetch_add(1);
      continue;
    }
    inputEvents[count++] = event;
  }
  return count;
}

void IAudioPluginClap::ApplyParamEvent(const InputEvent& event)
{
  const IParameter* parameter = Parameter(static_cast<int>(event.param));
  if (!parameter)
    return;
  // Stepped parameters take whole values; the host is not told its own change.
  MoveParameter(static_cast<int>(event.param), parameter->SnappedToStep(event.value), false, false);
}

void IAudioPluginClap::DeliverMidi(const InputEvent& event, int segmentStart)
{
  IMidiEvent message;
  message.sampleOffset = static_cast<int32_t>(event.time) - segmentStart;
  message.statusByte = event.midi[0];
  message.dataByte1 = event.midi[1];
  message.dataByte2 = event.midi[2];
  HandleMidiMessage(&message);
}

namespace {
// The host's channel pointers moved on by `offset` frames; channels it did not
// hand over stay null (the plugin then renders into its own buffer).
template <typename Sample>
Sample** Advance(Sample** host, uint32_t hostChannels, std::vector<Sample*>& piece, int offset)
{
  for (size_t c = 0; c < piece.size(); ++c)
    piece[c] = host && c < hostChannels && host[c] ? host[c] + offset : nullptr;
  return piece.data();
}

void RenderPiece(IAudioPlugin& plug, float** outputs, int frames)
{
  plug.BindInputs(0, static_cast<float**>(nullptr), frames);
  plug.BindOutputs(plug.OutputCount(), outputs);
  plug.RenderFloatBlock(frames);
}

void RenderPiece(IAudioPlugin& plug, double** outputs, int frames)
{
  plug.BindInputs(0, static_cast<double**>(nullptr), frames);
  plug.BindOutputs(plug.OutputCount(), outputs);
  plug.RenderDoubleBlock(frames);
}
}  // namespace

// Frames from..to of the block, in pieces the conversion buffers hold.
template <typename Sample>
void IAudioPluginClap::RenderSegment(Sample** host, uint32_t hostChannels, int from, int to)
{
  std::vector<Sample*>& piece = PieceOutputs(host);
  const int limit = MaxBlockFrames();
  for (int done = from; done < to; done += limit) {
    const int frames = to - done < limit ? to - done : limit;
    RenderPiece(*this, Advance(host, hostChannels, piece, done), frames);
  }
}

clap_process_status IAudioPluginClap::Process(const clap_process* process)
{
  if (!process || !active.load())
    return CLAP_PROCESS_ERROR;
  const int frames = static_cast<int>(process->frames_count > INT32_MAX ? INT32_MAX : process->frames_count);
  clap_audio_buffer* output = process->audio_outputs_count > 0 ? process->audio_outputs : nullptr;
  float** host32 = output ? output->data32 : nullptr;
  double** host64 = output && !host32 ? output->data64 : nullptr;
  const uint32_t channels = output ? output->channel_count : 0;
  // Channels we have no buffer of our own for are silenced, not left as they were.
  for (uint32_t c = static_cast<uint32_t>(OutputCount()); c < channels; ++c) {
    if (host32 && host32[c])
      std::memset(host32[c], 0, sizeof(float) * static_cast<size_t>(frames));
    if (host64 && host64[c])
      std::memset(host64[c], 0, sizeof(double) * static_cast<size_t>(frames));
  }
  if (output)
    output->constant_mask = 0;

  const int eventCount = CopyInputEvents(process->in_events);
  outputCount = 0;
  lastOutputTime = 0;
  {
    Walking walk(walker);
    Guard hold(plugLock);
    DrainNotices(0);
    int segmentStart = 0;
    const uint32_t lastFrame = frames > 0 ? static_cast<uint32_t>(frames - 1) : 0;
    for (int i = 0; i < eventCount; ++i) {
      InputEvent& event = inputEvents[i];
      // Times beyond the block (a host error) play at its last frame.
      uint32_t at = event.time > lastFrame ? lastFrame : event.time;
      if (at < static_cast<uint32_t>(segmentStart))
        at = static_cast<uint32_t>(segmentStart);
      event.time = at;
      currentEventTime = at;
      if (event.kind == InputEvent::Kind::Param) {
        // Everything before the change renders with the old value.
        if (host32)
          RenderSegment(host32, channels, segmentStart, static_cast<int>(at));
        else
          RenderSegment(host64, channels, segmentStart, static_cast<int>(at));
        segmentStart = static_cast<int>(at);
        ApplyParamEvent(event);
      } else {
        DeliverMidi(event, segmentStart);
      }
    }
    if (host32 || !host64)
      RenderSegment(host32, channels, segmentStart, frames);
    else
      RenderSegment(host64, channels, segmentStart, frames);
  }
  PushOutputs(process->out_events);
  return CLAP_PROCESS_CONTINUE;
}

void IAudioPluginClap::Flush(const clap_input_events* in, const clap_output_events* out)
{
  const int eventCount = CopyInputEvents(in);
  outputCount = 0;
  lastOutputTime = 0;
  {
    Walking walk(walker);
    Guard hold(plugLock);
    DrainNotices(0);
    currentEventTime = 0;
    // No block, no sound: only the parameter changes count.
    for (int i = 0; i < eventCount; ++i) {
      if (inputEvents[i].kind == InputEvent::Kind::Param)
        ApplyParamEvent(inputEvents[i]);
    }
  }
  PushOutputs(out);
}

// Notices to the host ------------------------------------------------------------------

void IAudioPluginClap::DrainNotices(uint32_t time)
{
  flushWanted.store(false);
  Notice notice;
  while (notices.Pop(&notice))
    AddOutput(notice, time);
  uint32_t lostEnds = lostGestureEnds.exchange(0);
  for (int param = 0; lostEnds != 0; ++param, lostEnds >>= 1) {
    if (lostEnds & 1u) {
      Notice end;
      end.kind = NoticeKind::End;
      end.param = param;
      AddOutput(end, time);
    }
  }
}

void IAudioPluginClap::AddGesture(uint16_t type, int param, uint32_t time)
{
  clap_event_param_gesture& gesture = outputEvents[outputCount++].gesture;
  gesture.header.size = sizeof(clap_event_param_gesture);
  gesture.header.time = time;
  gesture.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  gesture.header.type = type;
  gesture.header.flags = 0;
  gesture.param_id = static_cast<clap_id>(param);
}

// Every begin gets its end, a value from the editor outside a gesture gets a
// gesture of its own, and a learned controller's value goes out unrecorded.
void IAudioPluginClap::AddOutput(const Notice& notice, uint32_t time)
{
  if (notice.param < 0 || notice.param >= ParameterCount() || notice.param >= 32)
    return;
  const uint32_t bit = 1u << notice.param;
  if (time < lastOutputTime)
    time = lastOutputTime;
  lastOutputTime = time;
  const int room = kMaxOutputEvents - outputCount;
  switch (notice.kind) {
    case NoticeKind::Begin:
      if ((openGestures & bit) || room < 2)  // room for its end stays
        return;
      AddGesture(CLAP_EVENT_PARAM_GESTURE_BEGIN, notice.param, time);
      openGestures |= bit;
      return;
    case NoticeKind::End:
      if (!(openGestures & bit))
        return;
      if (room < 1) {
        lostGestureEnds.fetch_or(bit);  // ends in the next call
        return;
      }
      AddGesture(CLAP_EVENT_PARAM_GESTURE_END, notice.param, time);
      openGestures &= ~bit;
      return;
    case NoticeKind::Value:
      break;
  }
  const bool framed = !notice.fromController && !(openGestures & bit);
  if (room < (framed ? 4 : 2))
    return;
  if (framed)
    AddGesture(CLAP_EVENT_PARAM_GESTURE_BEGIN, notice.param, time);
  clap_event_param_value& value = outputEvents[outputCount++].value;
  std::memset(&value, 0, sizeof(value));
  value.header.size = sizeof(clap_event_param_value);
  value.header.time = time;
  value.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  value.header.type = CLAP_EVENT_PARAM_VALUE;
  value.header.flags = notice.fromController ? static_cast<uint32_t>(CLAP_EVENT_DONT_RECORD) : 0u;
  value.param_id = static_cast<clap_id>(notice.param);
  value.cookie = nullptr;
  value.note_id = -1;
  value.port_index = -1;
  value.channel = -1;
  value.key = -1;
  value.value = notice.plain;
  if (framed)
    AddGesture(CLAP_EVENT_PARAM_GESTURE_END, notice.param, time);
}

void IAudioPluginClap::PushOutputs(const clap_output_events* out)
{
  if (out && out->try_push) {
    for (int i = 0; i < outputCount; ++i)
      out->try_push(out, &outputEvents[i].header);
  }
  outputCount = 0;
}
