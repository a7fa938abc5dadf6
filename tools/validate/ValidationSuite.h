#pragma once
// The validation battery: the test table, what every test gets to work with,
// and the run that prints one line per test. Control thread (tests start
// their own threads where they need them).

#include <cstdarg>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/validate/PluginInstance.h"
#include "tools/validate/ResultReport.h"
#include "tools/validate/ValidateOptions.h"

// printf-style checking; Windows builds use the C99-conforming formatter
// (__USE_MINGW_ANSI_STDIO) so %zu and friends work there too.
#define VALIDATE_PRINTF(formatIndex, firstArgument) __attribute__((format(gnu_printf, formatIndex, firstArgument)))

namespace validate {

struct TestContext
{
  const char* name = nullptr;  // the running test's
  VstPluginEntryProc entry = nullptr;
  int level = 5;
  int timeLimitSeconds = kDefaultTimeLimitSeconds;  // before the test counts as hung
  std::mt19937 random;
  // A fresh, opened instance; null with a reason when the plugin refuses.
  std::unique_ptr<PluginInstance> NewInstance(std::string* error) const;
};

// Collects a test's findings, every one of them: failures (a host relies on
// what broke), warnings (outside what a host relies on, worth fixing) and
// notes (what a developer may want to know). A finding made again is listed
// once with its count.
class Verdict
{
public:
  explicit Verdict(const char* name) : name(name) {}
  void Fail(const std::string& why);
  void Failf(const char* format, ...) VALIDATE_PRINTF(2, 3);
  void Warn(const std::string& why);
  void Note(const std::string& what);
  bool Failed() const { return !failures.empty(); }
  TestResult Finish(const std::string& passDetail) const;
  TestResult Skip(const std::string& why) const;

private:
  struct Finding
  {
    std::string text;
    int count;
  };
  static void Add(std::vector<Finding>* findings, const std::string& text);
  static std::vector<std::string> Lines(const std::vector<Finding>& findings);

  const char* name;
  std::vector<Finding> failures, warnings, notes;
};

typedef TestResult (*TestProc)(TestContext& context);

struct TestEntry
{
  const char* name;
  TestProc run;
};

const std::vector<TestEntry>& AllTests();

// Runs the selected tests against the plugin behind `entry`; answers the
// process exit status (1 when anything failed).
int RunSuite(const ValidateOptions& options, VstPluginEntryProc entry, ResultReport* report);

// What every battery shares: --only names that exist, --only and --skip, a
// seed stream per test, the hang limit, --repeat with flaky verdicts, each run
// isolated, the summary and the exit status.
int RunBattery(const std::vector<TestEntry>& tests, const ValidateOptions& options, VstPluginEntryProc entry,
               ResultReport* report);

// One result for repeats of a test with one seed: the common verdict, or
// FLAKY with the failure rate and the first failure's findings.
TestResult CombineRepeats(const std::vector<TestResult>& runs, uint32_t seed);

// printf into a std::string.
std::string Format(const char* format, ...) VALIDATE_PRINTF(1, 2);

// The tests, one function each (defined in the *Test.cpp files).
TestResult RunPluginInfo(TestContext& context);
TestResult RunPrograms(TestContext& context);
TestResult RunAudioProcessing(TestContext& context);
TestResult RunHeldNotes(TestContext& context);
TestResult RunStateRestoration(TestContext& context);
TestResult RunAutomation(TestContext& context);
TestResult RunParameterFuzzing(TestContext& context);
TestResult RunParameterThreads(TestContext& context);
TestResult RunProcessAllocations(TestContext& context);
TestResult RunOversizedBlock(TestContext& context);
TestResult RunEmptyBlocks(TestContext& context);
TestResult RunRateChangeRinging(TestContext& context);
TestResult RunEditor(TestContext& context);
TestResult RunDecimalCommaLocale(TestContext& context);

}  // namespace validate
