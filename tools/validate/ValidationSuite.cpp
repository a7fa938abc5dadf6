/*
 * Runs a table of tests one after another and reduces their findings to report entries and an exit
 * status. RunSuite hands AllTests to RunBattery, which filters the table, gives each run a freshly
 * seeded TestContext, executes it through RunIsolated and merges the repeats with CombineRepeats
 * before adding them to the report. Inside a test, a Verdict gathers findings until Finish or Skip
 * turns them into the TestResult.
 */
#include "tools/validate/ValidationSuite.h"

#include <algorithm>
#include <cstdio>

#include "tools/validate/SanitizerReports.h"
#include "tools/validate/TestIsolation.h"

namespace validate {

std::string Format(const char* format, ...)
{
  // vsnprintf cuts longer output, so the result holds at most 1023 characters.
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

// Findings match by exact text, so messages that differ only in a number are listed separately.
// First-seen order is kept, and Finish takes its detail from the first entry.
void Verdict::Add(std::vector<Finding>* findings, const std::string& text)
{
  for (Finding& finding : *findings)
    if (finding.text == text) {
      ++finding.count;
      return;
    }
  findings->push_back({text, 1});
}

std::vector<std::string> Verdict::Lines(const std::vector<Finding>& findings)
{
  std::vector<std::string> lines;
  // Only the count goes through Format, so a long finding is not cut here; one made three times
  // ends in " (3 times)".
  for (const Finding& finding : findings)
    lines.push_back(finding.count > 1 ? finding.text + Format(" (%d times)", finding.count) : finding.text);
  return lines;
}

void Verdict::Fail(const std::string& why)
{
  Add(&failures, why);
}
void Verdict::Warn(const std::string& why)
{
  Add(&warnings, why);
}
void Verdict::Note(const std::string& what)
{
  Add(&notes, what);
}

void Verdict::Failf(const char* format, ...)
{
  // Formatted here because a variadic argument list cannot be passed on to another variadic
  // function such as Format.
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
  result.failures = Lines(failures);
  result.warnings = Lines(warnings);
  result.notes = Lines(notes);
  // Failures outrank warnings, and notes leave the outcome alone. `passDetail` is used only when
  // there are neither.
  if (!failures.empty()) {
    result.outcome = Outcome::Fail;
    result.detail = result.failures[0];
  } else if (!warnings.empty()) {
    result.outcome = Outcome::Warn;
    result.detail = result.warnings[0];
  } else {
    result.outcome = Outcome::Pass;
    result.detail = passDetail;
  }
  return result;
}

TestResult Verdict::Skip(const std::string& why) const
{
  // A skip must not hide failures or warnings already found, so those decide the outcome instead.
  if (!failures.empty() || !warnings.empty())
    return Finish("");
  // Going through Finish carries the name and any notes into the skipped result.
  TestResult result = Finish("");
  result.outcome = Outcome::Skip;
  result.detail = why;
  return result;
}

const std::vector<TestEntry>& AllTests()
{
  // Table order is run order. The names also feed TestSeed, so renaming a test changes its random
  // choices.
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
  for (const char* p = name; *p; ++p)
    hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
  // The multiplier is odd, so under 32-bit wraparound different seeds give different values for
  // one name; seed 0 leaves the name's hash unchanged.
  return hash ^ (seed * 2654435761u);
}

}  // namespace

// `runs` must hold at least one result, since front() is taken when all runs agree on failing or
// not failing.
TestResult CombineRepeats(const std::vector<TestResult>& runs, uint32_t seed)
{
  int failed = 0;
  const TestResult* firstFailure = nullptr;
  for (const TestResult& run : runs)
    if (IsFailure(run.outcome)) {
      if (++failed == 1)
        firstFailure = &run;
    }
  if (failed == 0 || failed == static_cast<int>(runs.size()))
    return runs.front();
  // Reached only with both kinds of run present, so `firstFailure` is set. Two failures in five
  // runs read "failed 2 of 5 runs" and "(40 %)".
  TestResult flaky = *firstFailure;
  flaky.outcome = Outcome::Flaky;
  flaky.detail = Format("failed %d of %zu runs with seed %u (%.0f %%), first: %s", failed, runs.size(), seed,
                        100.0 * failed / runs.size(), firstFailure->detail.c_str());
  return flaky;
}

int RunBattery(const std::vector<TestEntry>& tests, const ValidateOptions& options, VstPluginEntryProc entry,
               ResultReport* report)
{
  WatchSanitizerReports();
  auto named = [&](const std::string& wanted) {
    return std::any_of(tests.begin(), tests.end(), [&](const TestEntry& test) { return wanted == test.name; });
  };
  for (const std::string& wanted : options.only) {
    // An unknown name becomes a failure, so a mistyped --only cannot end in exit status 0 with
    // nothing run.
    if (!named(wanted)) {
      TestResult unknown;
      unknown.name = wanted;
      unknown.outcome = Outcome::Fail;
      unknown.detail = "no such test (see --list)";
      report->Add(unknown);
    }
  }
  for (const TestEntry& test : tests) {
    if (!options.only.empty() && std::find(options.only.begin(), options.only.end(), test.name) == options.only.end())
      continue;
    // Checked after --only, so a test named in both lists is left out.
    if (std::find(options.skip.begin(), options.skip.end(), test.name) != options.skip.end())
      continue;
    std::vector<TestResult> runs;
    for (int run = 0; run < options.repeat; ++run) {
      // A new context per repeat restarts the generator from the same seed, so differing verdicts
      // do not come from different starting seeds.
      TestContext context;
      context.name = test.name;
      context.entry = entry;
      context.level = options.level;
      context.timeLimitSeconds = options.timeLimitSeconds;
      context.random.seed(TestSeed(options.seed, test.name));
      runs.push_back(RunIsolated(test, context, report));
    }
    report->Add(CombineRepeats(runs, options.seed));
  }
  report->PrintSummary();
  // Warnings and skips do not affect the exit status.
  return report->Count(Outcome::Fail) + report->Count(Outcome::Flaky) > 0 ? 1 : 0;
}

int RunSuite(const ValidateOptions& options, VstPluginEntryProc entry, ResultReport* report)
{
  return RunBattery(AllTests(), options, entry, report);
}

}  // namespace validate
