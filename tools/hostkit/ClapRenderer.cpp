/*
 * Renders a timeline of events through a CLAP plugin and hands the audio to a sink block by block.
 * Run checks the settings, activates the plugin on the calling thread and waits for a second
 * thread running RunBlocks, where processing starts and stops. Each pass of that loop gathers the
 * events of one block, builds a transport for its first frame, calls the plugin and passes the
 * output on. The events must arrive sorted by frame, because one index walks through them across
 * all blocks.
 */
#include "tools/hostkit/ClapRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "tools/hostkit/Failure.h"

namespace hostkit {

namespace {

constexpr uint32_t kMaxChannels = 256;
constexpr int kMaxBlockFrames = 1 << 20;

// Without a tempo map the position advances two quarter notes a second: frame 72000 at 48000 Hz is
// 1.5 seconds, so beat 3.
clap_event_transport Transport(const TempoMap* tempo, int64_t frame, double sampleRate)
{
  clap_event_transport t;
  std::memset(&t, 0, sizeof t);
  t.header.size = sizeof t;
  t.header.type = CLAP_EVENT_TRANSPORT;
  const double seconds = double(frame) / sampleRate;
  const double beats = tempo ? tempo->QuarterNotesAtSeconds(seconds) : seconds * 2.0;
  t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
            CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
  // Positions are fixed point in CLAP, so the factor is applied before rounding to the nearest
  // step.
  t.song_pos_beats = clap_beattime(std::llround(beats * double(CLAP_BEATTIME_FACTOR)));
  t.song_pos_seconds = clap_sectime(std::llround(seconds * double(CLAP_SECTIME_FACTOR)));
  t.tempo = tempo ? tempo->TempoAtSeconds(seconds) : 120.0;
  t.tsig_num = uint16_t(tempo ? tempo->TimeSignatureNumerator() : 4);
  t.tsig_denom = uint16_t(tempo ? tempo->TimeSignatureDenominator() : 4);
  // Beats are quarter notes whatever the denominator, so a 6/8 bar lasts 6 * 4 / 8 = 3 of them; at
  // beat 7.5 the bar number is 2 and that bar starts at beat 6.
  const double beatsPerBar = double(t.tsig_num) * 4.0 / double(t.tsig_denom ? t.tsig_denom : 4);
  t.bar_number = int32_t(std::floor(beats / beatsPerBar));
  t.bar_start = clap_beattime(std::llround(t.bar_number * beatsPerBar * double(CLAP_BEATTIME_FACTOR)));
  return t;
}

}  // namespace

double ClapPlainValue(const clap_param_info& info, double normalized)
{
  // Values outside 0..1 land on the nearer end of the range. For a stepped range of 0..4, 0.6
  // gives 2.4 and is rounded to 2.
  const double value = info.min_value + std::clamp(normalized, 0.0, 1.0) * (info.max_value - info.min_value);
  return (info.flags & CLAP_PARAM_IS_STEPPED) ? std::round(value) : value;
}

bool ClapRenderer::Run(ClapPlugin& plugin, double sampleRate, const std::vector<TimelineEvent>& sortedEvents,
                       const ClapRenderSettings& settings, const RenderSink& sink, std::string* error)
{
  const RenderSettings& base = settings.base;
  if (base.blockSizes.empty())
    return Fail(error, "no block sizes given");
  for (int size : base.blockSizes)
    if (size < 0 || size > kMaxBlockFrames)
      return Fail(error, "block size " + std::to_string(size) + " is out of range");
  // RunBlocks skips zero sizes without advancing, so a list of zeros alone would keep its loop
  // running forever.
  if (*std::max_element(base.blockSizes.begin(), base.blockSizes.end()) < 1)
    return Fail(error, "block sizes must include one above 0");
  const uint32_t channels = plugin.OutputChannels();
  if (channels < 1 || channels > kMaxChannels)
    return Fail(error, "the plugin's main output has " + std::to_string(channels) + " channels");

  // With the Preferred setting, a plugin that has no input note port, or whose port query fails,
  // gets raw MIDI.
  bool clapNotes = settings.notes == ClapNoteDialect::Clap;
  if (settings.notes == ClapNoteDialect::Preferred) {
    clap_note_port_info port;
    clapNotes = plugin.NotePortCount(true) > 0 && plugin.NotePort(0, true, &port) &&
                port.preferred_dialect == CLAP_NOTE_DIALECT_CLAP;
  }
  if (auto* render = plugin.Extension<clap_plugin_render>(CLAP_EXT_RENDER))
    if (render->set)
      render->set(plugin.Instance(),
                  base.processLevel == kVstProcessLevelOffline ? CLAP_RENDER_OFFLINE : CLAP_RENDER_REALTIME);

  // Zero entries are left out of the lower bound: sizes 0, 64 and 512 activate with 64 and 512.
  int smallest = LargestBlock(base.blockSizes);
  for (int size : base.blockSizes)
    if (size > 0)
      smallest = std::min(smallest, size);
  if (!plugin.Activate(sampleRate, uint32_t(smallest), uint32_t(LargestBlock(base.blockSizes))))
    return Fail(error, "activate answered false");
  bool ok = false;
  // The audio thread writes this and ok; both are read only after the join, so they need no lock.
  std::string threadError;
  // The audio role lives on a thread of its own, as in a real host.
  std::thread audio([&] { ok = RunBlocks(plugin, sortedEvents, settings, clapNotes, sink, &threadError); });
  audio.join();
  // Deactivation comes before the result is looked at, so a failed render leaves the plugin
  // inactive too.
  plugin.Deactivate();
  if (!ok)
    return Fail(error, threadError);
  return true;
}

bool ClapRenderer::RunBlocks(ClapPlugin& plugin, const std::vector<TimelineEvent>& events,
                             const ClapRenderSettings& settings, bool clapNotes, const RenderSink& sink,
                             std::string* error)
{
  // Declared first so that the scope covers everything from the buffers to the stop call.
  ClapHost::AudioScope audioScope(plugin.Host());
  const RenderSettings& base = settings.base;
  const uint32_t channels = plugin.OutputChannels();
  const int maxFrames = LargestBlock(base.blockSizes);
  ClapPortBuffers inputs(plugin, true, maxFrames, base.doublePrecision);
  ClapPortBuffers outputs(plugin, false, maxFrames, base.doublePrecision);
  std::vector<float>* floats = outputs.Floats(0);
  std::vector<double>* doubles = outputs.Doubles(0);

  // Looked up once here, so that parameter events in the loop find their id, range and cookie by
  // index.
  std::vector<clap_param_info> infos(plugin.ParameterCount());
  for (uint32_t i = 0; i < infos.size(); ++i)
    plugin.ParameterInfo(i, &infos[i]);

  if (!plugin.StartProcessing())
    return Fail(error, "start_processing answered false");
  processCalls = 0;
  ClapInputEvents input;
  // The fixed seed makes the noise repeat from run to run. It must not be zero, since the shifts
  // and XORs below would then yield zero forever.
  uint32_t noise = 0x12345678u;
  // Both carry over between blocks: next is the first event not yet handled, cursor counts through
  // the block sizes.
  size_t next = 0, cursor = 0;
  bool ok = true;
  std::vector<const float*> floatView(channels);
  std::vector<const double*> doubleView(channels);
  for (int64_t position = 0; ok && position < base.totalFrames;) {
    // The sizes are used in rotation and the last block is cut to what remains: 64, 0 and 512 over
    // 1000 frames give blocks of 64, 512, 64 and 360.
    const int64_t blockFrames =
        std::min<int64_t>(base.blockSizes[cursor++ % base.blockSizes.size()], base.totalFrames - position);
    if (blockFrames == 0)
      continue;  // CLAP has no empty process calls
    input.Clear();
    // An event at the block's end frame waits for the next block. With position 512 and 256
    // frames, frame 600 gets time 88, while frame 768 comes next time at 0. Events at or beyond
    // totalFrames are not sent.
    for (; next < events.size() && events[next].frame < position + blockFrames; ++next) {
      const TimelineEvent& event = events[next];
      // Frames before the block, such as negative ones at the start, are moved to its first frame.
      const uint32_t time = uint32_t(std::max<int64_t>(0, event.frame - position));
      if (event.kind == TimelineEvent::Parameter) {
        if (event.parameter >= 0 && size_t(event.parameter) < infos.size()) {
          const clap_param_info& info = infos[size_t(event.parameter)];
          const clap_event_param_value value =
              ClapParamValue(time, info.id, ClapPlainValue(info, event.value), info.cookie);
          input.Add(value.header);
        }
        continue;
      }
      if (event.kind == TimelineEvent::SysEx) {
        clap_event_midi_sysex sysex;
        std::memset(&sysex, 0, sizeof sysex);
        sysex.header = {uint32_t(sizeof sysex), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
        // Points into the caller's timeline, which stays alive because Run waits for this thread.
        sysex.buffer = event.sysex.data();
        sysex.size = uint32_t(event.sysex.size());
        input.Add(sysex.header);
        continue;
      }
      const uint8_t status = event.midi[0] & 0xF0;
      const int16_t channel = int16_t(event.midi[0] & 0x0F);
      if (clapNotes && (status == 0x90 || status == 0x80)) {
        // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
        const bool on = status == 0x90 && event.midi[2] > 0;
        const clap_event_note note = ClapNote(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, time, channel,
                                              int16_t(event.midi[1]), double(event.midi[2]) / 127.0);
        input.Add(note.header);
      } else {
        // Controllers, pitch bend and the other channel messages go this way even when notes are
        // sent as CLAP events.
        const clap_event_midi midi = ClapMidi(time, event.midi);
        input.Add(midi.header);
      }
    }
    const clap_event_transport transport = Transport(settings.tempo, position, plugin.SampleRate());
    inputs.Clear(size_t(blockFrames));
    outputs.Clear(size_t(blockFrames));
    // Noise goes into the output buffers after they are cleared and before the plugin runs, so
    // samples the plugin fails to write reach the sink as noise and not as silence.
    for (uint32_t c = 0; c < channels; ++c)
      for (int64_t i = 0; base.noiseFill && i < blockFrames; ++i) {
        float value = 0.0f;
        if (base.noiseFill) {
          noise ^= noise << 13;
          noise ^= noise >> 17;
          noise ^= noise << 5;
          // Scales the signed 32-bit range to -1..1; 0x40000000 becomes 0.5.
          value = float(int32_t(noise)) * (1.0f / 2147483648.0f);
        }
        floats[c][size_t(i)] = value;
        doubles[c][size_t(i)] = value;
      }
    clap_process process;
    std::memset(&process, 0, sizeof process);
    process.steady_time = position;
    process.frames_count = uint32_t(blockFrames);
    process.transport = &transport;
    process.audio_inputs = inputs.Buffers();
    process.audio_inputs_count = inputs.Count();
    process.audio_outputs = outputs.Buffers();
    process.audio_outputs_count = outputs.Count();
    process.in_events = input.List();
    process.out_events = output.List();
    output.Begin(uint32_t(blockFrames));
    ++processCalls;
    // Only ERROR ends the render; other answers, sleep included, are treated alike. The failing
    // call is already counted, and its block does not reach the sink.
    if (plugin.Process(process) == CLAP_PROCESS_ERROR) {
      ok = false;
      Fail(error, "process answered ERROR at frame " + std::to_string(position));
      break;
    }
    for (uint32_t c = 0; c < channels; ++c) {
      floatView[c] = floats[c].data();
      doubleView[c] = doubles[c].data();
    }
    // The sink gets one non-null array, the one matching the precision, and its pointers cover
    // just this block.
    if (!sink(base.doublePrecision ? nullptr : floatView.data(), base.doublePrecision ? doubleView.data() : nullptr,
              int(blockFrames))) {
      ok = false;
      Fail(error, "writing the rendered audio failed");
    }
    position += blockFrames;
  }
  // Errors inside the loop leave it by break or by ok, not by return, so a started plugin reaches
  // this call.
  plugin.StopProcessing();
  return ok;
}

}  // namespace hostkit
