#pragma once
// Runs one test so that a plugin crash or hang becomes that test's FAIL line
// instead of the end of the run. Native builds fork a child per test (with a
// time limit); Windows builds run in-process and turn an unhandled exception
// into a FAIL line plus the summary before exiting. Control thread.

#include "tools/validate/ResultReport.h"
#include "tools/validate/ValidationSuite.h"

namespace validate {

// Seconds a single test may take before it counts as hung.
constexpr int kTestTimeLimitSeconds = 900;

// Notes what the running test is about to do, so a crash line can say where
// it happened. Cheap enough for every plugin call; any thread.
void Breadcrumb(const char* format, ...) VALIDATE_PRINTF(1, 2);

TestResult RunIsolated(const TestEntry& test, TestContext& context, ResultReport* report);

}  // namespace validate
