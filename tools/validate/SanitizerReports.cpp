#include "tools/validate/SanitizerReports.h"

#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_set_error_report_callback(void (*callback)(const char*));

namespace validate {
namespace {

std::mutex reportLock;
std::string firstReport;

// "ERROR: AddressSanitizer: heap-buffer-overflow ..." and "READ of size N".
std::string Summarise(const std::string& report)
{
  std::string summary;
  for (const char* key : {"AddressSanitizer: ", "READ of size", "WRITE of size"}) {
    size_t at = report.find(key);
    if (at == std::string::npos) continue;
    size_t end = report.find_first_of("\n", at);
    std::string line = report.substr(at, end == std::string::npos ? std::string::npos : end - at);
    size_t pc = line.find(" on address");
    if (pc != std::string::npos) line.erase(pc);
    size_t thread = line.find(" at 0x");
    if (thread != std::string::npos) line.erase(thread);
    if (!summary.empty()) summary += ", ";
    summary += line;
  }
  return summary.empty() ? "a sanitizer report" : summary;
}

void OnReport(const char* report)
{
  std::lock_guard<std::mutex> guard(reportLock);
  if (firstReport.empty()) firstReport = Summarise(report);
}

}  // namespace

void WatchSanitizerReports() { __asan_set_error_report_callback(OnReport); }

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
std::string TakeSanitizerReport() { return ""; }

}  // namespace validate
#endif
