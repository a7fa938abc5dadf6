/*
 * Runs one test so that a crash or a hang ends up as a failure with its cause. On POSIX the test
 * runs in a forked child that sends its encoded result through a pipe, while the parent keeps the
 * time and judges how the child ended. On Windows it runs in this process, under a crash filter
 * and a watchdog thread that print the report and exit. Both ways go through RunWithReports, which
 * adds sanitizer and X error findings to the test's own result. A small storage block carries the
 * current step and the last words into the failure text.
 */
#include "tools/validate/TestIsolation.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tools/validate/SanitizerReports.h"
#include "tools/validate/XErrorWatch.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <sys/mman.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace validate {
namespace {

constexpr size_t kBreadcrumbSize = 256;
constexpr size_t kLastWordsSize = 512;

// Natively shared with the forked test process, so the parent can read what
// a child that died was doing and what it said last.
char* SharedStorage(size_t offset)
{
#ifdef _WIN32
  static char storage[kBreadcrumbSize + kLastWordsSize];
#else
  // Mapped once, on first use. That use must come before the fork, or parent and child would each
  // map a block of their own.
  static char* storage = [] {
    void* shared =
        mmap(nullptr, kBreadcrumbSize + kLastWordsSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // Keeps the writers working if the mapping fails, but a forked child then writes to its own
    // copy and the parent sees nothing of it.
    static char fallback[kBreadcrumbSize + kLastWordsSize];
    return shared == MAP_FAILED ? fallback : static_cast<char*>(shared);
  }();
#endif
  return storage + offset;
}

char* BreadcrumbStorage()
{
  return SharedStorage(0);
}
char* LastWordsStorage()
{
  return SharedStorage(kBreadcrumbSize);
}

std::string LastStep()
{
  // Starts with a space so that it can be appended to a failure text as it is; empty when no step
  // was left.
  const char* step = BreadcrumbStorage();
  return step[0] ? std::string(" during ") + step : std::string();
}

std::string LastWords()
{
  const char* words = LastWordsStorage();
  return words[0] ? std::string("; ") + words : std::string();
}

void ClearStorage()
{
  BreadcrumbStorage()[0] = 0;
  LastWordsStorage()[0] = 0;
}

// Findings the plugin's calls left outside the test's own checks.
void AddFinding(TestResult* result, const std::string& finding)
{
  // A test that had already failed keeps its own detail; the finding only joins the list.
  result->failures.push_back(finding);
  if (result->outcome != Outcome::Fail) {
    result->outcome = Outcome::Fail;
    result->detail = finding;
  }
}

TestResult RunWithReports(const TestEntry& test, TestContext& context)
{
  // In-process runs share this storage from test to test, so an earlier step must not show up in
  // this one.
  ClearStorage();
  TestResult result = test.run(context);
  // Taking the report also empties it, so it is not charged to the next test in the same process.
  std::string memoryError = TakeSanitizerReport();
  if (!memoryError.empty())
    AddFinding(&result, "memory error inside a plugin call: " + memoryError);
  std::string xError = TakeXErrorReport();
  if (!xError.empty())
    AddFinding(&result, xError);
  return result;
}

TestResult Failure(const char* name, const std::string& why)
{
  TestResult result;
  result.name = name;
  result.outcome = Outcome::Fail;
  result.detail = why;
  result.failures.push_back(why);
  return result;
}

// Line breaks separate the fields of an encoded result, so a text must not contain one.
std::string OneLine(std::string text)
{
  for (char& c : text)
    if (c == '\n' || c == '\r')
      c = ' ';
  return text;
}

}  // namespace

// Replaces the previous step and cuts the text to 255 characters.
void Breadcrumb(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::vsnprintf(BreadcrumbStorage(), kBreadcrumbSize, format, args);
  va_end(args);
}

void LeaveLastWords(const char* text)
{
  // The first words win until ClearStorage: a later report in the same test does not replace them.
  char* words = LastWordsStorage();
  if (words[0])
    return;
  // Stops at 511 characters to leave room for the ending zero. Line breaks become spaces, which
  // keeps the words on one line.
  size_t n = 0;
  for (; text[n] && n + 1 < kLastWordsSize; ++n)
    words[n] = text[n] == '\n' ? ' ' : text[n];
  words[n] = 0;
}

// One line per field: a kind letter, then the text.
std::string EncodeResult(const TestResult& result)
{
  // The position of a letter is the number of the outcome, so the order must follow the Outcome
  // enum and match the string in DecodeResult.
  const char* letters = "PWFKS";
  std::string encoded = std::string("O") + letters[static_cast<int>(result.outcome)] + "\n";
  encoded += "D" + OneLine(result.detail) + "\n";
  for (const std::string& line : result.failures)
    encoded += "F" + OneLine(line) + "\n";
  for (const std::string& line : result.warnings)
    encoded += "W" + OneLine(line) + "\n";
  for (const std::string& line : result.notes)
    encoded += "N" + OneLine(line) + "\n";
  return encoded;
}

TestResult DecodeResult(const std::string& name, const std::string& encoded)
{
  TestResult result;
  result.name = name;
  size_t at = 0;
  // "OF", "Dbad" and "Fbad" on three lines give the outcome numbered 2, the detail "bad" and one
  // failure "bad". A last line without a break is still read, and unknown kinds are passed over.
  while (at < encoded.size()) {
    size_t end = encoded.find('\n', at);
    if (end == std::string::npos)
      end = encoded.size();
    const std::string line = encoded.substr(at, end - at);
    at = end + 1;
    if (line.empty())
      continue;
    const std::string text = line.substr(1);
    switch (line[0]) {
      case 'O': {
        const char* letters = "PWFKS";
        // An outcome letter that is missing or unknown counts as a failure.
        const char* found = text.empty() ? nullptr : std::strchr(letters, text[0]);
        result.outcome = found ? static_cast<Outcome>(found - letters) : Outcome::Fail;
        break;
      }
      case 'D':
        result.detail = text;
        break;
      case 'F':
        result.failures.push_back(text);
        break;
      case 'W':
        result.warnings.push_back(text);
        break;
      case 'N':
        result.notes.push_back(text);
        break;
      default:
        break;
    }
  }
  return result;
}

#ifdef _WIN32

namespace {

// The crash filter and the watchdog reach the running test through these three. A null currentTest
// means no test is running, and ReportAndExit then adds no result.
const char* currentTest = nullptr;
ResultReport* currentReport = nullptr;
int currentLimit = 0;

void ReportAndExit(const std::string& why)
{
  if (currentTest && currentReport) {
    currentReport->Add(Failure(currentTest, why));
    currentReport->PrintSummary();
  }
  // ExitProcess does not go through the C library's exit, so buffered output is flushed by hand.
  std::fflush(stdout);
  ExitProcess(1);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception)
{
  char why[96];
  std::snprintf(why, sizeof why, "crashed: exception 0x%08lX",
                static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
  ReportAndExit(why + LastStep() + LastWords());
  return EXCEPTION_EXECUTE_HANDLER;
}

// Waits for the test to end; past the limit the test is declared hung and the
// run ends, as nothing in-process can take the plugin's thread back.
DWORD WINAPI Watchdog(void* finished)
{
  // The limit is in seconds and the wait in milliseconds: 30 becomes 30000. If the event is set in
  // time, the thread just ends.
  if (WaitForSingleObject(static_cast<HANDLE>(finished), static_cast<DWORD>(currentLimit) * 1000u) == WAIT_TIMEOUT)
    ReportAndExit("hung: no result within " + std::to_string(currentLimit) + " s" + LastStep());
  return 0;
}

}  // namespace

TestResult RunIsolated(const TestEntry& test, TestContext& context, ResultReport* report)
{
  currentTest = test.name;
  currentReport = report;
  currentLimit = context.timeLimitSeconds;
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(ReportCrash);
  // A manual-reset event, not yet set. If it or the thread cannot be created, the test still runs,
  // but without a time limit.
  HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE watchdog = finished ? CreateThread(nullptr, 0, Watchdog, finished, 0, nullptr) : nullptr;
  TestResult result = RunWithReports(test, context);
  if (watchdog) {
    SetEvent(finished);
    // The watchdog may still be waiting on the event, so it must have ended before the handle is
    // closed.
    WaitForSingleObject(watchdog, INFINITE);
    CloseHandle(watchdog);
  }
  if (finished)
    CloseHandle(finished);
  SetUnhandledExceptionFilter(previous);
  currentTest = nullptr;
  return result;
}

#else

namespace {

void WriteAll(int fd, const std::string& bytes)
{
  // A write may take only part of the bytes, so the rest is sent in further rounds. An error ends
  // the loop and the parent gets a shorter answer.
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0)
      return;
    done += static_cast<size_t>(n);
  }
}

double Now()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The child's answer (EncodeResult's text), read until the child closes the pipe.
bool ReadAnswer(int fd, pid_t child, int limitSeconds, std::string* answer, bool* timedOut)
{
  // One deadline for the whole answer: bytes that trickle in do not extend it. The steady clock
  // keeps changes of the system time out of it.
  const double deadline = Now() + limitSeconds;
  char buffer[4096];
  for (;;) {
    int left = static_cast<int>((deadline - Now()) * 1000);
    if (left <= 0) {
      *timedOut = true;
      // SIGKILL cannot be caught or blocked, so the waitpid that follows does not wait for a hung
      // plugin.
      kill(child, SIGKILL);
      return false;
    }
    pollfd watch = {fd, POLLIN, 0};
    int ready = poll(&watch, 1, left);
    // A timeout or an interrupted poll goes round again, and the deadline test above decides.
    if (ready <= 0)
      continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    // The pipe has closed or failed. Whatever arrived counts as an answer; nothing at all means
    // the child ended early.
    if (n <= 0)
      return !answer->empty();
    answer->append(buffer, static_cast<size_t>(n));
  }
}

// The signal a sanitizer runtime caught before it ended the process itself
// (its reports name it as "SEGV", "BUS", "FPE", "ILL"), or 0.
int SignalInLastWords()
{
  const std::string words = LastWordsStorage();
  const struct
  {
    const char* name;
    int number;
  } names[] = {{"SEGV", SIGSEGV}, {"BUS", SIGBUS}, {"FPE", SIGFPE}, {"ILL", SIGILL}, {"ABRT", SIGABRT}};
  // Matches "SEGV on unknown address" from the runtime's own text as well as "signal SEGV", which
  // DeadlySummary writes for a stack overflow.
  for (const auto& entry : names)
    if (words.find(std::string(entry.name) + " on") != std::string::npos ||
        words.find(std::string("signal ") + entry.name) != std::string::npos)
      return entry.number;
  return 0;
}

std::string SignalText(int number)
{
  return "crashed: signal " + std::to_string(number) + " (" + strsignal(number) + ")" + LastStep();
}

}  // namespace

TestResult RunIsolated(const TestEntry& test, TestContext& context, ResultReport*)
{
  // Besides clearing, this creates the shared block in the parent before the fork.
  ClearStorage();
  int channel[2];
  if (pipe(channel) != 0)
    return RunWithReports(test, context);
  // The child inherits unflushed output and would print it a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = fork();
  if (child < 0) {
    close(channel[0]);
    close(channel[1]);
    return RunWithReports(test, context);
  }
  if (child == 0) {
    close(channel[0]);
    WatchXErrors();
    TestResult result = RunWithReports(test, context);
    WriteAll(channel[1], EncodeResult(result));
    close(channel[1]);
    std::fflush(stdout);
    // Leaves without exit handlers or static destructors, which belong to the parent. It does not
    // flush either, hence the call above.
    _exit(0);
  }
  // While the parent holds a write end, its read would not see the pipe close when the child dies.
  close(channel[1]);
  std::string answer;
  bool timedOut = false;
  bool answered = ReadAnswer(channel[0], child, context.timeLimitSeconds, &answer, &timedOut);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // Has to be asked first: a hung child was killed with SIGKILL and would otherwise be reported as
  // a crash.
  if (timedOut)
    return Failure(test.name, "hung: no result within " + std::to_string(context.timeLimitSeconds) + " s" + LastStep() +
                                  LastWords());
  // Counts even if an answer arrived, so a crash after the result was sent still fails the test.
  if (WIFSIGNALED(status))
    return Failure(test.name, SignalText(WTERMSIG(status)) + LastWords());
  if (!answered) {
    // A sanitizer runtime that caught the signal exits normally, so the wait status shows no
    // signal and the last words have to name it.
    if (int caught = SignalInLastWords())
      return Failure(test.name, SignalText(caught) + LastWords());
    return Failure(test.name, "the test process ended without a result (exit status " +
                                  std::to_string(WEXITSTATUS(status)) + ")" + LastStep() + LastWords());
  }
  return DecodeResult(test.name, answer);
}

#endif

}  // namespace validate
