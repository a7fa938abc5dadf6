// The validator fails plugins with seeded faults for the right reason and
// passes a clean one, driving them through the same suite as any plugin.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tools/hostkit/PluginModule.h"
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
  if (readlink("/proc/self/exe", path, sizeof path - 1) < 0) return fileName;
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
  if (!module.Entry()) return run;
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
    if (result.name == name) return &result;
  return nullptr;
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
      {CHECKS_PARAMETER_ABOVE_ONE_PLUGIN, "parameter-fuzzing", "param 1: getParameter answers [0-9.]+, outside 0\\.\\.1"},
      {CHECKS_UNTERMINATED_NAME_PLUGIN, "plugin-info", "effect name: no terminating zero"},
      {CHECKS_OVERLONG_DISPLAY_PLUGIN, "plugin-info", "param 0 display: [0-9]+ bytes long"},
      {CHECKS_OVERLONG_DISPLAY_PLUGIN, "parameter-fuzzing", "param 0 display: [0-9]+ bytes long"},
      {CHECKS_CHUNK_DROPS_PARAMETER_PLUGIN, "state-restoration", "program chunk: param 1: restored"},
      {CHECKS_CHUNK_COUNTS_SAVES_PLUGIN, "state-restoration", "second save differs from the first"},
      {CHECKS_PARAMETER_DRIFTS_PLUGIN, "state-restoration", "parameters: param [0-9]+: restored"},
      {CHECKS_DISPLAY_FOLLOWS_LOCALE_PLUGIN, "decimal-comma-locale", "\"[0-9]+\\.[0-9]\" became \"[0-9]+,[0-9]\""},
      {CHECKS_ALLOCATING_PLUGIN, "process-allocations", "32-bit: [1-9][0-9]* allocations and 0 frees in [0-9]+ blocks, the first in block 1 \\(process call"},
      {CHECKS_FREEING_PLUGIN, "process-allocations", "32-bit: 0 allocations and [1-9][0-9]* frees in [0-9]+ blocks, the first in block 1 \\(process call"},
      {CHECKS_ALLOCATING_EVENTS_PLUGIN, "process-allocations", "the first in block 1 \\(effProcessEvents\\)"},
      // Only the host's second thread calls setParameter during the counted
      // blocks; its counts land in the shared tally whenever they happen, so
      // the block they are blamed on (if any) is not checked.
      {CHECKS_AUTOMATION_ALLOCATING_PLUGIN, "process-allocations", "32-bit: [1-9][0-9]* allocations and [1-9][0-9]* frees"},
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

TEST(SeededPlugins, AllocatingPluginStillPassesTheSignalTests)
{
  // Its fault is only the allocation: the other tests must not blame it.
  SuiteRun run = Validate(CHECKS_ALLOCATING_PLUGIN, 3, {"audio-processing", "state-restoration"});
  EXPECT_EQ(run.results.size(), 2u);
  for (const char* name : {"audio-processing", "state-restoration"})
  {
    const TestResult* result = Find(run, name);
    ASSERT_NE(result, nullptr) << name << " did not run";
    EXPECT_EQ(result->outcome, Outcome::Pass) << ResultReport::FormatLine(*result);
  }
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace validate
