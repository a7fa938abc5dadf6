// The validator fails plugins with seeded faults for the right reason and
// passes a clean one, driving them through the same suite as any plugin.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tools/hostkit/PluginModule.h"
#include "tools/validate/EditorParentWindow.h"
#include "tools/validate/ValidationSuite.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace validate {
namespace {

// The plugins are built next to this program.
std::string BesideThisProgram(const char* fileName)
{
  char path[4096] = {};
#ifdef _WIN32
  GetModuleFileNameA(nullptr, path, sizeof path - 1);
  const char separator = '\\';
#else
  if (readlink("/proc/self/exe", path, sizeof path - 1) < 0)
    return fileName;
  const char separator = '/';
#endif
  std::string full(path);
  size_t cut = full.find_last_of("/\\");
  return cut == std::string::npos ? fileName : full.substr(0, cut) + separator + fileName;
}

struct SuiteRun
{
  int status = -1;
  std::vector<TestResult> results;
};

SuiteRun Validate(const char* fileName, int level, const std::vector<std::string>& only)
{
  SuiteRun run;
  hostkit::PluginModule module;
  std::string error;
  EXPECT_TRUE(module.Load(BesideThisProgram(fileName), &error)) << error;
  if (!module.Entry())
    return run;
  ValidateOptions options;
  options.level = level;
  options.seed = 3;
  options.only = only;
  ResultReport report(nullptr);
  run.status = RunSuite(options, module.Entry(), &report);
  run.results = report.Results();
  return run;
}

const TestResult* Find(const SuiteRun& run, const std::string& name)
{
  for (const TestResult& result : run.results)
    if (result.name == name)
      return &result;
  return nullptr;
}

// Whether this build and display let the editor checks run at all.
bool EditorsCanOpen()
{
  EditorParentWindow parent;
  std::string why;
  return EditorParentWindow::Supported() && parent.Create(&why);
}

bool AnyMatches(const std::vector<std::string>& lines, const char* pattern)
{
  for (const std::string& line : lines)
    if (std::regex_search(line, std::regex(pattern)))
      return true;
  return false;
}

TEST(SeededPlugins, CleanPluginPassesEveryTestAtLevelTen)
{
  SuiteRun run = Validate(CHECKS_GOOD_PLUGIN, 10, {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.results.size(), AllTests().size());
  for (const TestResult& result : run.results) {
    EXPECT_NE(result.outcome, Outcome::Fail) << ResultReport::FormatLine(result);
    // The editor runs only in Windows builds with a display; everything else must really run.
    if (result.name != "editor") {
      EXPECT_EQ(result.outcome, Outcome::Pass) << ResultReport::FormatLine(result);
    }
  }
}

// Each detector names its own fault: the patterns match the words only that
// detector writes, not the ones every failure line carries.
TEST(SeededPlugins, FaultsFailTheTestsThatLookForThem)
{
  struct Case
  {
    const char* plugin;
    const char* test;
    const char* pattern;
  };
  const Case cases[] = {
      {CHECKS_NAN_PLUGIN, "audio-processing", "frame [0-9]+: NaN"},
      {CHECKS_NAN_PLUGIN, "held-notes", "frame [0-9]+: NaN"},
      {CHECKS_NAN_LAST_SAMPLE_PLUGIN, "audio-processing", "frame [0-9]+: NaN"},
      {CHECKS_UNWRITTEN_PLUGIN, "audio-processing", "sample not written"},
      {CHECKS_UNWRITTEN_PLUGIN, "automation", "sample not written"},
      {CHECKS_UNWRITTEN_CHANNEL1_PLUGIN, "audio-processing", "channel 1, frame 0: sample not written"},
      {CHECKS_PAST_BLOCK_END_PLUGIN, "audio-processing", "channel 1, frame [0-9]+: written past the block end"},
      {CHECKS_BEFORE_BUFFER_PLUGIN, "audio-processing", "channel 0, frame -1: written before the buffer start"},
      {CHECKS_SUBNORMAL_PLUGIN, "audio-processing", "frame [0-9]+: subnormal"},
      {CHECKS_PARAMETER_ABOVE_ONE_PLUGIN, "plugin-info", "param 1: getParameter answers [0-9.]+, outside 0\\.\\.1"},
      {CHECKS_PARAMETER_ABOVE_ONE_PLUGIN, "automation", "param 1: getParameter answers [0-9.]+, outside 0\\.\\.1"},
      {CHECKS_PARAMETER_ABOVE_ONE_PLUGIN, "parameter-fuzzing",
       "param 1: getParameter answers [0-9.]+, outside 0\\.\\.1"},
      {CHECKS_UNTERMINATED_NAME_PLUGIN, "plugin-info", "effect name: no terminating zero"},
      {CHECKS_OVERLONG_DISPLAY_PLUGIN, "plugin-info", "param 0 display: [0-9]+ bytes long"},
      {CHECKS_OVERLONG_DISPLAY_PLUGIN, "parameter-fuzzing", "param 0 display: [0-9]+ bytes long"},
      {CHECKS_CHUNK_DROPS_PARAMETER_PLUGIN, "state-restoration", "program chunk: param 1: restored"},
      {CHECKS_SET_CHUNK_ZERO_DROPS_PLUGIN, "state-restoration",
       "program chunk: param 1: restored .* \\(effSetChunk answered 0\\)"},
      {CHECKS_CHUNK_COUNTS_SAVES_PLUGIN, "state-restoration", "second save differs from the first.*every later save"},
      {CHECKS_PARAMETER_DRIFTS_PLUGIN, "state-restoration",
       "parameters saved and restored 20 times: param [0-9]+: restored"},
      {CHECKS_PARSE_IGNORES_LOCALE_PLUGIN, "decimal-comma-locale",
       "param [0-9]: its display \"[0-9]+,[0-9]\" given back as text gives [0-9.]+ under .*, but \"[0-9]+\\.[0-9]\" "
       "gives"},
      {CHECKS_CHUNK_TEXT_FOLLOWS_LOCALE_PLUGIN, "decimal-comma-locale",
       "chunk saved under C, loaded under .*: param 0: restored 0 "},
      {CHECKS_RAW_VALUES_REACH_AUDIO_PLUGIN, "parameter-fuzzing",
       "after setParameter\\(every param, -1\\): channel 0, frame [0-9]+: NaN"},
      {CHECKS_SHARED_PARAMETER_SCRATCH_PLUGIN, "parameter-threads",
       "two threads calling setParameter at once: param [01] set to [0-9.]+ reads back [0-9.]+"},
      {CHECKS_ALLOCATING_PLUGIN, "process-allocations",
       "32-bit: [1-9][0-9]* allocations and 0 frees on the audio thread in [0-9]+ blocks, the first in block 1 "
       "\\(process call"},
      {CHECKS_FREEING_PLUGIN, "process-allocations",
       "32-bit: 0 allocations and [1-9][0-9]* frees on the audio thread in [0-9]+ blocks, the first in block 1 "
       "\\(process call"},
      {CHECKS_ALLOCATING_EVENTS_PLUGIN, "process-allocations", "the first in block 1 \\(effProcessEvents\\)"},
      // Hosts send automation from the audio thread, before the block.
      {CHECKS_AUTOMATION_ALLOCATING_PLUGIN, "process-allocations",
       "32-bit: [1-9][0-9]* allocations and [1-9][0-9]* frees on the audio thread in [0-9]+ blocks, the first in block "
       "[0-9]+ \\(setParameter\\)"},
#ifndef _WIN32
      // Natively every test runs in a child process; a Windows crash ends the run.
      {CHECKS_CRASHING_PLUGIN, "audio-processing",
#if defined(__SANITIZE_ADDRESS__)
       "crashed: signal 11 \\(Segmentation fault\\) during block 5 .*; sanitizer: SEGV on unknown address 0x0+10, a "
       "WRITE access, at .*ChecksPlugin"},
#else
       "crashed: signal 11 \\(Segmentation fault\\) during block 5 "},
#endif
#endif
  };
  for (const Case& c : cases) {
    SuiteRun run = Validate(c.plugin, 3, {c.test});
    const TestResult* result = Find(run, c.test);
    ASSERT_NE(result, nullptr) << c.plugin << " " << c.test;
    EXPECT_EQ(result->outcome, Outcome::Fail) << c.plugin << ": " << ResultReport::FormatLine(*result);
    EXPECT_TRUE(std::regex_search(result->detail, std::regex(c.pattern)))
        << c.plugin << " should match " << c.pattern << ": " << ResultReport::FormatLine(*result);
    EXPECT_EQ(run.status, 1);
  }
}

TEST(SeededPlugins, FaultsFailTheTestsThatLookForThemAtHighLevels)
{
  SuiteRun run = Validate(CHECKS_OVERSIZED_UNWRITTEN_PLUGIN, 8, {"oversized-block"});
  ASSERT_EQ(run.results.size(), 1u);
  EXPECT_EQ(run.results[0].outcome, Outcome::Fail) << ResultReport::FormatLine(run.results[0]);
  EXPECT_TRUE(std::regex_search(run.results[0].detail, std::regex("robustness: .*sample not written")))
      << ResultReport::FormatLine(run.results[0]);
}

TEST(SeededPlugins, EveryFailureOfATestIsListed)
{
  SuiteRun run = Validate(CHECKS_CHUNK_COUNTS_SAVES_PLUGIN, 3, {"state-restoration"});
  ASSERT_EQ(run.results.size(), 1u);
  const TestResult& result = run.results[0];
  ASSERT_GE(result.failures.size(), 2u) << ResultReport::FormatLine(result);
  EXPECT_TRUE(AnyMatches(result.failures, "^program chunk: second save")) << ResultReport::FormatLine(result);
  EXPECT_TRUE(AnyMatches(result.failures, "^program chunk into a new instance: second save"))
      << ResultReport::FormatLine(result);
}

// Behaviour hosts live with: never a failure, and said as a note or warning.
TEST(SeededPlugins, HealthyBehaviourIsNotedNotFailed)
{
  struct Case
  {
    const char* plugin;
    const char* test;
    Outcome outcome;
    const char* finding;  // pattern for a note or warning, "" for none
  };
  const Case cases[] = {
      {CHECKS_DISPLAY_FOLLOWS_LOCALE_PLUGIN, "decimal-comma-locale", Outcome::Pass,
       "texts follow the process locale \\(\"[0-9]+\\.[0-9]\" under C, \"[0-9]+,[0-9]\" under"},
      {CHECKS_SET_CHUNK_ANSWERS_ZERO_PLUGIN, "state-restoration", Outcome::Pass,
       "program chunk: effSetChunk answers 0, yet the state was restored"},
      {CHECKS_CHUNK_QUANTISES_PLUGIN, "state-restoration", Outcome::Pass, "the chunk changed once through a restore"},
      {CHECKS_STORES_RAW_VALUES_PLUGIN, "parameter-fuzzing", Outcome::Warn,
       "params 0, 1 keep a value outside 0..1 as sent"},
      {CHECKS_OVERSIZED_UNWRITTEN_PLUGIN, "oversized-block", Outcome::Skip, ""},
      {CHECKS_OVERSIZED_UNWRITTEN_PLUGIN, "audio-processing", Outcome::Pass, ""},
      {CHECKS_DISPLAY_ALLOCATING_PLUGIN, "process-allocations", Outcome::Pass,
       "32-bit: [1-9][0-9]* allocations and [1-9][0-9]* frees in [0-9]+ parameter and display calls of the GUI thread"},
      // Its fault is only the allocation: the signal tests must not blame it.
      {CHECKS_ALLOCATING_PLUGIN, "audio-processing", Outcome::Pass, ""},
      {CHECKS_ALLOCATING_PLUGIN, "state-restoration", Outcome::Pass, ""},
  };
  for (const Case& c : cases) {
    SuiteRun run = Validate(c.plugin, 3, {c.test});
    ASSERT_EQ(run.results.size(), 1u) << c.plugin;
    const TestResult& result = run.results[0];
    EXPECT_EQ(result.outcome, c.outcome) << c.plugin << ": " << ResultReport::FormatLine(result);
    EXPECT_EQ(run.status, 0) << c.plugin;
    if (!*c.finding)
      continue;
    EXPECT_TRUE(AnyMatches(result.notes, c.finding) || AnyMatches(result.warnings, c.finding))
        << c.plugin << " should note " << c.finding << ": " << ResultReport::FormatLine(result);
  }
}

// Hosts open, idle and close an editor, and never open it twice.
TEST(SeededPlugins, EditorIsJudgedAsHostsUseIt)
{
  if (!EditorsCanOpen())
    GTEST_SKIP() << "no window system for editors in this build or session";
  SuiteRun healthy = Validate(CHECKS_REOPEN_LEAKS_EDITOR_PLUGIN, 3, {"editor"});
  ASSERT_EQ(healthy.results.size(), 1u);
  EXPECT_EQ(healthy.results[0].outcome, Outcome::Pass) << ResultReport::FormatLine(healthy.results[0]);

  struct Case
  {
    const char* plugin;
    const char* pattern;
  };
  const Case cases[] = {
      {CHECKS_EDITOR_LEAVES_WINDOW_PLUGIN, "before setup: [1-9] windows left in the parent after effEditClose"},
#ifndef _WIN32
      {CHECKS_X_ERROR_PLUGIN, "X error 3: BadWindow .*, request X_MapWindow \\(8\\.0\\), resource 0x0"},
#endif
  };
  for (const Case& c : cases) {
    SuiteRun run = Validate(c.plugin, 3, {"editor"});
    ASSERT_EQ(run.results.size(), 1u);
    EXPECT_EQ(run.results[0].outcome, Outcome::Fail) << ResultReport::FormatLine(run.results[0]);
    EXPECT_TRUE(AnyMatches(run.results[0].failures, c.pattern))
        << c.plugin << " should match " << c.pattern << ": " << ResultReport::FormatLine(run.results[0]);
  }
}

}  // namespace
}  // namespace validate
