#pragma once
// The battery for CLAP plugins: its test table, what every test gets, and the
// run that prints one line per test in the same format as the VST battery
// (each test isolated the same way). Control thread, which is the main thread
// of every instance the tests create.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/validate/ClapBench.h"
#include "tools/validate/ResultReport.h"
#include "tools/validate/ValidateOptions.h"
#include "tools/validate/ValidationSuite.h"

namespace validate {

struct ClapTestContext
{
  std::string path;
  int level = 5;
  std::mt19937* random = nullptr;
  // A fresh, initialised, inactive instance; null with a reason when the plugin refuses.
  std::unique_ptr<ClapBench> NewBench(std::string* error) const { return ClapBench::Create(path, error); }
  // The same, with a refusal's reason failed into the test's verdict.
  std::unique_ptr<ClapBench> NewBench(Verdict& verdict) const;
};

typedef TestResult (*ClapTestProc)(ClapTestContext& context);

struct ClapTestEntry
{
  const char* name;
  ClapTestProc run;
};

const std::vector<ClapTestEntry>& AllClapTests();

// Runs the selected tests on the .clap file; answers the process exit status.
int RunClapSuite(const ValidateOptions& options, ResultReport* report);

// Adds the bench's faults (host rules broken, bad output events, writes past
// buffers) to the verdict. Every test calls it before it finishes.
void CheckBenchFaults(ClapBench& bench, Verdict& verdict);

// Rates and block sizes the tests pick from.
constexpr double kClapSampleRates[] = {44100, 48000, 88200, 96000, 192000};
constexpr uint32_t kClapBlockSizes[] = {1, 17, 64, 256, 512, 1024};

// The tests, one function each (in the Clap*Test.cpp files).
TestResult RunClapDescriptor(ClapTestContext& context);
TestResult RunClapPorts(ClapTestContext& context);
TestResult RunClapCallOrder(ClapTestContext& context);
TestResult RunClapActivationCycles(ClapTestContext& context);
TestResult RunClapParameters(ClapTestContext& context);
TestResult RunClapParameterText(ClapTestContext& context);
TestResult RunClapState(ClapTestContext& context);
TestResult RunClapAudio(ClapTestContext& context);
TestResult RunClapNoteTiming(ClapTestContext& context);
TestResult RunClapParameterTiming(ClapTestContext& context);
TestResult RunClapEventFuzzing(ClapTestContext& context);
TestResult RunClapMainThreadWhileProcessing(ClapTestContext& context);
TestResult RunClapProcessAllocations(ClapTestContext& context);
TestResult RunClapGui(ClapTestContext& context);

}  // namespace validate
