// The CLAP battery on a tiny instrument: the clean build passes every check,
// and each seeded fault fails the check that names it, with the reason.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/validate/ClapSuite.h"

namespace validate {
namespace {

// Runs the CLAP test suite against plugin files built in several variants and checks the outcome
// of each test. A variant name selects the file in CLAP_CHECKS_DIR, and RunBattery loads the
// options, runs the suite and hands back the collected results. The tests then compare outcomes
// and search the detail text, so a fault must be caught for the expected reason and not merely
// fail.
std::string PluginFile(const std::string& variant)
{
  return std::string(CLAP_CHECKS_DIR) + "/clap_checks_" + variant + ".clap";
}

// An empty `only` list runs the whole battery, which is why callers compare the count with
// AllClapTests(). The report writes to a temporary file, and the tests judge the collected
// results, not that text.
std::vector<TestResult> RunBattery(const std::string& variant, const std::vector<std::string>& only, int level)
{
  ValidateOptions options;
  options.pluginPath = PluginFile(variant);
  options.level = level;
  options.only = only;
  std::FILE* sink = std::tmpfile();
  ResultReport report(sink);
  RunClapSuite(options, &report);
  std::fclose(sink);
  return report.Results();
}

TEST(ClapBattery, PassesTheCleanInstrumentEverywhere)
{
  const std::vector<TestResult> results = RunBattery("good", {}, 4);
  // Without this count a battery that ran nothing would pass, because the loop below would have no
  // result to look at.
  ASSERT_EQ(results.size(), AllClapTests().size());
  // Compared with Fail and not with a pass, so any other outcome is accepted here.
  for (const TestResult& result : results)
    EXPECT_NE(result.outcome, Outcome::Fail) << ResultReport::FormatLine(result);
}

// A plugin that never gives an instance passes nothing: each test fails with the reason.
TEST(ClapBattery, FailsEveryTestWhenNoInstanceCanBeMade)
{
  const std::vector<TestResult> results = RunBattery("refuses_init", {}, 2);
  ASSERT_EQ(results.size(), AllClapTests().size());
  for (const TestResult& result : results) {
    EXPECT_EQ(result.outcome, Outcome::Fail) << ResultReport::FormatLine(result);
    EXPECT_NE(result.detail.find("init answered false"), std::string::npos) << ResultReport::FormatLine(result);
  }
}

TEST(ClapBattery, NamesEverySeededFault)
{
  struct Case
  {
    const char* variant;
    const char* test;
    const char* reason;  // part of the failure line
  };
  const Case cases[] = {
      {"calls_host_in_create", "clap-descriptor", "inside create_plugin"},
      {"reset_keeps_voice", "clap-call-order", "after reset is not silent"},
      {"note_at_block_start", "clap-note-timing", "events must act at their frame"},
      {"parameter_at_block_start", "clap-parameter-timing", "changed the output at frame"},
      {"flush_ignored", "clap-parameters", "get_value answers"},
      {"text_not_parsed", "clap-parameter-text", "text_to_value refuses"},
      {"state_drops_decay", "clap-state", "(Decay)"},
      {"refused_load_changes", "clap-state", "a refused load of"},
      {"accepts_foreign_state", "clap-state", "was accepted and left"},
      {"unwritten_last_frame", "clap-audio", "unwritten"},
      {"nan_after_note", "clap-audio", "NaN"},
      {"writes_past_block_end", "clap-audio", "outside the host buffer"},
      {"events_backwards", "clap-event-fuzzing", "was pushed after one at frame"},
      {"flush_from_audio_thread", "clap-call-order", "params.request_flush called on the audio thread"},
      {"allocates_in_process", "clap-process-allocations", "allocations"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    const std::vector<TestResult> results = RunBattery(c.variant, {c.test}, 4);
    // One name in `only` must give exactly one result. The assertion also guards results[0], and
    // when it fails the remaining cases are not run.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, Outcome::Fail) << ResultReport::FormatLine(results[0]);
    EXPECT_NE(results[0].detail.find(c.reason), std::string::npos) << ResultReport::FormatLine(results[0]);
  }
}

}  // namespace
}  // namespace validate
