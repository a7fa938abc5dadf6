// clap-audio: two instances play the same notes (instruments) or the same
// input (effects) in blocks of changing sizes, over outputs holding different
// noise: every sample is written, finite and not subnormal, nothing lands
// past the buffers, and a constant_mask bit is set only on a constant channel;
// in 32-bit samples and, when every port offers them, in 64-bit ones.
// clap-process-allocations: no heap allocation or release on the audio
// thread in start_processing, process (with events) or stop_processing.

#include "tools/validate/AllocationCounter.h"
#include "tools/validate/ClapParameterChoices.h"
#include "tools/validate/ClapSuite.h"
#include "tools/validate/SampleChecks.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

// Largest block both tests ask for and the size given to activate. The bench sizes its buffers
// from it, so a greater frame count would run past them.
constexpr uint32_t kMaxFrames = 1024;

// Notes on random frames of a block, in the dialect the bench takes.
void AddNotes(ClapBench& bench, std::mt19937& random, uint32_t frames, hostkit::ClapInputEvents* events)
{
  // Effects leave before any random number is drawn. An instrument gets a note-on in about one
  // block of three, and no note-off follows, so notes may overlap from block to block.
  if (!bench.IsInstrument() || random() % 3 != 0)
    return;
  const uint32_t time = random() % frames;
  // Keys run from 24 to 95.
  const int16_t key = int16_t(24 + random() % 72);
  // With both dialects a coin picks one; with CLAP notes alone the second test makes this branch
  // certain, so the draw cannot lose the note.
  if (bench.AcceptsClapNotes() && (random() % 2 || !bench.AcceptsMidi())) {
    // Velocity lies between 0.3 and 0.993.
    const clap_event_note note =
        hostkit::ClapNote(CLAP_EVENT_NOTE_ON, time, 0, key, 0.3 + 0.7 * double(random() % 100) / 100.0);
    events->Add(note.header);
  } else if (bench.AcceptsMidi()) {
    // Velocity lies between 40 and 127. It must not reach 0, which MIDI reads as a note-off.
    const uint8_t on[3] = {0x90, uint8_t(key), uint8_t(40 + random() % 88)};
    const clap_event_midi midi = hostkit::ClapMidi(time, on);
    events->Add(midi.header);
  }
}

// One port without the flag, input or output, or one whose info cannot be read, rules out 64-bit
// processing for the whole plugin. A plugin without outputs also answers false.
bool Supports64(ClapBench& bench)
{
  for (bool input : {true, false})
    for (uint32_t i = 0; i < bench.Plugin().AudioPortCount(input); ++i) {
      clap_audio_port_info info;
      if (!bench.Plugin().AudioPort(i, input, &info) || !(info.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS))
        return false;
    }
  return bench.Plugin().AudioPortCount(false) > 0;
}

// Checks one block of `a` (and its twin `b`, which played the same over other noise).
void CheckBlock(ClapBench& a, ClapBench& b, const std::string& where, Verdict& verdict)
{
  // Both vectors hold channel after channel, each `frames` long, across all output ports.
  const std::vector<double> outA = a.LastBlock(), outB = b.LastBlock();
  const int n = int(outA.size());
  const uint32_t frames = a.LastFrames();
  // Channels are numbered across ports: with 512 frames, index 1300 is channel 2 frame 276.
  auto channelOf = [&](int index) { return Format("channel %d frame %d", index / int(frames), index % int(frames)); };
  int at = FindNonFinite(outA.data(), n);
  if (at >= 0)
    verdict.Fail(where + ": a NaN or infinite sample at " + channelOf(at));
  // LastBlock widens 32-bit samples to double, where a float subnormal such as 1e-40 is an
  // ordinary number. The 32-bit case therefore casts back to float before testing.
  at = a.DoublePrecision() ? FindSubnormal(outA.data(), n) : -1;
  if (!a.DoublePrecision())
    for (int i = 0; i < n && at < 0; ++i)
      if (IsSubnormal(float(outA[size_t(i)])))
        at = i;
  if (at >= 0)
    verdict.Fail(where + ": a subnormal sample at " + channelOf(at));
  // The count comes from `a` alone, so the sizes must agree before `b` is read. Each output is
  // held against its own prefill, and the two prefills come from different seeds.
  if (outB.size() == outA.size()) {
    at = FindUnwritten(outA.data(), a.LastPrefill().data(), outB.data(), b.LastPrefill().data(), n);
    if (at >= 0)
      verdict.Fail(where + ": the plugin left the sample at " + channelOf(at) + " unwritten");
  }
  // A constant_mask bit promises a channel of one value.
  size_t channelStart = 0;
  // channelStart moves on in the loop step, so it keeps pace for channels whose bit is clear too.
  // The mask has 64 bits, and the test of c comes first because a shift by 64 or more is
  // undefined.
  for (uint32_t port = 0; port < a.OutputPorts(); ++port)
    for (uint32_t c = 0; c < a.OutputChannels(port); ++c, channelStart += frames)
      if (c < 64 && (a.ConstantMask(port) >> c & 1))
        for (uint32_t i = 1; i < frames; ++i)
          if (outA[channelStart + i] != outA[channelStart]) {
            // One report per channel is enough, so the scan ends at the first frame that differs
            // from frame 0.
            verdict.Failf("%s: output %u channel %u is flagged constant but changes at frame %u", where.c_str(), port,
                          c, i);
            break;
          }
}

}  // namespace

// A probe instance answers what the ports can do and is released before the pairs are made. Each
// sample size then gets its own new pair, and both members see the same rate, block sizes and
// events, so that their outputs can be compared.
TestResult RunClapAudio(ClapTestContext& context)
{
  Verdict verdict("clap-audio");
  std::string error;
  std::unique_ptr<ClapBench> probe = context.NewBench(verdict);
  if (!probe)
    return verdict.Finish("");
  if (probe->Plugin().AudioPortCount(false) == 0)
    return verdict.Skip("no audio outputs");
  const bool with64 = Supports64(*probe);
  probe.reset();
  int blocks = 0;
  for (bool doublePrecision : {false, true}) {
    if (doublePrecision && !with64)
      continue;
    std::unique_ptr<ClapBench> a = context.NewBench(&error), b = context.NewBench(&error);
    if (!a || !b) {
      verdict.Fail(error);
      break;
    }
    // Drawn once per pair, since both instances must run at the same rate.
    const double rate = kClapSampleRates[(*context.random)() % (sizeof kClapSampleRates / sizeof kClapSampleRates[0])];
    if (!a->Activate(rate, 1, kMaxFrames, doublePrecision) || !b->Activate(rate, 1, kMaxFrames, doublePrecision)) {
      verdict.Failf("activate(%g, 1, %u) answered false", rate, kMaxFrames);
      break;
    }
    if (!a->Start() || !b->Start()) {
      verdict.Fail("start_processing answered false");
      break;
    }
    // Level 5 gives 70 blocks for each sample size.
    const int count = 20 + 10 * context.level;
    for (int block = 0; block < count && !verdict.Failed(); ++block) {
      // Every fourth block has the full 1024 frames; the others have from 1 up to a randomly drawn
      // entry of kClapBlockSizes. A block is never empty.
      const uint32_t frames =
          block % 4 == 3 ? kMaxFrames : 1 + (*context.random)() % kClapBlockSizes[(*context.random)() % 6];
      hostkit::ClapInputEvents events;
      AddNotes(*a, *context.random, frames, &events);
      // The seeds differ between the two instances and are never 0, which would ask for zeros
      // instead of noise. Block 3 uses 4 and 100004.
      const clap_process_status sa = a->Process(frames, events, 1 + uint32_t(block));
      const clap_process_status sb = b->Process(frames, events, 100001 + uint32_t(block));
      if (sa == CLAP_PROCESS_ERROR || sb == CLAP_PROCESS_ERROR)
        verdict.Failf("process answered ERROR in block %d", block);
      CheckBlock(*a, *b, Format("%d-bit block %d (%u frames at %g Hz)", doublePrecision ? 64 : 32, block, frames, rate),
                 verdict);
      ++blocks;
    }
    // Stopping comes before the fault checks so that a rule broken in stop_processing is reported
    // as well.
    a->Stop();
    b->Stop();
    CheckBenchFaults(*a, verdict);
    CheckBenchFaults(*b, verdict);
  }
  return verdict.Finish(Format("%d blocks, %s", blocks, with64 ? "32- and 64-bit" : "32-bit"));
}

// Events and block sizes are all prepared first, then counting is switched on around
// start_processing, the process calls and stop_processing. Anything this test allocates for its
// own lists thus falls outside the counted span.
TestResult RunClapProcessAllocations(ClapTestContext& context)
{
  Verdict verdict("clap-process-allocations");
  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  std::string why;
  // The address of the plugin's own process function tells the counter which module to watch. If
  // that cannot be done the test is skipped, since a count of zero would prove nothing.
  if (!WatchModuleAllocations(reinterpret_cast<const void*>(bench->Instance()->process), &why))
    return verdict.Skip("allocations cannot be counted here: " + why);
  if (!bench->Activate(48000, 1, kMaxFrames)) {
    verdict.Fail("activate(48000, 1, 1024) answered false");
    return verdict.Finish("");
  }
  // The plugin sends output events from inside process, so their storage is set aside before
  // counting begins.
  bench->OutputEvents().Reserve(1 << 20);
  // Parameter values at random frames, with notes, from the very first block.
  const std::vector<clap_param_info> infos = WritableParameterInfos(bench->Plugin());
  const int count = 10 + 10 * context.level;
  std::vector<hostkit::ClapInputEvents> lists(static_cast<size_t>(count));
  std::vector<uint32_t> sizes;
  for (int block = 0; block < count; ++block) {
    const uint32_t frames = 1 + (*context.random)() % kMaxFrames;
    sizes.push_back(frames);
    AddNotes(*bench, *context.random, frames, &lists[size_t(block)]);
    if (!infos.empty() && (*context.random)() % 2) {
      const clap_param_info& info = infos[(*context.random)() % infos.size()];
      const double value = RandomParameterValue(*context.random, info, 100);
      const clap_event_param_value event =
          hostkit::ClapParamValue((*context.random)() % frames, info.id, value, info.cookie);
      lists[size_t(block)].Add(event.header);
    }
  }
  ResetTally();
  // Counting is switched on by a job on the bench's audio thread, the same thread that makes the
  // calls being measured.
  bench->OnAudio([] { BeginCounting(); });
  if (!bench->Start())
    verdict.Fail("start_processing answered false");
  // If start failed, no block is played, but the stop and the end of counting below still run. No
  // seed is passed, so the outputs start as zeros.
  for (int block = 0; block < count && !verdict.Failed(); ++block)
    if (bench->Process(sizes[size_t(block)], lists[size_t(block)]) == CLAP_PROCESS_ERROR)
      verdict.Failf("process answered ERROR in block %d", block);
  bench->Stop();
  // OnAudio waits for its job, so the tally read next is complete and includes stop_processing.
  bench->OnAudio([] { EndCounting(); });
  const AllocationTally tally = CurrentTally();
  if (tally.allocations > 0 || tally.frees > 0)
    verdict.Failf("%ld allocations and %ld releases on the audio thread in %d blocks (%s)", tally.allocations,
                  tally.frees, count, WatchedAllocatorsDescription().c_str());
  CheckBenchFaults(*bench, verdict);
  return verdict.Finish(
      Format("%d blocks with events, none allocated (%s)", count, WatchedAllocatorsDescription().c_str()));
}

}  // namespace validate
