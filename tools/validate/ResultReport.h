#pragma once
// Result lines of a validation run ("PASS  name  (detail)", "FAIL  name  why",
// "SKIP  name  (why)") and the closing summary. Used by the control thread only.

#include <cstdio>
#include <string>
#include <vector>

namespace validate {

enum class Outcome { Pass, Fail, Skip };

struct TestResult
{
  std::string name;
  Outcome outcome = Outcome::Pass;
  std::string detail;
};

class ResultReport
{
public:
  explicit ResultReport(std::FILE* out) : out(out) {}

  // Records one result and prints its line at once, so a crash later still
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
