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
  VstPluginEntryProc entry = nullptr;
  int level = 5;
  std::mt19937 random;
  // A fresh, opened instance; null with a reason when the plugin refuses.
  std::unique_ptr<PluginInstance> NewInstance(std::string* error) const;
};

// Collects a test's findings: the first failure is the one reported, with a
// count of the others.
class Verdict
{
public:
  explicit Verdict(const char* name) : name(name) {}
  void Fail(const std::string& why);
  void Failf(const char* format, ...) VALIDATE_PRINTF(2, 3);
  bool Failed() const { return failures > 0; }
  TestResult Finish(const std::string& passDetail) const;
  TestResult Skip(const std::string& why) const;

private:
  const char* name;
  std::string firstFailure;
  int failures = 0;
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
