#pragma once
// Runs one test so that a plugin crash or hang becomes that test's FAIL line
// instead of the end of the run. Native builds fork a child per test (with
// the context's time limit); Windows builds run in-process, turn an unhandled
// exception into a FAIL line plus the summary before exiting, and a watchdog
// does the same for a test past its time limit. Control thread.

#include "tools/validate/ResultReport.h"
#include "tools/validate/ValidationSuite.h"

namespace validate {

// Notes what the running test is about to do, so a crash line can say where
// it happened. Cheap enough for every plugin call; any thread.
void Breadcrumb(const char* format, ...) VALIDATE_PRINTF(1, 2);

// A line the test process leaves for its parent just before it dies (a
// sanitizer's deadly-signal report, a lost X connection); the first one of a
// test is kept. Async-signal-safe; any thread.
void LeaveLastWords(const char* text);

TestResult RunIsolated(const TestEntry& test, TestContext& context, ResultReport* report);

// The child's result as text for its parent, and back; exposed for tests.
std::string EncodeResult(const TestResult& result);
TestResult DecodeResult(const std::string& name, const std::string& encoded);

}  // namespace validate
