#pragma once
// Result lines of a validation run ("PASS  name  (detail)", "WARN  name  why",
// "FAIL  name  why", "FLAKY  name  why", "SKIP  name  (why)"), each followed by
// one indented line per further failure, warning and note, and the closing
// summary. Used by the control thread only.

#include <cstdio>
#include <string>
#include <vector>

namespace validate {

// Warn: passed, with findings a developer should read but a host survives.
// Flaky: pass and fail on repeats of one seed; counts as a failure.
enum class Outcome
{
  Pass,
  Warn,
  Fail,
  Flaky,
  Skip
};

struct TestResult
{
  std::string name;
  Outcome outcome = Outcome::Pass;
  std::string detail;                 // the first failure or warning, or the pass/skip remark
  std::vector<std::string> failures;  // every failure, the first included
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
};

bool IsFailure(Outcome outcome);

class ResultReport
{
public:
  explicit ResultReport(std::FILE* out) : out(out) {}

  // Records one result and prints its lines at once, so a crash later still
  // leaves the earlier lines on screen.
  void Add(const TestResult& result);
  void PrintSummary() const;
  int Count(Outcome outcome) const;
  const std::vector<TestResult>& Results() const { return results; }
  static std::string FormatLine(const TestResult& result);

private:
  std::FILE* out;
  std::vector<TestResult> results;
};

}  // namespace validate
