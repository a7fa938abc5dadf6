#include "tools/validate/ClapSuite.h"

#include <algorithm>

#include "tools/validate/SanitizerReports.h"
#include "tools/validate/TestIsolation.h"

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

void CheckBenchFaults(ClapBench& bench, Verdict& verdict)
{
  const std::string fault = bench.Faults();
  if (!fault.empty())
    verdict.Fail(fault);
}

namespace {

// The isolation runs the VST battery's entries; the CLAP test about to run is
// handed over through these (a forked child sees them as they were).
const ClapTestEntry* currentTest = nullptr;
ClapTestContext* currentContext = nullptr;

TestResult RunCurrent(TestContext&)
{
  return currentTest->run(*currentContext);
}

uint32_t TestSeed(uint32_t seed, const char* name)
{
  uint32_t hash = 2166136261u;
  for (const char* p = name; *p; ++p)
    hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
  return hash ^ (seed * 2654435761u);
}

}  // namespace

int RunClapSuite(const ValidateOptions& options, ResultReport* report)
{
  WatchSanitizerReports();
  for (const std::string& wanted : options.only) {
    const bool known = std::any_of(AllClapTests().begin(), AllClapTests().end(),
                                   [&](const ClapTestEntry& test) { return wanted == test.name; });
    if (!known) {
      TestResult unknown;
      unknown.name = wanted;
      unknown.outcome = Outcome::Fail;
      unknown.detail = "no such test (see --list)";
      report->Add(unknown);
    }
  }
  for (const ClapTestEntry& test : AllClapTests()) {
    if (!options.only.empty() && std::find(options.only.begin(), options.only.end(), test.name) == options.only.end())
      continue;
    if (std::find(options.skip.begin(), options.skip.end(), test.name) != options.skip.end())
      continue;
    std::mt19937 random(TestSeed(options.seed, test.name));
    ClapTestContext context;
    context.path = options.pluginPath;
    context.level = options.level;
    context.random = &random;
    currentTest = &test;
    currentContext = &context;
    TestContext unused;
    report->Add(RunIsolated(TestEntry{test.name, RunCurrent}, unused, report));
  }
  report->PrintSummary();
  return report->Count(Outcome::Fail) > 0 ? 1 : 0;
}

}  // namespace validate
