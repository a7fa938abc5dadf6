#include "tools/validate/ValidationSuite.h"

#include <algorithm>
#include <cstdio>

#include "tools/validate/SanitizerReports.h"
#include "tools/validate/TestIsolation.h"

namespace validate {

std::string Format(const char* format, ...)
{
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::unique_ptr<PluginInstance> TestContext::NewInstance(std::string* error) const
{
  return PluginInstance::Create(entry, error);
}

void Verdict::Fail(const std::string& why)
{
  if (failures++ == 0) firstFailure = why;
}

void Verdict::Failf(const char* format, ...)
{
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Fail(text);
}

TestResult Verdict::Finish(const std::string& passDetail) const
{
  TestResult result;
  result.name = name;
  if (failures == 0) {
    result.outcome = Outcome::Pass;
    result.detail = passDetail;
    return result;
  }
  result.outcome = Outcome::Fail;
  result.detail = firstFailure;
  if (failures > 1) result.detail += Format(" (and %d more)", failures - 1);
  return result;
}

TestResult Verdict::Skip(const std::string& why) const
{
  if (failures > 0) return Finish("");
  TestResult result;
  result.name = name;
  result.outcome = Outcome::Skip;
  result.detail = why;
  return result;
}

const std::vector<TestEntry>& AllTests()
{
  static const std::vector<TestEntry> tests = {
      {"plugin-info", RunPluginInfo},
      {"programs", RunPrograms},
      {"audio-processing", RunAudioProcessing},
      {"held-notes", RunHeldNotes},
      {"state-restoration", RunStateRestoration},
      {"automation", RunAutomation},
      {"parameter-fuzzing", RunParameterFuzzing},
      {"parameter-threads", RunParameterThreads},
      {"process-allocations", RunProcessAllocations},
      {"oversized-block", RunOversizedBlock},
      {"empty-blocks", RunEmptyBlocks},
      {"rate-change-ringing", RunRateChangeRinging},
      {"editor", RunEditor},
      {"decimal-comma-locale", RunDecimalCommaLocale},
  };
  return tests;
}

namespace {

// Each test draws from its own stream, so --only replays the same choices.
uint32_t TestSeed(uint32_t seed, const char* name)
{
  uint32_t hash = 2166136261u;
  for (const char* p = name; *p; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
  return hash ^ (seed * 2654435761u);
}

}  // namespace

int RunSuite(const ValidateOptions& options, VstPluginEntryProc entry, ResultReport* report)
{
  WatchSanitizerReports();
  for (const std::string& wanted : options.only) {
    bool known = std::any_of(AllTests().begin(), AllTests().end(),
                             [&](const TestEntry& test) { return wanted == test.name; });
    if (!known) {
      TestResult unknown;
      unknown.name = wanted;
      unknown.outcome = Outcome::Fail;
      unknown.detail = "no such test (see --list)";
      report->Add(unknown);
    }
  }
  for (const TestEntry& test : AllTests()) {
    if (!options.only.empty() &&
        std::find(options.only.begin(), options.only.end(), test.name) == options.only.end())
      continue;
    if (std::find(options.skip.begin(), options.skip.end(), test.name) != options.skip.end()) continue;
    TestContext context;
    context.entry = entry;
    context.level = options.level;
    context.random.seed(TestSeed(options.seed, test.name));
    report->Add(RunIsolated(test, context, report));
  }
  report->PrintSummary();
  return report->Count(Outcome::Fail) > 0 ? 1 : 0;
}

}  // namespace validate
