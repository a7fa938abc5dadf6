// clap-note-timing: a note-on at a frame inside a block sounds from that
// frame on and not before, as a CLAP note event and as raw MIDI.
// clap-parameter-timing: a parameter value at a frame inside a block changes
// nothing before that frame: two instances playing the same agree bit for
// bit up to it. Instruments also get a note at that frame, after the value,
// so a parameter read when a hit starts shows too.
// clap-event-fuzzing: blocks of random sizes with random notes, MIDI,
// chokes and parameter values in time order, flushes between runs: the output
// stays finite, and every event the plugin sends back is in time order, inside
// the block and of its type's size.
#include <algorithm>
#include <cmath>

#include "tools/validate/ClapParameterChoices.h"
#include "tools/validate/ClapSuite.h"
#include "tools/validate/SampleChecks.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

// Both the activated maximum and the length of every block in the two timing tests, which lets
// them turn an output index into channel and frame by dividing by it.
constexpr uint32_t kBlock = 512;
// Absolute level, about -120 dB, up to which a sample counts as silence.
constexpr double kQuiet = 1e-6;
// Passed to RandomParameterValue by the fuzzing test, for flushed values and for those inside
// blocks.
constexpr uint32_t kValueSteps = 1000;

// Velocity is on the MIDI scale and is divided by 127 for a CLAP note, so 110 becomes about 0.87.
// Pass at least 1, since a MIDI note-on with velocity 0 means note-off.
void AddNoteOn(hostkit::ClapInputEvents* events, bool asMidi, uint32_t time, int16_t key, int velocity)
{
  if (asMidi) {
    const uint8_t on[3] = {0x90, uint8_t(key), uint8_t(velocity)};
    const clap_event_midi midi = hostkit::ClapMidi(time, on);
    events->Add(midi.header);
  } else {
    const clap_event_note note = hostkit::ClapNote(CLAP_EVENT_NOTE_ON, time, 0, key, velocity / 127.0);
    events->Add(note.header);
  }
}

// Records the failure itself, so callers just leave on false; the bench's destructor undoes
// whatever had been started.
bool Started(ClapBench& bench, double rate, Verdict& verdict)
{
  if (!bench.Activate(rate, 1, kBlock)) {
    verdict.Failf("activate(%g, 1, %u) answered false", rate, kBlock);
    return false;
  }
  if (!bench.Start()) {
    verdict.Fail("start_processing answered false");
    return false;
  }
  return true;
}

}  // namespace

// Plays a silent block and then a block with a single note, and searches the second for sound
// before the note's frame. Every note gets a new instance, so no tail of an earlier one can be
// mistaken for early sound.
TestResult RunClapNoteTiming(ClapTestContext& context)
{
  Verdict verdict("clap-note-timing");
  std::unique_ptr<ClapBench> probe = context.NewBench(verdict);
  if (!probe)
    return verdict.Finish("");
  // The bench feeds a tone to audio inputs, which could be heard before the note and spoil the
  // check for silence.
  if (!probe->IsInstrument() || probe->Plugin().AudioPortCount(true) > 0)
    return verdict.Skip("not an instrument without audio input");
  // False stands for a CLAP note and true for MIDI, as AddNoteOn takes it.
  std::vector<bool> dialects;
  if (probe->AcceptsClapNotes())
    dialects.push_back(false);
  if (probe->AcceptsMidi())
    dialects.push_back(true);
  probe.reset();
  int notes = 0;
  // Level 5 gives three rounds in each dialect; a failure ends them all.
  for (bool asMidi : dialects)
    for (int round = 0; round < 1 + context.level / 2 && !verdict.Failed(); ++round) {
      std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
      if (!bench || !Started(*bench, 48000, verdict))
        break;
      const hostkit::ClapInputEvents none;
      // The output of this block is not judged; the note under test falls in the second one.
      bench->Process(kBlock, none);
      // Between 1 and 448: at least one frame before the note can be checked, and at least 64
      // remain for it to sound in.
      const uint32_t frame = 1 + (*context.random)() % (kBlock - 64);
      hostkit::ClapInputEvents events;
      AddNoteOn(&events, asMidi, frame, int16_t(36 + (*context.random)() % 48), 110);
      bench->Process(kBlock, events);
      const std::vector<double> out = bench->LastBlock();
      const char* how = asMidi ? "a MIDI note-on" : "a CLAP note-on";
      for (size_t channel = 0; channel * kBlock < out.size(); ++channel) {
        const double* samples = out.data() + channel * kBlock;
        // Stops short of the note's own frame, where sound is allowed.
        for (uint32_t i = 0; i < frame; ++i)
          if (std::fabs(samples[i]) > kQuiet) {
            verdict.Failf("%s at frame %u sounds at frame %u (channel %zu): events must act at their frame", how, frame,
                          i, channel);
            break;
          }
      }
      // Searches the whole block, so a note that came too early is not also reported as silent.
      const bool sounds = std::any_of(out.begin(), out.end(), [](double s) { return std::fabs(s) > kQuiet; });
      if (!sounds)
        verdict.Failf("%s at frame %u of a %u-frame block makes no sound in that block", how, frame, kBlock);
      ++notes;
      bench->Stop();
      CheckBenchFaults(*bench, verdict);
    }
  // No note and no failure means that the dialect list was empty.
  if (notes == 0 && !verdict.Failed())
    return verdict.Skip("its note port takes neither CLAP notes nor MIDI");
  return verdict.Finish(Format("%d notes at their frames", notes));
}

// For each parameter two new instances play an identical first block. In the second block one of
// them also gets a value change, and the outputs must be equal up to that frame. New instances
// keep one parameter's change from affecting the next one's result.
TestResult RunClapParameterTiming(ClapTestContext& context)
{
  Verdict verdict("clap-parameter-timing");
  std::string error;
  std::unique_ptr<ClapBench> probe = context.NewBench(verdict);
  if (!probe)
    return verdict.Finish("");
  std::vector<clap_param_info> infos;
  // A parameter whose range is a single value cannot be moved, so it is left out.
  for (const clap_param_info& info : WritableParameterInfos(probe->Plugin()))
    if (info.max_value > info.min_value)
      infos.push_back(info);
  // MIDI is used only when the port does not take CLAP notes.
  const bool instrument = probe->IsInstrument(), midi = probe->AcceptsMidi() && !probe->AcceptsClapNotes();
  probe.reset();
  if (infos.empty())
    return verdict.Skip("no parameter a host can change");
  int heard = 0;
  for (const clap_param_info& info : infos) {
    std::unique_ptr<ClapBench> plain = context.NewBench(&error), changed = context.NewBench(&error);
    if (!plain || !changed) {
      verdict.Fail(error);
      break;
    }
    if (!Started(*plain, 48000, verdict) || !Started(*changed, 48000, verdict))
      break;
    // A note (instruments) sounding through both blocks; effects hear their input.
    hostkit::ClapInputEvents first;
    if (instrument)
      AddNoteOn(&first, midi, 0, 45, 120);
    plain->Process(kBlock, first);
    changed->Process(kBlock, first);
    // The default stands in should the query leave the variable untouched.
    double current = info.default_value;
    changed->Plugin().ParameterValue(info.id, &current);
    // Picks the end of the range farther from the current value to make the change as large as
    // possible. In a range of 0 to 1, a value of 0.7 goes to 0 and one of 0.2 goes to 1; a tie
    // goes to the maximum.
    const double target = (current - info.min_value) > (info.max_value - current) ? info.min_value : info.max_value;
    // Between 32 and 479, so there are at least 32 frames before the change to compare and 33 from
    // it on.
    const uint32_t frame = 32 + (*context.random)() % (kBlock - 64);
    hostkit::ClapInputEvents same, change;
    const clap_event_param_value event = hostkit::ClapParamValue(frame, info.id, target, info.cookie);
    // Added before the note at the same frame, so that the note starts with the new value in
    // place.
    change.Add(event.header);
    // Both instances get the same note, which leaves the value as the sole difference between
    // them.
    if (instrument) {
      AddNoteOn(&same, midi, frame, 57, 100);
      AddNoteOn(&change, midi, frame, 57, 100);
    }
    plain->Process(kBlock, same);
    changed->Process(kBlock, change);
    const std::vector<double> a = plain->LastBlock(), b = changed->LastBlock();
    bool after = false;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
      const uint32_t at = uint32_t(i % kBlock);
      // NaN is unequal to itself, so without the second test two matching NaN samples would count
      // as a difference.
      if (a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))
        continue;
      // Ends the comparison for this parameter; the loop then goes on to the next one.
      if (at < frame) {
        verdict.Failf("parameter %u (%s) set to %g at frame %u changed the output at frame %u already", info.id,
                      info.name, target, frame, at);
        break;
      }
      // A difference from the frame on is allowed but not required: a parameter without audible
      // effect does not fail, it is just missing from the `heard` count.
      after = true;
    }
    heard += after ? 1 : 0;
    plain->Stop();
    changed->Stop();
    CheckBenchFaults(*changed, verdict);
  }
  return verdict.Finish(
      Format("%zu parameters moved inside a block, %d of them audible from their frame on", infos.size(), heard));
}

// One instance lives through all runs, being activated and deactivated in each, so state left by
// one run meets the events of the next.
TestResult RunClapEventFuzzing(ClapTestContext& context)
{
  Verdict verdict("clap-event-fuzzing");
  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  std::mt19937& random = *context.random;
  const std::vector<clap_param_info> infos = WritableParameterInfos(bench->Plugin());
  const bool clapNotes = bench->AcceptsClapNotes(), midi = bench->AcceptsMidi();
  constexpr uint32_t kMax = 1024;
  int blocks = 0, sent = 0;
  // Level 5 gives three runs of 35 blocks.
  for (int run = 0; run < 2 + context.level / 3 && !verdict.Failed(); ++run) {
    // Between runs, inactive: values through a flush.
    hostkit::ClapInputEvents flushed;
    // Up to four values, all at time 0 because a flush has no block to place them in.
    for (int i = 0; i < 4 && !infos.empty(); ++i) {
      const clap_param_info& info = infos[random() % infos.size()];
      const double value = RandomParameterValue(random, info, kValueSteps);
      const clap_event_param_value event = hostkit::ClapParamValue(0, info.id, value, info.cookie);
      flushed.Add(event.header);
    }
    // The plugin is inactive here, before its first activation or after the Deactivate that ends a
    // run, so Flush calls it on this thread.
    bench->Flush(flushed);
    if (!bench->Activate(48000, 1, kMax) || !bench->Start()) {
      verdict.Fail("activate or start_processing answered false");
      break;
    }
    for (int block = 0; block < 10 + 5 * context.level && !verdict.Failed(); ++block, ++blocks) {
      const uint32_t frames = 1 + random() % kMax;
      // Between 0 and 11 times, so some blocks carry no event.
      std::vector<uint32_t> times(random() % 12);
      for (uint32_t& t : times)
        t = random() % frames;
      // CLAP requires input events in time order. Sorting the times first means events can be
      // added as they are made; equal times are allowed.
      std::sort(times.begin(), times.end());
      hostkit::ClapInputEvents events;
      for (uint32_t t : times) {
        const int16_t key = int16_t(random() % 128);
        const int16_t channel = int16_t(random() % 16);
        // One time in six tries a parameter, two try a CLAP note and three a MIDI message. A kind
        // the plugin does not offer adds nothing for that time.
        switch (random() % 6) {
          case 0:
            if (!infos.empty()) {
              const clap_param_info& info = infos[random() % infos.size()];
              const double value = RandomParameterValue(random, info, kValueSteps);
              const clap_event_param_value event = hostkit::ClapParamValue(t, info.id, value, info.cookie);
              events.Add(event.header);
            }
            break;
          case 1:
          case 2:
            if (clapNotes) {
              // The second draw happens only if the first misses, so the odds are 8 in 32 for off,
              // 3 in 32 for choke and 21 in 32 for on.
              const uint16_t type = random() % 4 == 0   ? CLAP_EVENT_NOTE_OFF
                                    : random() % 8 == 0 ? CLAP_EVENT_NOTE_CHOKE
                                                        : CLAP_EVENT_NOTE_ON;
              const clap_event_note note = hostkit::ClapNote(type, t, channel, key, double(random() % 128) / 127.0);
              events.Add(note.header);
            }
            break;
          default:
            if (midi) {
              // Note-ons, note-offs, controllers (a learning plugin answers with parameter values), bends.
              static const uint8_t kStatus[] = {0x90, 0x80, 0xB0, 0xB0, 0xE0};
              // The low four bits of each status are zero and take the channel: 0xB0 on channel 5
              // becomes 0xB5. Controllers are listed twice and so make up two in five.
              const uint8_t bytes[3] = {uint8_t(kStatus[random() % 5] | channel), uint8_t(random() % 128),
                                        uint8_t(random() % 128)};
              const clap_event_midi event = hostkit::ClapMidi(t, bytes);
              events.Add(event.header);
            }
        }
      }
      // Counts the events really added, which can be fewer than the times drawn.
      sent += int(events.Size());
      // The seed is never 0, so the outputs start as noise and not as zeros.
      if (bench->Process(frames, events, 1 + uint32_t(block)) == CLAP_PROCESS_ERROR)
        verdict.Failf("process answered ERROR in block %d of run %d", block, run + 1);
      const std::vector<double> out = bench->LastBlock();
      if (FindNonFinite(out.data(), int(out.size())) >= 0)
        verdict.Failf("a NaN or infinite sample in block %d of run %d", block, run + 1);
    }
    // Processing must end before deactivation, and the next run's flush relies on the plugin being
    // inactive.
    bench->Stop();
    bench->Deactivate();
  }
  // Read once, after all runs: the bench holds on to its first guard fault, so damage from an
  // early block still shows here.
  CheckBenchFaults(*bench, verdict);
  return verdict.Finish(Format("%d blocks, %d events in, %zu out", blocks, sent, bench->OutputEvents().Count()));
}

}  // namespace validate
