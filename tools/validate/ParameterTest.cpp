// automation and parameter-fuzzing: random parameter changes between 32-frame
// sub-blocks; hostile values and texts; the audio must stay clean throughout.
#include <cmath>
#include <limits>

#include "tools/validate/SignalProbe.h"
#include "tools/validate/TestHelpers.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

constexpr int kSubBlock = 32;
constexpr int kMaxChangesPerSubBlock = 10;
constexpr int kMaxParameterText = 63;

// The range check returns an empty string when the value read back is acceptable, otherwise a
// description that carries `after` as its context. Callers decide whether a description becomes a
// failure or only a warning.
std::string CheckValue(PluginInstance& plugin, int index, const char* after)
{
  return CheckParameterRange(plugin, index, after);
}

// Parameters a finding applies to, described in one phrase.
class ParameterSet
{
public:
  // Only the last stored index is compared, so duplicates are dropped only when they arrive one
  // after another. The fuzzing loops walk the parameters in ascending order and finish one before
  // starting the next, so each index is stored once per set.
  void Add(int index)
  {
    if (indices.empty() || indices.back() != index)
      indices.push_back(index);
  }
  bool Empty() const { return indices.empty(); }
  // Lists at most eight indices and counts the rest, so a plugin with hundreds of parameters still
  // gives one readable line. Ten entries 0 to 9 read "params 0, 1, 2, 3, 4, 5, 6, 7 and 2 more"; a
  // single entry 3 reads "param 3".
  std::string Describe() const
  {
    std::string list;
    for (size_t n = 0; n < indices.size() && n < 8; ++n)
      list += (n ? ", " : "") + std::to_string(indices[n]);
    if (indices.size() > 8)
      list += Format(" and %zu more", indices.size() - 8);
    return (indices.size() == 1 ? "param " : "params ") + list;
  }

private:
  std::vector<int> indices;
};

// Both ends are included, and -0.0 passes because it compares equal to 0. NaN fails both
// comparisons and so counts as outside, which puts it with the out-of-range values in the fuzzing
// test.
bool InUnitRange(float value)
{
  return value >= 0.0f && value <= 1.0f;
}

std::string CheckDisplay(PluginInstance& plugin, int index)
{
  return CheckText(plugin.QueryText(effGetParamDisplay, index), kMaxParameterText, Format("param %d display", index));
}

// Values no host should send, but some do.
std::vector<float> HostileValues(std::mt19937& random, int extra)
{
  // The fixed values mix far and near misses with legal edge cases: -0.0 and the smallest
  // subnormal lie inside 0..1, while 1 + 1e-6 is several float steps above 1 and so stays distinct
  // from it.
  std::vector<float> values = {-1.0f,
                               2.0f,
                               -1e30f,
                               1e30f,
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               -0.0f,
                               std::numeric_limits<float>::denorm_min(),
                               1.0f + 1e-6f,
                               -1e-6f,
                               std::numeric_limits<float>::max()};
  // The range reaches past 0..1 on both sides, so about one draw in seven is a legal value and the
  // rest are not.
  std::uniform_real_distribution<float> wide(-3.0f, 4.0f);
  for (int i = 0; i < extra; ++i)
    values.push_back(wide(random));
  return values;
}

const char* const kHostileTexts[] = {"",        "abc",  "nan", "inf", "-inf", "1e999", "-1e999",
                                     "12,5",    "0x10", "  7", "-",   ".",    "1e",    "99999999999999999999",
                                     "\xff\xfe"};

// Plays a few blocks with a note and answers the first fault.
std::string PlayAfterChanges(PluginInstance& plugin, SignalProbe<float>& probe, std::mt19937& random)
{
  // Four blocks of 256 frames give a delayed fault time to show. The note goes out with the first
  // block only, and the first problem ends the run. The probe passed in must be built for at least
  // this block size, as the fuzzing test does with 256.
  for (int b = 0; b < 4; ++b) {
    MidiMessage note = RandomNoteOn(random, 0);
    std::string problem = probe.RunBlock(&note, b == 0 ? 1 : 0, 256);
    if (!problem.empty())
      return problem;
  }
  (void)plugin;
  return "";
}

}  // namespace

// Changes parameters at random between short audio blocks, with every change sent to the plugin
// and, when there is one, to its twin, so that both hold the same settings when the probe runs
// them. The run ends at the first sub-block with a failure.
TestResult RunAutomation(TestContext& context)
{
  Verdict verdict("automation");
  InstancePair pair;
  TestResult early;
  // When no usable pair comes back, the result to report has already been put in `early`.
  if (!MakeAudioPair(context, verdict, &pair, &early))
    return early;
  const int params = pair.plugin->ParameterCount();
  if (params == 0)
    return verdict.Skip("the plugin has no parameters");
  const double rate = kSampleRates[RandomInt(context.random, 0, 6)];
  ConfigurePair(&pair, rate, 512);
  SignalProbe<float> probe(pair.plugin.get(), pair.twin.get(), kSubBlock, context.random());
  // Level 1 gives 200 sub-blocks, 6400 frames in all; higher levels lengthen the run in
  // proportion.
  const int subBlocks = 200 * context.level;
  long changes = 0;
  // The failure check sits at the head of the loop, so after a bad value the remaining changes and
  // the audio of that same sub-block still run and can add their own findings.
  for (int s = 0; s < subBlocks && !verdict.Failed(); ++s) {
    int count = RandomInt(context.random, 0, kMaxChangesPerSubBlock);
    for (int c = 0; c < count; ++c) {
      int index = RandomInt(context.random, 0, params - 1);
      float value = RandomUnit(context.random);
      pair.plugin->SetParameter(index, value);
      // The twin must receive the identical value at the same point, or the two instances would
      // drift apart for reasons that are not the plugin's.
      if (pair.twin)
        pair.twin->SetParameter(index, value);
      std::string problem = CheckValue(*pair.plugin, index, "automation");
      if (!problem.empty())
        verdict.Fail(Format("sub-block %d: ", s + 1) + problem);
    }
    changes += count;
    MidiMessage events[2];
    int eventCount = 0;
    // A new note every 40 sub-blocks, which is every 1280 frames, starting with the first; its
    // frame is drawn from within the sub-block.
    if (s % 40 == 0)
      events[eventCount++] = RandomNoteOn(context.random, RandomInt(context.random, 0, kSubBlock - 1));
    std::string problem = probe.RunBlock(events, eventCount, kSubBlock);
    if (!problem.empty())
      verdict.Fail(Format("%.0f Hz, sub-block %d: ", rate, s + 1) + problem);
  }
  return verdict.Finish(Format("%d sub-blocks of %d frames, %ld changes", subBlocks, kSubBlock, changes));
}

// Works through four stages on one instance: hostile values one parameter at a time, audio with
// all parameters at one such value, text round trips, then hostile texts followed by audio.
// Parameters are put back to random legal values between stages, so that one stage's settings
// don't colour the next.
TestResult RunParameterFuzzing(TestContext& context)
{
  Verdict verdict("parameter-fuzzing");
  std::string error;
  std::unique_ptr<PluginInstance> plugin = context.NewInstance(&error);
  if (!plugin) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  const int params = plugin->ParameterCount();
  if (params == 0)
    return verdict.Skip("the plugin has no parameters");
  plugin->Configure(44100, 256);
  SignalProbe<float> probe(plugin.get(), nullptr, 256, context.random());

  // Hostile values: the display stays sane, and the audio after them clean. A
  // value read back outside 0..1 after one outside 0..1 was sent is only
  // warned about: hosts that send such values get what they asked for.
  std::vector<float> hostile = HostileValues(context.random, context.level * 2);
  ParameterSet keptRaw;
  for (int i = 0; i < params; ++i) {
    for (float value : hostile) {
      Breadcrumb("setParameter(%d, %g)", i, value);
      plugin->SetParameter(i, value);
      std::string range = CheckValue(*plugin, i, Format("setParameter(%g)", value).c_str());
      // A legal value that reads back out of range is the plugin's own error and fails. After an
      // illegal value, the same finding is only collected for the warning at the end.
      if (!range.empty() && InUnitRange(value))
        verdict.Fail(range);
      else if (!range.empty())
        keptRaw.Add(i);
      std::string display = CheckDisplay(*plugin, i);
      if (!display.empty()) {
        verdict.Fail(display);
        break;
      }
    }
    // Leaves a legal value behind before moving on, so later parameters are tested without this
    // one still at an extreme.
    plugin->SetParameter(i, RandomUnit(context.random));
  }
  // Audio with every parameter at one finite out-of-range value: what a plugin
  // keeps, it must play without breaking (NaN and infinities are only sent).
  std::string problem;
  for (float value : hostile) {
    // Of the twelve fixed values seven pass this filter; NaN, the two infinities, -0.0 and the
    // smallest subnormal are skipped, as are random draws that fell inside 0..1.
    if (!std::isfinite(value) || InUnitRange(value))
      continue;
    for (int i = 0; i < params; ++i)
      plugin->SetParameter(i, value);
    Breadcrumb("audio with every parameter at %g", value);
    problem = PlayAfterChanges(*plugin, probe, context.random);
    if (!problem.empty()) {
      verdict.Fail(Format("after setParameter(every param, %g): ", value) + problem);
      break;
    }
  }
  for (int i = 0; i < params; ++i)
    plugin->SetParameter(i, RandomUnit(context.random));

  // Text round trips: a display text given back as text reproduces itself.
  int roundTrips = 0, refused = 0;
  const int valuesPerParam = context.level;
  for (int i = 0; i < params; ++i) {
    for (int n = 0; n < valuesPerParam; ++n) {
      plugin->SetParameter(i, RandomUnit(context.random));
      // The comparison is between texts, not values: a display such as "0.50" has lost digits, so
      // the value may move slightly, but it must show as "0.50" again.
      std::string shown = plugin->QueryText(effGetParamDisplay, i).text;
      Breadcrumb("effString2Parameter(%d, \"%s\")", i, shown.c_str());
      // A reply of 0 means the plugin does not take the text, which is counted but is not a
      // failure.
      if (plugin->SetParameterText(i, shown.c_str()) == 0) {
        ++refused;
        continue;
      }
      ++roundTrips;
      std::string again = plugin->QueryText(effGetParamDisplay, i).text;
      if (again != shown) {
        verdict.Failf("param %d: display \"%s\" given back as text shows \"%s\"", i, shown.c_str(), again.c_str());
        // Ends the trials for this parameter only; the next one is still tested.
        break;
      }
      problem = CheckValue(*plugin, i, "effString2Parameter");
      if (!problem.empty()) {
        verdict.Fail(problem);
        break;
      }
    }
  }

  // Hostile texts: refused or taken, never a broken display; a value outside
  // 0..1 taken from a text that asked for it is warned about.
  std::string longText(300, '7');
  ParameterSet keptFromText;
  for (int i = 0; i < params; ++i) {
    for (const char* text : kHostileTexts) {
      Breadcrumb("effString2Parameter(%d, \"%s\")", i, text);
      plugin->SetParameterText(i, text);
      // The description is thrown away and only its presence matters, hence the empty context.
      if (!CheckValue(*plugin, i, "").empty())
        keptFromText.Add(i);
      problem = CheckDisplay(*plugin, i);
      if (!problem.empty()) {
        verdict.Fail(problem);
        break;
      }
    }
    Breadcrumb("effString2Parameter(%d, a 300-character text)", i);
    // Far longer than the display limit of 63 characters, to exercise a plugin that copies the
    // text into a short buffer.
    plugin->SetParameterText(i, longText.c_str());
    if (!CheckValue(*plugin, i, "").empty())
      keptFromText.Add(i);
    plugin->SetParameter(i, RandomUnit(context.random));
  }
  // Every parameter is back at a legal value here, so a fault in this audio points to something
  // the texts left behind.
  problem = PlayAfterChanges(*plugin, probe, context.random);
  if (!problem.empty())
    verdict.Fail("after hostile texts: " + problem);
  // The collected indices become one warning for the whole plugin rather than one per parameter
  // and value.
  if (!keptRaw.Empty())
    verdict.Warn(keptRaw.Describe() + " keep a value outside 0..1 as sent");
  if (!keptFromText.Empty())
    verdict.Warn(keptFromText.Describe() + " take a text outside their range as a value outside 0..1");

  // The added 1 stands for the 300-character text, which is not in the table.
  std::string detail = Format("%zu hostile values and %zu texts per param, %d text round trips", hostile.size(),
                              sizeof kHostileTexts / sizeof kHostileTexts[0] + 1, roundTrips);
  if (refused > 0)
    detail += Format(", %d texts refused", refused);
  return verdict.Finish(detail);
}

}  // namespace validate
