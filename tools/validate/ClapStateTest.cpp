// clap-state: the state saved after random parameter values restores the same
// values in a fresh instance, through streams that move one byte per call as
// well as whole; a load the plugin refuses (truncated, foreign or empty data)
// leaves every value as it was, and one it accepts leaves only values a
// parameter can hold (finite, in range, whole when stepped).
#include <cmath>

#include "tools/validate/ClapParameterChoices.h"
#include "tools/validate/ClapSuite.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

// Holds one entry per parameter index, so the length of the list is also the parameter count and
// two lists can be compared position by position.
std::vector<double> Values(hostkit::ClapPlugin& plugin)
{
  std::vector<double> values;
  for (uint32_t i = 0; i < plugin.ParameterCount(); ++i) {
    clap_param_info info;
    double value = NAN;
    if (plugin.ParameterInfo(i, &info))
      plugin.ParameterValue(info.id, &value);
    // Pushed even when the info could not be read: the NAN keeps the slot, so later entries stay
    // at their own index. Difference then reports that slot, because no comparison with NAN holds.
    values.push_back(value);
  }
  return values;
}

// Sends a random value to the writable parameters as events at time 0 and delivers them in a
// single Flush, so the values change without a process call.
void Randomise(ClapBench& bench, std::mt19937& random)
{
  hostkit::ClapInputEvents events;
  for (const clap_param_info& info : WritableParameterInfos(bench.Plugin())) {
    const clap_event_param_value event =
        hostkit::ClapParamValue(0, info.id, RandomParameterValue(random, info, 1000), info.cookie);
    events.Add(event.header);
  }
  bench.Flush(events);
}

// "" when every value is one its parameter can hold.
std::string Unholdable(hostkit::ClapPlugin& plugin)
{
  for (uint32_t i = 0; i < plugin.ParameterCount(); ++i) {
    clap_param_info info;
    double value = NAN;
    // A parameter whose info or value cannot be read is passed over here, not reported.
    if (!plugin.ParameterInfo(i, &info) || !plugin.ParameterValue(info.id, &value))
      continue;
    const bool stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
    // The range test is negated so that NAN, which fails both comparisons, counts as outside. With
    // a stepped range of 0 to 4, 2.5 is caught because it rounds to 3, and 5 is caught by the
    // range; both get the "whole number" wording.
    if (!(value >= info.min_value && value <= info.max_value) || (stepped && value != std::round(value)))
      return Format("parameter %u (%s) at %.9g, %s", info.id, info.name, value,
                    stepped ? "not a whole number in its range" : "outside its range");
  }
  return "";
}

// "" when both lists agree (readonly values are meters and may move).
std::string Difference(hostkit::ClapPlugin& plugin, const std::vector<double>& want, const std::vector<double>& got)
{
  // Walks only the positions both lists have. A changed count is reported at the end, and only
  // when no shared position differs.
  for (size_t i = 0; i < want.size() && i < got.size(); ++i) {
    clap_param_info info;
    if (!plugin.ParameterInfo(uint32_t(i), &info) || (info.flags & CLAP_PARAM_IS_READONLY))
      continue;
    // The tolerance scales with the parameter's range: 0 to 20000 allows a drift of 0.00002, 0 to
    // 1 only a billionth. The negation makes NAN on either side a difference.
    if (!(std::fabs(want[i] - got[i]) <= 1e-9 * (info.max_value - info.min_value)))
      return Format("parameter %u (%s) is %.9g, not %.9g", info.id, info.name, got[i], want[i]);
  }
  return want.size() == got.size() ? "" : "the parameter count changed";
}

}  // namespace

TestResult RunClapState(ClapTestContext& context)
{
  Verdict verdict("clap-state");
  std::string error;
  std::unique_ptr<ClapBench> source = context.NewBench(verdict);
  if (!source)
    return verdict.Finish("");
  hostkit::ClapPlugin& plugin = source->Plugin();
  if (!plugin.Extension<clap_plugin_state>(CLAP_EXT_STATE))
    return verdict.Skip("no state extension");
  Randomise(*source, *context.random);
  // Read back from the plugin instead of kept from the events sent, so a plugin that adjusts a
  // value it receives is held to the value it really had when it saved.
  const std::vector<double> saved = Values(plugin);
  std::string whole, trickled;
  Breadcrumb("state.save");
  // The second save limits the stream to 7 bytes per write. The || stops at the first save that
  // fails, so the error reported belongs to that one.
  if (!plugin.SaveState(&whole, &error) || !plugin.SaveState(&trickled, &error, 7)) {
    verdict.Fail(error);
    return verdict.Finish("");
  }
  if (whole != trickled)
    verdict.Fail("two saves in a row, one through 7-byte writes, differ");

  int restores = 0;
  // Step 0 gives the whole state to the reads, step 1 a single byte at a time.
  for (uint64_t step : {uint64_t(0), uint64_t(1)}) {
    // A new instance for each step, so values restored by the first load cannot hide a second load
    // that restores nothing.
    std::unique_ptr<ClapBench> target = context.NewBench(verdict);
    // NewBench has already put the reason in the verdict, so leaving the loop loses nothing.
    if (!target)
      break;
    Breadcrumb("state.load, %llu bytes per read", (unsigned long long)step);
    if (!target->Plugin().LoadState(whole, &error, step)) {
      verdict.Fail(error + (step ? " (one byte per read)" : ""));
      continue;
    }
    const std::string difference = Difference(target->Plugin(), saved, Values(target->Plugin()));
    if (!difference.empty())
      verdict.Fail("after a round trip" + std::string(step ? " through one-byte reads" : "") + ": " + difference);
    // Counts accepted loads, including one whose values came back different.
    ++restores;
    CheckBenchFaults(*target, verdict);
  }

  // Refused loads change nothing.
  std::string garbage(whole.size() + 16, '\0');
  // The 16 extra bytes keep this input non-empty even when the saved state has no bytes. The draws
  // come from the test's own random stream, so adding one here shifts the values drawn after it.
  for (char& c : garbage)
    c = char((*context.random)() & 0xFF);
  const struct
  {
    const char* what;
    // A copy of its own for each case. Half of a 101-byte state is its first 50 bytes.
    std::string bytes;
  } kBad[] = {{"half the state", whole.substr(0, whole.size() / 2)}, {"random bytes", garbage}, {"no bytes", ""}};
  int refused = 0;
  for (const auto& bad : kBad) {
    std::unique_ptr<ClapBench> target = context.NewBench(verdict);
    if (!target)
      break;
    // Moves the instance to random values first; a refused load that falls back to the defaults
    // would go unnoticed on an untouched instance.
    Randomise(*target, *context.random);
    const std::vector<double> before = Values(target->Plugin());
    Breadcrumb("state.load of %s", bad.what);
    // Accepting bad data is no failure in itself, since some bytes may happen to form a state. The
    // values before the load no longer matter then, only whether the new ones can be held.
    if (target->Plugin().LoadState(bad.bytes, &error)) {
      const std::string unholdable = Unholdable(target->Plugin());
      if (!unholdable.empty())
        verdict.Fail(std::string("a load of ") + bad.what + " was accepted and left " + unholdable);
      continue;
    }
    ++refused;
    const std::string difference = Difference(target->Plugin(), before, Values(target->Plugin()));
    if (!difference.empty())
      verdict.Fail(std::string("a refused load of ") + bad.what + " changed the values: " + difference);
  }
  CheckBenchFaults(*source, verdict);
  return verdict.Finish(Format("%zu bytes, %d restores, %d of 3 bad loads refused", whole.size(), restores, refused));
}

}  // namespace validate
