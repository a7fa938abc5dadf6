/*
 * Shortens an address sanitizer report to one line and passes it on. Once WatchSanitizerReports
 * has registered OnReport, the runtime calls it with the full text. A report of a deadly signal
 * goes out only as last words; other reports do so too, but are also kept under a lock until
 * TakeSanitizerReport collects them. In a build without the sanitizer both public functions are
 * empty shells.
 */
#include "tools/validate/SanitizerReports.h"

#include <cstring>
#include <mutex>

#include "tools/validate/TestIsolation.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_set_error_report_callback(void (*callback)(const char*));

namespace validate {
namespace {

std::mutex reportLock;
// Empty means nothing is pending. Later reports are dropped until a take has emptied it.
std::string firstReport;

// "ERROR: AddressSanitizer: heap-buffer-overflow ..." and "READ of size N".
std::string Summarise(const std::string& report)
{
  std::string summary;
  // "AddressSanitizer: heap-buffer-overflow on address 0x10 at pc 0x20" and "READ of size 4 at
  // 0x10 thread T0" become "AddressSanitizer: heap-buffer-overflow, READ of size 4".
  for (const char* key : {"AddressSanitizer: ", "READ of size", "WRITE of size"}) {
    size_t at = report.find(key);
    if (at == std::string::npos)
      continue;
    size_t end = report.find_first_of("\n", at);
    std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t pc = line.find(" on address");
    if (pc != std::string::npos)
      line.erase(pc);
    size_t thread = line.find(" at 0x");
    if (thread != std::string::npos)
      line.erase(thread);
    if (!summary.empty())
      summary += ", ";
    summary += line;
  }
  // Must not be empty, because OnReport and TakeSanitizerReport read an empty string as no report.
  return summary.empty() ? "a sanitizer report" : summary;
}

// The runtime ends the process after reporting a signal it caught: what it
// caught, the access and the top of the stack go to the parent instead.
bool IsDeadly(const std::string& report)
{
  for (const char* kind : {"AddressSanitizer: SEGV", "AddressSanitizer: BUS", "AddressSanitizer: FPE",
                           "AddressSanitizer: ILL", "AddressSanitizer: ABRT", "AddressSanitizer: stack-overflow"})
    if (report.find(kind) != std::string::npos)
      return true;
  return false;
}

std::string LineAfter(const std::string& report, const char* key)
{
  size_t at = report.find(key);
  if (at == std::string::npos)
    return "";
  at += std::strlen(key);
  // Without a newline the length becomes npos - at, which substr cuts to the rest of the text.
  return report.substr(at, report.find('\n', at) - at);
}

std::string DeadlySummary(const std::string& report)
{
  std::string what = LineAfter(report, "AddressSanitizer: ");
  size_t pc = what.find(" (pc");
  if (pc != std::string::npos)
    what.erase(pc);
  // This kind names no signal, so one is put in front: SignalInLastWords in the parent searches
  // for "signal SEGV".
  if (what.rfind("stack-overflow", 0) == 0)
    what = "signal SEGV (" + what + ")";
  std::string summary = "sanitizer: " + what;
  std::string access = LineAfter(report, "caused by a ");
  if (!access.empty())
    summary += ", a " + access.substr(0, access.find(" memory access")) + " access";
  // "SUMMARY: AddressSanitizer: SEGV file.cpp:12 in Function" or "(lib.so+0x...)".
  std::string where = LineAfter(report, "SUMMARY: AddressSanitizer: ");
  // Drops the kind already given above: "SEGV a.cpp:12 in Run" leaves "a.cpp:12 in Run".
  size_t space = where.find(' ');
  if (space != std::string::npos)
    summary += ", at " + where.substr(space + 1);
  return summary;
}

void OnReport(const char* report)
{
  if (IsDeadly(report)) {
    LeaveLastWords(DeadlySummary(report).c_str());
    return;
  }
  const std::string summary = Summarise(report);
  // Some errors (a double free) end the process all the same.
  LeaveLastWords(("sanitizer: " + summary).c_str());
  std::lock_guard<std::mutex> guard(reportLock);
  if (firstReport.empty())
    firstReport = summary;
}

}  // namespace

void WatchSanitizerReports()
{
  __asan_set_error_report_callback(OnReport);
}

std::string TakeSanitizerReport()
{
  std::lock_guard<std::mutex> guard(reportLock);
  std::string report;
  report.swap(firstReport);
  return report;
}

}  // namespace validate

#else

namespace validate {

void WatchSanitizerReports() {}
std::string TakeSanitizerReport()
{
  return "";
}

}  // namespace validate
#endif
