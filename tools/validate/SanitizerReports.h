#pragma once
// Memory errors the address sanitizer finds inside plugin calls (natively,
// through its checked C library functions: a plugin's strlen past the end of
// a host buffer, for example). The run goes on and the test that made the call
// fails. No-ops in builds without the sanitizer. Control thread.

#include <string>

namespace validate {

void WatchSanitizerReports();
// The summary of the first report since the last call, or "".
std::string TakeSanitizerReport();

}  // namespace validate
