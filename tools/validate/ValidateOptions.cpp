/*
 * Turns the argument vector into a ValidateOptions and supplies the usage text. One left-to-right
 * pass matches each argument, takes the following one as its value where the option needs it, and
 * stores that value after ParseInteger has checked it or SplitList has split it. The first bad
 * argument ends the pass with a message in `error`; options stored before it keep their new
 * values.
 */
#include "tools/validate/ValidateOptions.h"

#include <cstdlib>
#include <cstring>

namespace validate {
namespace {

// strtol has to consume the whole text: "5x" fails because `end` stops at the x. `out` is left
// untouched on failure.
bool ParseInteger(const char* text, long minimum, long maximum, long* out)
{
  // Null means the option was the last argument. Empty text needs its own check, because strtol
  // would answer 0 with `end` on the terminator, and --seed accepts 0.
  if (!text || !*text)
    return false;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < minimum || value > maximum)
    return false;
  *out = value;
  return true;
}

std::vector<std::string> SplitList(const char* text)
{
  std::vector<std::string> names;
  std::string current;
  // The loop also visits the terminator, so the last name is stored too. Empty pieces are dropped:
  // "a,,b," gives a and b.
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!current.empty())
        names.push_back(current);
      current.clear();
      if (*p == '\0')
        break;
    } else {
      current += *p;
    }
  }
  return names;
}

}  // namespace

const char* ValidateUsage()
{
  // Static, so the pointer handed out stays valid after the return.
  static const std::string usage =
      "usage: tamblor-validate [--level N] [--seed S] [--timeout S] [--repeat N] [--only test,...]"
      " [--skip test,...] [--list] plugin-path\n"
      "  plugin-path: a VST 2.4 library, or a .clap file for the CLAP battery\n"
      "  --level N   strictness 1..10 (default 5): higher levels add cases and rounds\n"
      "  --seed S    seed for every random choice (default 1)\n"
      "  --timeout S seconds one test may run before it counts as hung (default " +
      std::to_string(kDefaultTimeLimitSeconds) +
      ")\n"
      "  --repeat N  run every test N times with the same seed; mixed verdicts are reported as FLAKY\n"
      "  --only L    run only the comma-separated tests in L\n"
      "  --skip L    leave out the comma-separated tests in L\n"
      "  --list      print the test names and exit (with a .clap path: the CLAP battery's)\n"
      "Prints one line per test (and one per further finding) and a summary; exit status 1 when any test\n"
      "failed or was flaky. WARN lines are passes with findings a host survives.\n";
  return usage.c_str();
}

bool ParseValidateOptions(int argc, const char* const* argv, ValidateOptions* options, std::string* error)
{
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // Value options step over `next` with ++i, so it is not parsed again as an option; in "--only
    // --list" the second word is the list of names.
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    long value = 0;
    if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
      options->showHelp = true;
    } else if (!std::strcmp(arg, "--list")) {
      options->listTests = true;
    } else if (!std::strcmp(arg, "--level")) {
      if (!ParseInteger(next, 1, 10, &value)) {
        *error = "--level needs a number from 1 to 10";
        return false;
      }
      options->level = static_cast<int>(value);
      ++i;
    } else if (!std::strcmp(arg, "--seed")) {
      if (!ParseInteger(next, 0, 0x7FFFFFFFL, &value)) {
        *error = "--seed needs a non-negative number";
        return false;
      }
      options->seed = static_cast<uint32_t>(value);
      ++i;
    } else if (!std::strcmp(arg, "--timeout")) {
      if (!ParseInteger(next, 1, 86400, &value)) {
        *error = "--timeout needs a number of seconds from 1 to 86400";
        return false;
      }
      options->timeLimitSeconds = static_cast<int>(value);
      ++i;
    } else if (!std::strcmp(arg, "--repeat")) {
      if (!ParseInteger(next, 1, 1000, &value)) {
        *error = "--repeat needs a number from 1 to 1000";
        return false;
      }
      options->repeat = static_cast<int>(value);
      ++i;
    } else if (!std::strcmp(arg, "--only")) {
      if (!next) {
        *error = "--only needs a list of test names";
        return false;
      }
      options->only = SplitList(next);
      ++i;
    } else if (!std::strcmp(arg, "--skip")) {
      if (!next) {
        *error = "--skip needs a list of test names";
        return false;
      }
      options->skip = SplitList(next);
      ++i;
    } else if (arg[0] == '-' && arg[1] == '-') {
      *error = std::string("unknown option ") + arg;
      return false;
    } else if (options->pluginPath.empty()) {
      // Anything without two leading dashes, except -h, lands here as the path.
      options->pluginPath = arg;
    } else {
      *error = "only one plugin path may be given";
      return false;
    }
  }
  // Help and list requests need no plugin. The check waits for the end of the loop because they
  // may stand anywhere on the line.
  if (options->pluginPath.empty() && !options->showHelp && !options->listTests) {
    *error = "no plugin path given";
    return false;
  }
  return true;
}

}  // namespace validate
