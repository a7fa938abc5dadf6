// Audio checks: the rate x block grid, held notes, oversized and empty
// blocks, and sample-rate changes while a note rings.
#include <algorithm>

#include "tools/validate/SignalProbe.h"
#include "tools/validate/TestHelpers.h"

namespace validate {
namespace {

// PlayShortRun needs at least 3 here: its note-on falls in the first or second call and its
// note-off in the last, so the two never share a call.
constexpr int kBlocksPerRun = 10;
constexpr int kOversizedBlockLevel = 8;
constexpr int32_t kProcessPrecision64 = 1;

struct Configuration
{
  double sampleRate;
  int blockSize;
};

std::vector<Configuration> AllConfigurations()
{
  std::vector<Configuration> all;
  for (double rate : kSampleRates)
    for (int block : kBlockSizes)
      all.push_back({rate, block});
  return all;
}

// Level 10 runs the whole grid; lower levels a seeded share of it.
std::vector<Configuration> ChosenConfigurations(TestContext& context)
{
  std::vector<Configuration> all = AllConfigurations();
  if (context.level >= 10)
    return all;
  // Shuffling with the context's generator ties the choice to the seed, and cutting the tail
  // afterwards leaves a mix of rates and block sizes.
  std::shuffle(all.begin(), all.end(), context.random);
  // A tenth of the grid per level, rounded up, but at least 7. A grid of 56 gives 28 at level 5;
  // at level 1 the share is 6, so 7 are kept. The min below stops resize from adding empty entries
  // to a smaller grid.
  size_t keep = std::max<size_t>(7, (all.size() * static_cast<size_t>(context.level) + 9) / 10);
  all.resize(std::min(keep, all.size()));
  return all;
}

// Switches both instances to 64-bit processing, suspended while the precision changes. The twin
// may be null. Callers check CanDouble first and configure the pair before this call.
void UsePrecision64(InstancePair* pair)
{
  for (PluginInstance* instance : {pair->plugin.get(), pair->twin.get()}) {
    if (!instance)
      continue;
    instance->Suspend();
    instance->Dispatch(effSetProcessPrecision, 0, kProcessPrecision64);
    instance->Resume();
  }
}

// Ten blocks with a note-on at stream frame min(10, block) and its note-off
// in the last block. Answers "" or the first fault.
template <typename T>
std::string PlayShortRun(TestContext& context, InstancePair* pair, int block)
{
  SignalProbe<T> probe(pair->plugin.get(), pair->twin.get(), block, context.random());
  // Blocks longer than 10 frames get the note at frame 10 of the first call. Shorter ones, and 10
  // itself, get it at frame 0 of the second: with block 4 the stream frame is 4, which is b = 1,
  // frame 4 - 4 = 0.
  const int noteFrame = std::min(10, block);
  MidiMessage on = RandomNoteOn(context.random, 0);
  for (int b = 0; b < kBlocksPerRun; ++b) {
    MidiMessage events[2];
    int count = 0;
    if (noteFrame >= b * block && noteFrame < (b + 1) * block) {
      events[count] = on;
      events[count++].frame = noteFrame - b * block;
    }
    // The note-off takes channel and key from the note-on, so it releases that very note. It sits
    // mid-block: frame 31 of 64, or frame 0 when the block is a single frame.
    if (b == kBlocksPerRun - 1)
      events[count++] = NoteOff((block - 1) / 2, on.status & 15, on.data1);
    std::string problem = probe.RunBlock(events, count, block);
    if (!problem.empty())
      return Format("call %d, ", b + 1) + problem;
  }
  return "";
}

}  // namespace

TestResult RunAudioProcessing(TestContext& context)
{
  Verdict verdict("audio-processing");
  std::vector<Configuration> configurations = ChosenConfigurations(context);
  int doubleRuns = 0;
  // Every configuration gets new instances, so no state carries over from the one before. A fault
  // in a run is recorded and the loop goes on, while failing to create a pair ends it.
  for (size_t n = 0; n < configurations.size(); ++n) {
    const Configuration& configuration = configurations[n];
    InstancePair pair;
    std::string error;
    if (!MakePair(context, &pair, &error)) {
      verdict.Fail(error);
      break;
    }
    if (pair.plugin->Outputs() == 0)
      return verdict.Skip("the plugin has no outputs");
    ConfigurePair(&pair, configuration.sampleRate, configuration.blockSize);
    std::string where = Format("%.0f Hz, block %d, ", configuration.sampleRate, configuration.blockSize);
    std::string problem = PlayShortRun<float>(context, &pair, configuration.blockSize);
    if (!problem.empty())
      verdict.Fail(where + problem);
    // The 64-bit path: every third configuration from level 4, all at level 10.
    bool runDouble = pair.plugin->CanDouble() && context.level >= 4 && (context.level >= 10 || n % 3 == 0);
    // Below level 10 the list is shuffled, so taking every third entry still spreads the 64-bit
    // runs over different rates and block sizes.
    if (!runDouble)
      continue;
    // A second pair, so the 64-bit run doesn't inherit the note tails or other state the 32-bit
    // run left behind.
    InstancePair doublePair;
    if (!MakePair(context, &doublePair, &error)) {
      verdict.Fail(error);
      break;
    }
    ConfigurePair(&doublePair, configuration.sampleRate, configuration.blockSize);
    UsePrecision64(&doublePair);
    problem = PlayShortRun<double>(context, &doublePair, configuration.blockSize);
    if (!problem.empty())
      verdict.Fail(where + "64-bit, " + problem);
    ++doubleRuns;
  }
  std::string detail = Format("%zu configurations", configurations.size());
  if (doubleRuns > 0)
    detail += Format(", %d of them also 64-bit", doubleRuns);
  return verdict.Finish(detail);
}

TestResult RunHeldNotes(TestContext& context)
{
  Verdict verdict("held-notes");
  InstancePair pair;
  TestResult early;
  // When this answers false, `early` already holds the result to hand back. The other tests that
  // use MakeAudioPair follow the same pattern.
  if (!MakeAudioPair(context, verdict, &pair, &early))
    return early;
  const double rate = kSampleRates[RandomInt(context.random, 0, 6)];
  // Starting at index 2 leaves out the first two entries of kBlockSizes.
  const int block = kBlockSizes[RandomInt(context.random, 2, 6)];
  const int seconds = 2 + 3 * context.level;
  // The division drops a partial last block: 5 s at 48000 Hz in blocks of 512 is 468.75, so 468
  // blocks are played.
  const long blocks = static_cast<long>(rate * seconds / block);
  // The event array in the loop below has 8 slots, enough even if all notes draw the same block.
  // Raising this number means raising that size and its guard too.
  const int notes = context.level >= 5 ? 8 : 1;
  // Note-ons spread over the first quarter of the run; none is ever released.
  std::vector<long> noteBlocks(1, 0);
  for (int i = 1; i < notes; ++i)
    noteBlocks.push_back(RandomInt(context.random, 1, static_cast<int>(blocks / 4)));
  ConfigurePair(&pair, rate, block);
  SignalProbe<float> probe(pair.plugin.get(), pair.twin.get(), block, context.random());
  for (long b = 0; b < blocks; ++b) {
    MidiMessage events[8];
    int count = 0;
    // Several notes may share a start block; each draws its own frame, so they can come out of
    // order and need the sort below.
    for (long start : noteBlocks)
      if (start == b && count < 8)
        events[count++] = RandomNoteOn(context.random, RandomInt(context.random, 0, block - 1));
    // Hosts deliver events in frame order.
    for (int i = 1; i < count; ++i)
      for (int j = i; j > 0 && events[j].frame < events[j - 1].frame; --j)
        std::swap(events[j], events[j - 1]);
    std::string problem = probe.RunBlock(events, count, block);
    if (!problem.empty()) {
      // The time is where the failing block starts: block index 100 of 480 frames at 48000 Hz
      // reports 1.00 s.
      verdict.Fail(Format("%.0f Hz, block %d, at %.2f s, ", rate, block, b * block / rate) + problem);
      break;
    }
  }
  return verdict.Finish(Format("%d s at %.0f Hz in blocks of %d, %d notes held", seconds, rate, block, notes));
}

TestResult RunOversizedBlock(TestContext& context)
{
  Verdict verdict("oversized-block");
  // Hosts never send more frames than they announced with effSetBlockSize:
  // what a plugin does then is robustness, judged only at high strictness.
  if (context.level < kOversizedBlockLevel)
    return verdict.Skip(Format("blocks beyond the announced size are outside the protocol; judged from level %d",
                               kOversizedBlockLevel));
  InstancePair pair;
  TestResult early;
  if (!MakeAudioPair(context, verdict, &pair, &early))
    return early;
  const int prepared = kBlockSizes[RandomInt(context.random, 1, 6)];
  const double rate = kSampleRates[RandomInt(context.random, 0, 6)];
  ConfigurePair(&pair, rate, prepared);
  // The probe is sized for the largest call made here, twice what the plugin was told, so that its
  // own buffers can hold the oversized blocks.
  SignalProbe<float> probe(pair.plugin.get(), pair.twin.get(), 2 * prepared, context.random());
  const int calls = 4 * context.level;
  for (int b = 0; b < calls; ++b) {
    // Mostly double-size blocks, with prepared-size ones between them.
    int frames = (b % 3 == 2) ? prepared : 2 * prepared;
    MidiMessage note = RandomNoteOn(context.random, RandomInt(context.random, 0, frames - 1));
    // Every fourth call carries the note. As sizes repeat every three calls, notes reach both
    // kinds: call index 0 is double-size, index 8 is prepared-size. The note is drawn even when
    // not sent, so the random sequence doesn't depend on which calls carry one.
    std::string problem = probe.RunBlock(&note, b % 4 == 0 ? 1 : 0, frames);
    if (!problem.empty()) {
      verdict.Fail(Format("robustness: prepared %d, block of %d frames, call %d: ", prepared, frames, b + 1) + problem);
      break;
    }
  }
  return verdict.Finish(Format("blocks of %d frames after effSetBlockSize %d", 2 * prepared, prepared));
}

TestResult RunEmptyBlocks(TestContext& context)
{
  Verdict verdict("empty-blocks");
  InstancePair pair;
  TestResult early;
  if (!MakeAudioPair(context, verdict, &pair, &early))
    return early;
  const int block = 128;
  ConfigurePair(&pair, 48000, block);
  SignalProbe<float> probe(pair.plugin.get(), pair.twin.get(), block, context.random());
  const int rounds = 10 * context.level;
  int empties = 0;
  for (int round = 0; round < rounds; ++round) {
    // Empty calls between full ones, some carrying a note at frame 0.
    bool empty = RandomInt(context.random, 0, 2) != 0;
    int frames = empty ? 0 : block;
    // Frame 0 is used whatever the length, because an empty call has no later frame to offer; such
    // a call can still deliver its note.
    MidiMessage note = RandomNoteOn(context.random, 0);
    int count = RandomInt(context.random, 0, 3) == 0 ? 1 : 0;
    std::string problem = probe.RunBlock(&note, count, frames);
    if (!problem.empty()) {
      verdict.Fail(Format("call %d (%d frames): ", round + 1, frames) + problem);
      break;
    }
    empties += empty ? 1 : 0;
  }
  // The 64-bit rounds reuse the same pair, so they start from whatever the 32-bit calls left, and
  // are skipped once something has failed. A new probe is needed because the sample type is part
  // of its type.
  if (pair.plugin->CanDouble() && !verdict.Failed()) {
    UsePrecision64(&pair);
    SignalProbe<double> probe64(pair.plugin.get(), pair.twin.get(), block, context.random());
    for (int round = 0; round < rounds && !verdict.Failed(); ++round) {
      // Even rounds are empty, so the very first call after the switch to 64-bit has no frames. No
      // events are sent here.
      std::string problem = probe64.RunBlock(nullptr, 0, round % 2 ? block : 0);
      if (!problem.empty())
        verdict.Fail(Format("64-bit call %d: ", round + 1) + problem);
    }
  }
  // Only the empty calls of the 32-bit rounds are counted; the 64-bit ones are not in these
  // numbers.
  return verdict.Finish(Format("%d empty calls among %d", empties, rounds));
}

TestResult RunRateChangeRinging(TestContext& context)
{
  Verdict verdict("rate-change-ringing");
  InstancePair pair;
  TestResult early;
  if (!MakeAudioPair(context, verdict, &pair, &early))
    return early;
  const int block = 256;
  double rate = kSampleRates[RandomInt(context.random, 0, 6)];
  ConfigurePair(&pair, rate, block);
  // One probe serves the whole test, which works because the block size stays at 256 while only
  // the rate changes.
  SignalProbe<float> probe(pair.plugin.get(), pair.twin.get(), block, context.random());
  const int changes = 3 * context.level;
  MidiMessage first = RandomNoteOn(context.random, 0);
  std::string problem = probe.RunBlock(&first, 1, block);
  for (int change = 0; change < changes && problem.empty(); ++change) {
    // Suspend, new rate, resume, all while the last note still sounds.
    double next = kSampleRates[RandomInt(context.random, 0, 6)];
    ConfigurePair(&pair, next, block);
    // Built before `rate` takes the new value, so the message can name both sides of the change.
    // The draw may repeat the current rate, which then gives a suspend and resume at the same
    // rate.
    std::string where = Format("%.0f -> %.0f Hz, ", rate, next);
    rate = next;
    for (int b = 0; b < 8 && problem.empty(); ++b) {
      MidiMessage note = RandomNoteOn(context.random, RandomInt(context.random, 0, block - 1));
      // The first three calls after a change play only what still rings from before. The fourth
      // adds a new note, and no note-off is ever sent, so the next change comes at most 5 calls,
      // or 1280 frames, after a fresh note-on: about 27 ms at 48000 Hz.
      problem = probe.RunBlock(&note, b == 3 ? 1 : 0, block);
      if (!problem.empty())
        verdict.Fail(where + Format("call %d: ", b + 1) + problem);
    }
  }
  return verdict.Finish(Format("%d rate changes while ringing", changes));
}

}  // namespace validate
