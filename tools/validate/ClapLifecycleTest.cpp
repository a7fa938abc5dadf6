// clap-call-order: one instance through the calls a host makes, in CLAP's
// order and on CLAP's threads: inactive queries, activate, start_processing,
// blocks, stop and start again, reset, deactivate, destroy.
// clap-activation-cycles: many activate/deactivate cycles at changing rates
// and block bounds, with processing runs inside; reset silences an instrument.
#include <cmath>

#include "tools/validate/ClapSuite.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

// Silence below this counts as none (about -120 dBFS).
constexpr double kQuiet = 1e-6;

// One NaN or infinity makes the result INFINITY. That test is needed because fmax drops a NaN
// operand, which would hide it. No samples give 0.
double Peak(const std::vector<double>& samples)
{
  double peak = 0.0;
  for (double s : samples)
    if (!std::isfinite(s))
      return INFINITY;
    else
      peak = std::fmax(peak, std::fabs(s));
  return peak;
}

// Refills the caller's list and returns that same list. CLAP notes are preferred over MIDI, and
// both forms play key 48 at nearly the same strength (115/127 is about 0.91). An instance that
// takes neither gets an empty list.
hostkit::ClapInputEvents& NoteAtStart(ClapBench& bench, hostkit::ClapInputEvents& events)
{
  events.Clear();
  if (bench.AcceptsClapNotes()) {
    const clap_event_note note = hostkit::ClapNote(CLAP_EVENT_NOTE_ON, 0, 0, 48, 0.9);
    events.Add(note.header);
  } else if (bench.AcceptsMidi()) {
    const uint8_t on[3] = {0x90, 48, 115};
    const clap_event_midi midi = hostkit::ClapMidi(0, on);
    events.Add(midi.header);
  }
  return events;
}

}  // namespace

// Follows one activation with two processing runs; reset is tried only at the end of the first. A
// refused start leaves the loop but still reaches deactivate, while a refused activate returns at
// once, as there is nothing to deactivate.
TestResult RunClapCallOrder(ClapTestContext& context)
{
  Verdict verdict("clap-call-order");
  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  hostkit::ClapPlugin& plugin = bench->Plugin();
  // What a host reads while the instance is inactive.
  for (uint32_t i = 0; i < plugin.ParameterCount(); ++i) {
    clap_param_info info;
    double value;
    if (plugin.ParameterInfo(i, &info))
      plugin.ParameterValue(info.id, &value);
  }
  if (!bench->Activate(48000, 1, 512)) {
    verdict.Fail("activate(48000, 1, 512) answered false");
    return verdict.Finish("");
  }
  // CLAP allows the latency query only once the plugin is being activated or is active, so it
  // cannot join the inactive queries above.
  if (auto* latency = plugin.Extension<clap_plugin_latency>(CLAP_EXT_LATENCY))
    if (latency->get)
      latency->get(bench->Instance());
  hostkit::ClapInputEvents none, note;
  int blocks = 0;
  for (int run = 0; run < 2; ++run) {
    if (!bench->Start()) {
      verdict.Failf("start_processing answered false (run %d)", run + 1);
      break;
    }
    // The sizes touch both bounds given to activate, 1 and 512, with an odd one between.
    const uint32_t sizes[] = {512, 1, 333, 512};
    for (uint32_t frames : sizes) {
      // blocks is not reset between runs, so only the very first block carries the note. No
      // note-off follows, so the key is still held when reset comes, 512 + 1 + 333 + 512 = 1358
      // frames later.
      const hostkit::ClapInputEvents& events = blocks == 0 ? NoteAtStart(*bench, note) : none;
      if (bench->Process(frames, events) == CLAP_PROCESS_ERROR)
        verdict.Failf("process of %u frames answered ERROR", frames);
      ++blocks;
    }
    if (run == 0) {
      bench->Reset();
      if (bench->Process(64, none) == CLAP_PROCESS_ERROR)
        verdict.Fail("process after reset answered ERROR");
      // Asked only of instruments without audio inputs. Non-finite output fails as well, since
      // Peak then answers INFINITY.
      if (bench->IsInstrument() && !plugin.AudioPortCount(true) && Peak(bench->LastBlock()) > kQuiet)
        verdict.Failf("the first block after reset is not silent (peak %g): reset must end every voice",
                      Peak(bench->LastBlock()));
    }
    bench->Stop();
  }
  if (auto* tail = plugin.Extension<clap_plugin_tail>(CLAP_EXT_TAIL))
    if (tail->get)
      tail->get(bench->Instance());
  bench->Deactivate();
  CheckBenchFaults(*bench, verdict);
  return verdict.Finish(Format("%d blocks in two processing runs", blocks));
}

TestResult RunClapActivationCycles(ClapTestContext& context)
{
  Verdict verdict("clap-activation-cycles");
  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  // A reference, so each draw advances the context's generator; a copy would leave it where it
  // was.
  std::mt19937& random = *context.random;
  const int cycles = 2 + context.level;
  hostkit::ClapInputEvents none, note;
  // A failure is noticed only between cycles, so the cycle that failed still stops and deactivates
  // first.
  for (int cycle = 0; cycle < cycles && !verdict.Failed(); ++cycle) {
    const double rate = kClapSampleRates[random() % (sizeof kClapSampleRates / sizeof kClapSampleRates[0])];
    const uint32_t maxFrames = kClapBlockSizes[random() % (sizeof kClapBlockSizes / sizeof kClapBlockSizes[0])];
    // Gives 1 to maxFrames. With maxFrames 512 and a remainder of 99, minFrames is 100, and the
    // block sizes below are 100 + (0 to 412), so 100 to 512. Equal bounds leave a modulus of 1 and
    // one fixed size.
    const uint32_t minFrames = 1 + random() % maxFrames;
    if (!bench->Activate(rate, minFrames, maxFrames)) {
      verdict.Failf("activate(%g, %u, %u) answered false in cycle %d", rate, minFrames, maxFrames, cycle + 1);
      break;
    }
    // The cycles hold 1, 2, 3, then again 1 runs, so restarts within one activation are covered
    // from the second cycle on.
    for (int run = 0; run < 1 + cycle % 3; ++run) {
      if (!bench->Start()) {
        verdict.Failf("start_processing answered false in cycle %d", cycle + 1);
        break;
      }
      for (int block = 0; block < 4; ++block) {
        const uint32_t frames = minFrames + random() % (maxFrames - minFrames + 1);
        const hostkit::ClapInputEvents& events = block == 0 ? NoteAtStart(*bench, note) : none;
        if (bench->Process(frames, events) == CLAP_PROCESS_ERROR)
          verdict.Failf("process answered ERROR in cycle %d", cycle + 1);
        if (!std::isfinite(Peak(bench->LastBlock())))
          verdict.Failf("non-finite output in cycle %d (rate %g, %u frames)", cycle + 1, rate, frames);
      }
      bench->Stop();
    }
    bench->Deactivate();
  }
  CheckBenchFaults(*bench, verdict);
  return verdict.Finish(Format("%d cycles", cycles));
}

}  // namespace validate
