// clap-parameters: every parameter's info as the rules want it (unique ids,
// finite ranges holding the default, enum only when stepped, one bypass at
// most), values inside the range (whole when stepped), and values sent
// through params.flush read back by get_value.
// clap-parameter-text: value_to_text stays within the host's buffer, and the
// text it writes goes back through text_to_value to a value with the same text.
#include <cmath>
#include <cstring>
#include <set>

#include "tools/validate/ClapParameterChoices.h"
#include "tools/validate/ClapSuite.h"
#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

constexpr uint32_t kShortCapacity = 8;
// Larger than CLAP_NAME_SIZE, so the byte just past the capacity told to the plugin still lies in
// this array and can be inspected.
constexpr size_t kSentinelBuffer = 300;

// Values a host sends, from a fine grid across each range.
constexpr uint32_t kValueSteps = 1000000;

}  // namespace

// Checks each parameter's info and current value first, then sends values to the writable ones. An
// index whose get_info fails is reported and passed over, since its info cannot be used.
TestResult RunClapParameters(ClapTestContext& context)
{
  Verdict verdict("clap-parameters");
  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  hostkit::ClapPlugin& plugin = bench->Plugin();
  const uint32_t count = plugin.ParameterCount();
  if (count == 0)
    return verdict.Skip("no parameters");
  std::set<clap_id> ids;
  int bypasses = 0;
  for (uint32_t i = 0; i < count; ++i) {
    clap_param_info info;
    Breadcrumb("params.get_info(%u)", i);
    if (!plugin.ParameterInfo(i, &info)) {
      verdict.Failf("get_info(%u) answered false", i);
      continue;
    }
    const std::string what = Format("parameter %u (%s)", info.id, info.name);
    if (!ids.insert(info.id).second)
      verdict.Fail(what + ": its id is used twice");
    if (info.id == CLAP_INVALID_ID)
      verdict.Fail(what + ": its id is CLAP_INVALID_ID");
    // The default is tested only against a sound range. The negated comparison also catches a NaN
    // default, which a plain test for below or above would let through. Equal ends are accepted.
    if (!std::isfinite(info.min_value) || !std::isfinite(info.max_value) || info.min_value > info.max_value)
      verdict.Failf("%s: range %g..%g is not finite and ordered", what.c_str(), info.min_value, info.max_value);
    else if (!(info.default_value >= info.min_value && info.default_value <= info.max_value))
      verdict.Failf("%s: default %g lies outside %g..%g", what.c_str(), info.default_value, info.min_value,
                    info.max_value);
    if ((info.flags & CLAP_PARAM_IS_ENUM) && !(info.flags & CLAP_PARAM_IS_STEPPED))
      verdict.Fail(what + ": an enum that is not stepped");
    if (info.flags & CLAP_PARAM_IS_BYPASS)
      ++bypasses;
    double value = 0.0;
    // The tests form a chain, so a value gets one message at most: unreadable, then out of range
    // (NaN included), then not whole.
    if (!plugin.ParameterValue(info.id, &value))
      verdict.Fail(what + ": get_value answered false");
    else if (!(value >= info.min_value && value <= info.max_value))
      verdict.Failf("%s: value %g lies outside %g..%g", what.c_str(), value, info.min_value, info.max_value);
    else if ((info.flags & CLAP_PARAM_IS_STEPPED) && value != std::round(value))
      verdict.Failf("%s: stepped, but its value is %.9g", what.c_str(), value);
  }
  if (bypasses > 1)
    verdict.Failf("%d parameters are flagged bypass", bypasses);

  // Values a host sends arrive: get_value answers them afterwards.
  int sent = 0;
  for (const clap_param_info& info : WritableParameterInfos(plugin)) {
    // Levels 0 to 2 send one value per parameter, levels 3 to 5 two.
    for (int round = 0; round < 1 + context.level / 3; ++round) {
      const double value = RandomParameterValue(*context.random, info, kValueSteps);
      // Each flush carries a single event and is read back before the next, so a parameter that
      // moves another cannot upset a comparison already made.
      hostkit::ClapInputEvents events;
      const clap_event_param_value event = hostkit::ClapParamValue(0, info.id, value, info.cookie);
      events.Add(event.header);
      bench->Flush(events);
      ++sent;
      double read = 0.0;
      // Stepped values are whole and must come back exactly. Others may differ by a millionth of
      // the range, which leaves room for float storage: 0.02 on a range of 0 to 20000.
      const double tolerance = (info.flags & CLAP_PARAM_IS_STEPPED) ? 0.0 : 1e-6 * (info.max_value - info.min_value);
      if (!plugin.ParameterValue(info.id, &read) || std::fabs(read - value) > tolerance)
        verdict.Failf("parameter %u (%s): flushed %.9g, get_value answers %.9g", info.id, info.name, value, read);
    }
  }
  CheckBenchFaults(*bench, verdict);
  return verdict.Finish(Format("%u parameters, %d values flushed and read back", count, sent));
}

// Tries the two ends, the default and 2 * level random values of each parameter, so level 2 gives
// 7. Each value passes the full buffer, the short buffer and the way back through text_to_value; a
// refusal or failure at some steps moves on to the next value.
TestResult RunClapParameterText(ClapTestContext& context)
{
  Verdict verdict("clap-parameter-text");
  std::unique_ptr<ClapBench> bench = context.NewBench(verdict);
  if (!bench)
    return verdict.Finish("");
  hostkit::ClapPlugin& plugin = bench->Plugin();
  // The table is called directly for value_to_text, because the test must choose the buffer and
  // the capacity itself.
  const auto* params = plugin.Extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  if (!params || !params->value_to_text)
    return verdict.Skip("no params.value_to_text");
  int texts = 0, roundTrips = 0;
  for (const clap_param_info& info : ParameterInfos(plugin)) {
    std::vector<double> values = {info.min_value, info.max_value, info.default_value};
    for (int i = 0; i < 2 * context.level; ++i)
      values.push_back(RandomParameterValue(*context.random, info, kValueSteps));
    for (double value : values) {
      const std::string what = Format("parameter %u (%s) at %.9g", info.id, info.name, value);
      char buffer[kSentinelBuffer];
      // The filler is not zero, so a terminator found later was written by the plugin, and a
      // changed byte past the capacity shows an overrun.
      std::memset(buffer, 0x7F, sizeof buffer);
      Breadcrumb("value_to_text(%u, %g)", info.id, value);
      if (!params->value_to_text(bench->Instance(), info.id, value, buffer, CLAP_NAME_SIZE))
        continue;
      // Index CLAP_NAME_SIZE is the first byte the plugin must leave alone. This has to come
      // before the std::string below, which reads up to a terminator.
      if (buffer[CLAP_NAME_SIZE] != 0x7F || !std::memchr(buffer, 0, CLAP_NAME_SIZE)) {
        verdict.Fail(what + ": value_to_text wrote past its buffer or left the text unterminated");
        continue;
      }
      ++texts;
      // Copied now because the short-buffer check overwrites the same array.
      const std::string text = buffer;
      if (text.empty())
        verdict.Fail(what + ": value_to_text answered true with an empty text");
      // A short buffer is respected and still terminated.
      std::memset(buffer, 0x7F, sizeof buffer);
      // Refusing so little room is allowed. If it answers true, up to 7 characters and the
      // terminator fit in indexes 0 to 7, and index 8 must still hold the filler.
      if (params->value_to_text(bench->Instance(), info.id, value, buffer, kShortCapacity) &&
          (buffer[kShortCapacity] != 0x7F || !std::memchr(buffer, 0, kShortCapacity)))
        verdict.Failf("%s: value_to_text with room for %u bytes wrote past them or left no terminator", what.c_str(),
                      kShortCapacity);
      // Without text_to_value the value counts as a text but not as a round trip.
      if (!params->text_to_value)
        continue;
      double parsed = 0.0;
      Breadcrumb("text_to_value(%u, \"%s\")", info.id, text.c_str());
      if (!plugin.ParameterFromText(info.id, text, &parsed)) {
        verdict.Fail(what + ": text_to_value refuses \"" + text + "\", its own text");
        continue;
      }
      // Ranges kept in float and printed to six places read back a hair outside.
      const double slack = 1e-6 * (info.max_value - info.min_value) + 1e-6 * std::fabs(info.min_value);
      // For a range of -60 to 12 the slack is 0.000072 + 0.00006 = 0.000132. The negated form
      // makes a NaN fail too.
      if (!(parsed >= info.min_value - slack && parsed <= info.max_value + slack)) {
        verdict.Failf("%s: \"%s\" reads back as %g, outside the range", what.c_str(), text.c_str(), parsed);
        continue;
      }
      // Texts are compared, not values, because printing may round: 0.1234 shown as "0.12" reads
      // back as 0.12, which is a match if that shows "0.12" again.
      const std::string again = plugin.ParameterText(info.id, parsed);
      if (again != text)
        verdict.Fail(what + ": \"" + text + "\" reads back as a value shown as \"" + again + "\"");
      ++roundTrips;
    }
  }
  CheckBenchFaults(*bench, verdict);
  if (texts == 0)
    return verdict.Skip("value_to_text answered no text");
  return verdict.Finish(Format("%d texts, %d round trips", texts, roundTrips));
}

}  // namespace validate
