// The validator fails plugins with seeded faults for the right reason and
// passes a clean one, driving them through the same suite as any plugin.
#include <gtest/gtest.h>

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

TEST(SeededPlugins, FaultsFailTheTestsThatLookForThem)
{
  struct Case
  {
    const char* plugin;
    const char* test;
    const char* reason;
  };
  const Case cases[] = {
      {CHECKS_NAN_PLUGIN, "audio-processing", "NaN"},
      {CHECKS_NAN_PLUGIN, "held-notes", "NaN"},
      {CHECKS_UNWRITTEN_PLUGIN, "audio-processing", "sample not written"},
      {CHECKS_UNWRITTEN_PLUGIN, "automation", "sample not written"},
      {CHECKS_ALLOCATING_PLUGIN, "process-allocations", "allocations"},
      {CHECKS_AUTOMATION_ALLOCATING_PLUGIN, "process-allocations", "second thread"},
  };
  for (const Case& c : cases) {
    SuiteRun run = Validate(c.plugin, 3, {c.test});
    const TestResult* result = Find(run, c.test);
    ASSERT_NE(result, nullptr) << c.plugin << " " << c.test;
    EXPECT_EQ(result->outcome, Outcome::Fail) << c.plugin << ": " << ResultReport::FormatLine(*result);
    EXPECT_NE(result->detail.find(c.reason), std::string::npos) << ResultReport::FormatLine(*result);
    EXPECT_EQ(run.status, 1);
  }
}

TEST(SeededPlugins, AllocatingPluginStillPassesTheSignalTests)
{
  // Its fault is only the allocation: the other tests must not blame it.
  SuiteRun run = Validate(CHECKS_ALLOCATING_PLUGIN, 3, {"audio-processing", "state-restoration"});
  for (const TestResult& result : run.results)
    EXPECT_EQ(result.outcome, Outcome::Pass) << ResultReport::FormatLine(result);
}

}  // namespace
}  // namespace validate
