#pragma once
// Command line of tamblor-validate:
//   tamblor-validate [--level N] [--seed S] [--timeout S] [--repeat N] [--only test,...] [--list] plugin-path
// Parsed once on the main thread.

#include <cstdint>
#include <string>
#include <vector>

namespace validate {

// Seconds a test may run before it counts as hung, unless --timeout says otherwise.
constexpr int kDefaultTimeLimitSeconds = 300;

struct ValidateOptions
{
  int level = 5;                                    // strictness 1..10: higher levels add cases and rounds
  uint32_t seed = 1;                                // seed of every random choice, so a failure can be replayed
  int timeLimitSeconds = kDefaultTimeLimitSeconds;  // a test still running then counts as hung
  int repeat = 1;                 // runs of every test with the same seed; differing verdicts are flaky
  std::vector<std::string> only;  // empty: every test
  std::vector<std::string> skip;  // tests left out (known faults of a plugin under study)
  std::string pluginPath;
  bool showHelp = false;
  bool listTests = false;
};

// Fills `options`; on a malformed command line answers false and a message in `error`.
bool ParseValidateOptions(int argc, const char* const* argv, ValidateOptions* options, std::string* error);
const char* ValidateUsage();

}  // namespace validate
