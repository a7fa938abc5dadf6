/*
 * Turns test results into printed lines and a closing tally. Add stores each result and prints it
 * through FormatLine; PrintSummary later counts the stored outcomes. Without an output stream
 * results are still stored and can be counted, but nothing is printed.
 */
#include "tools/validate/ResultReport.h"

namespace validate {

bool IsFailure(Outcome outcome)
{
  return outcome == Outcome::Fail || outcome == Outcome::Flaky;
}

namespace {

const char* Word(Outcome outcome)
{
  switch (outcome) {
    case Outcome::Pass:
      return "PASS";
    case Outcome::Warn:
      return "WARN";
    case Outcome::Fail:
      return "FAIL";
    case Outcome::Flaky:
      return "FLAKY";
    case Outcome::Skip:
      return "SKIP";
  }
  return "?";
}

// Starts at `from`, which lets the caller skip an entry the head line has already shown.
void AddLines(std::string* text, const char* kind, const std::vector<std::string>& lines, size_t from)
{
  for (size_t i = from; i < lines.size(); ++i)
    *text += std::string("\n      ") + kind + ": " + lines[i];
}

}  // namespace

std::string ResultReport::FormatLine(const TestResult& result)
{
  std::string line = std::string(Word(result.outcome)) + "  " + result.name;
  if (!result.detail.empty()) {
    // Failures and warnings state their reason plainly; passes and skips add a remark.
    const bool plain = result.outcome != Outcome::Pass && result.outcome != Outcome::Skip;
    line += plain ? "  " + result.detail : "  (" + result.detail + ")";
  }
  // The head line already shows the first failure (or, for WARN, the first warning).
  const bool headIsFailure = !result.failures.empty() && result.detail == result.failures[0];
  AddLines(&line, "fail", result.failures, headIsFailure ? 1 : 0);
  const bool headIsWarning = !headIsFailure && !result.warnings.empty() && result.detail == result.warnings[0];
  AddLines(&line, "warning", result.warnings, headIsWarning ? 1 : 0);
  AddLines(&line, "note", result.notes, 0);
  return line;
}

// Flushing after each line gets it out of the stream's buffer, which would be lost if the process
// died in a later test.
void ResultReport::Add(const TestResult& result)
{
  results.push_back(result);
  if (!out)
    return;
  std::fprintf(out, "%s\n", FormatLine(result).c_str());
  std::fflush(out);
}

int ResultReport::Count(Outcome outcome) const
{
  int count = 0;
  for (const TestResult& result : results)
    if (result.outcome == outcome)
      ++count;
  return count;
}

// Warned results count as passed and flaky ones as failed, in line with IsFailure. With 5 Pass, 2
// Warn, 1 Fail, 1 Flaky and 3 Skip it prints 7 passed, 2 failed, 3 skipped, then a second line
// giving the 2 and the 1.
void ResultReport::PrintSummary() const
{
  if (!out)
    return;
  const int warned = Count(Outcome::Warn), flaky = Count(Outcome::Flaky);
  std::fprintf(out, "validate: %d passed, %d failed, %d skipped\n", Count(Outcome::Pass) + warned,
               Count(Outcome::Fail) + flaky, Count(Outcome::Skip));
  if (warned > 0 || flaky > 0)
    std::fprintf(out, "validate: %d of the passed with warnings, %d of the failed flaky\n", warned, flaky);
  std::fflush(out);
}

}  // namespace validate
