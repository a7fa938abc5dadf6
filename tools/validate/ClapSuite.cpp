/*
 * Connects the table of CLAP tests to the battery runner shared with the other suites.
 * RunClapSuite stores the plugin path, makes one entry per table row, all with the same procedure,
 * and hands them to RunBattery. That procedure, RunClapTest, finds the row again by name and runs
 * it with a context built from the path, the level and the random stream. The path travels in a
 * file-level variable, so it must be set before RunBattery starts.
 */
#include "tools/validate/ClapSuite.h"

#include <algorithm>

namespace validate {

const std::vector<ClapTestEntry>& AllClapTests()
{
  static const std::vector<ClapTestEntry> tests = {
      {"clap-descriptor", RunClapDescriptor},
      {"clap-ports", RunClapPorts},
      {"clap-call-order", RunClapCallOrder},
      {"clap-activation-cycles", RunClapActivationCycles},
      {"clap-parameters", RunClapParameters},
      {"clap-parameter-text", RunClapParameterText},
      {"clap-state", RunClapState},
      {"clap-audio", RunClapAudio},
      {"clap-note-timing", RunClapNoteTiming},
      {"clap-parameter-timing", RunClapParameterTiming},
      {"clap-event-fuzzing", RunClapEventFuzzing},
      {"clap-main-thread-while-processing", RunClapMainThreadWhileProcessing},
      {"clap-process-allocations", RunClapProcessAllocations},
      {"clap-gui", RunClapGui},
  };
  return tests;
}

std::unique_ptr<ClapBench> ClapTestContext::NewBench(Verdict& verdict) const
{
  std::string error;
  // Passing a pointer to a string picks the other overload, which creates the bench; passing the
  // verdict would call this one again.
  std::unique_ptr<ClapBench> bench = NewBench(&error);
  if (!bench)
    verdict.Fail(error);
  return bench;
}

void CheckBenchFaults(ClapBench& bench, Verdict& verdict)
{
  const std::string fault = bench.Faults();
  if (!fault.empty())
    verdict.Fail(fault);
}

namespace {

// The plugin the battery runs on; a forked child sees it as it was.
std::string clapPath;

// The shared run hands each test over by name, with its level and seed stream.
TestResult RunClapTest(TestContext& context)
{
  const std::vector<ClapTestEntry>& tests = AllClapTests();
  // The result is used without a check against end(), so the name must be one from the table.
  // RunClapSuite keeps to that by building its entries from the same table.
  const auto test = std::find_if(tests.begin(), tests.end(),
                                 [&](const ClapTestEntry& entry) { return std::string(entry.name) == context.name; });
  ClapTestContext clap;
  clap.path = clapPath;
  clap.level = context.level;
  // A pointer, not a copy: what a test draws advances the stream of the context it was given.
  clap.random = &context.random;
  return test->run(clap);
}

}  // namespace

int RunClapSuite(const ValidateOptions& options, ResultReport* report)
{
  clapPath = options.pluginPath;
  std::vector<TestEntry> tests;
  for (const ClapTestEntry& test : AllClapTests())
    tests.push_back(TestEntry{test.name, RunClapTest});
  return RunBattery(tests, options, nullptr, report);
}

}  // namespace validate
