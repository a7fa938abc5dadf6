#include "tools/validate/TestIsolation.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tools/validate/SanitizerReports.h"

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

// Natively shared with the forked test process, so the parent can read the
// last step of a child that crashed.
char* BreadcrumbStorage()
{
#ifdef _WIN32
  static char storage[kBreadcrumbSize];
  return storage;
#else
  static char* storage = [] {
    void* shared = mmap(nullptr, kBreadcrumbSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    static char fallback[kBreadcrumbSize];
    return shared == MAP_FAILED ? fallback : static_cast<char*>(shared);
  }();
  return storage;
#endif
}

std::string LastStep()
{
  const char* step = BreadcrumbStorage();
  return step[0] ? std::string(" during ") + step : std::string();
}

TestResult RunWithReports(const TestEntry& test, TestContext& context)
{
  BreadcrumbStorage()[0] = 0;
  TestResult result = test.run(context);
  std::string memoryError = TakeSanitizerReport();
  if (memoryError.empty()) return result;
  if (result.outcome == Outcome::Fail) {
    result.detail += "; memory error inside a plugin call: " + memoryError;
  } else {
    result.outcome = Outcome::Fail;
    result.detail = "memory error inside a plugin call: " + memoryError;
  }
  return result;
}

TestResult Failure(const char* name, const std::string& why)
{
  TestResult result;
  result.name = name;
  result.outcome = Outcome::Fail;
  result.detail = why;
  return result;
}

}  // namespace

void Breadcrumb(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  std::vsnprintf(BreadcrumbStorage(), kBreadcrumbSize, format, args);
  va_end(args);
}

#ifdef _WIN32

namespace {

const char* currentTest = nullptr;
ResultReport* currentReport = nullptr;

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception)
{
  if (currentTest && currentReport) {
    char why[96];
    std::snprintf(why, sizeof why, "crashed: exception 0x%08lX",
                  static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
    currentReport->Add(Failure(currentTest, why + LastStep()));
    currentReport->PrintSummary();
  }
  std::fflush(stdout);
  ExitProcess(1);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

TestResult RunIsolated(const TestEntry& test, TestContext& context, ResultReport* report)
{
  currentTest = test.name;
  currentReport = report;
  LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(ReportCrash);
  TestResult result = RunWithReports(test, context);
  SetUnhandledExceptionFilter(previous);
  currentTest = nullptr;
  return result;
}

#else

namespace {

void WriteAll(int fd, const std::string& bytes)
{
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

double Now()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The child's answer: one outcome letter, then the detail text.
bool ReadAnswer(int fd, pid_t child, std::string* answer, bool* timedOut)
{
  const double deadline = Now() + kTestTimeLimitSeconds;
  char buffer[4096];
  for (;;) {
    int left = static_cast<int>((deadline - Now()) * 1000);
    if (left <= 0) {
      *timedOut = true;
      kill(child, SIGKILL);
      return false;
    }
    pollfd watch = {fd, POLLIN, 0};
    int ready = poll(&watch, 1, left);
    if (ready < 0) continue;
    if (ready == 0) continue;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return !answer->empty();
    answer->append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

TestResult RunIsolated(const TestEntry& test, TestContext& context, ResultReport*)
{
  BreadcrumbStorage()[0] = 0;
  int channel[2];
  if (pipe(channel) != 0) return RunWithReports(test, context);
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
    TestResult result = RunWithReports(test, context);
    const char letter = result.outcome == Outcome::Pass ? 'P' : result.outcome == Outcome::Fail ? 'F' : 'S';
    WriteAll(channel[1], std::string(1, letter) + result.detail);
    close(channel[1]);
    std::fflush(stdout);
    _exit(0);
  }
  close(channel[1]);
  std::string answer;
  bool timedOut = false;
  bool answered = ReadAnswer(channel[0], child, &answer, &timedOut);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (timedOut)
    return Failure(test.name, "hung: no result within " + std::to_string(kTestTimeLimitSeconds) + " s" + LastStep());
  if (WIFSIGNALED(status))
    return Failure(test.name, std::string("crashed: signal ") + std::to_string(WTERMSIG(status)) + " (" +
                                  strsignal(WTERMSIG(status)) + ")" + LastStep());
  if (!answered) return Failure(test.name, "the test process ended without a result (exit status " +
                                               std::to_string(WEXITSTATUS(status)) + ")");
  TestResult result;
  result.name = test.name;
  result.outcome = answer[0] == 'P' ? Outcome::Pass : answer[0] == 'F' ? Outcome::Fail : Outcome::Skip;
  result.detail = answer.substr(1);
  return result;
}

#endif

}  // namespace validate
