#include "tools/validate/ResultReport.h"

namespace validate {

std::string ResultReport::FormatLine(const TestResult& result)
{
  const char* word = result.outcome == Outcome::Pass ? "PASS" : result.outcome == Outcome::Fail ? "FAIL" : "SKIP";
  std::string line = std::string(word) + "  " + result.name;
  if (result.detail.empty()) return line;
  // Failures state their reason plainly; passes and skips add a remark.
  if (result.outcome == Outcome::Fail) return line + "  " + result.detail;
  return line + "  (" + result.detail + ")";
}

void ResultReport::Add(const TestResult& result)
{
  results.push_back(result);
  if (!out) return;
  std::fprintf(out, "%s\n", FormatLine(result).c_str());
  std::fflush(out);
}

int ResultReport::Count(Outcome outcome) const
{
  int count = 0;
  for (const TestResult& result : results)
    if (result.outcome == outcome) ++count;
  return count;
}

void ResultReport::PrintSummary() const
{
  if (!out) return;
  std::fprintf(out, "validate: %d passed, %d failed, %d skipped\n", Count(Outcome::Pass), Count(Outcome::Fail),
               Count(Outcome::Skip));
  std::fflush(out);
}

}  // namespace validate
