/*
 * Keeps the text of the first X error and a count of all of them, so that one report stands for a
 * whole run: WatchXErrors clears both and installs the handlers, OnXError fills them, and
 * TakeXErrorReport hands them over and clears them again.
 */
#include "tools/validate/XErrorWatch.h"

#ifdef TAMBLOR_VALIDATE_X11
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

#include "tools/validate/TestIsolation.h"

namespace validate {
namespace {

char firstError[384];
std::atomic<int> errorCount{0};

// "BadWindow (invalid Window parameter), request X_DestroyWindow (4.0), resource 0x123".
int OnXError(Display* display, XErrorEvent* event)
{
  // fetch_add answers the old count, so only the first error after a reset writes firstError.
  if (errorCount.fetch_add(1) > 0)
    return 0;
  char code[128] = "", request[128] = "", number[16];
  XGetErrorText(display, event->error_code, code, sizeof code);
  std::snprintf(number, sizeof number, "%d", event->request_code);
  // A request number the database lacks leaves this text empty, and the message then says "of an
  // extension".
  XGetErrorDatabaseText(display, "XRequest", number, "", request, sizeof request);
  std::snprintf(firstError, sizeof firstError, "X error %d: %s, request %s (%d.%d), resource 0x%lx", event->error_code,
                code, request[0] ? request : "of an extension", event->request_code, event->minor_code,
                static_cast<unsigned long>(event->resourceid));
  LeaveLastWords(firstError);
  return 0;
}

int OnXConnectionLost(Display*)
{
  LeaveLastWords("the X connection was lost inside a plugin call");
  // Xlib ends the process itself if this handler returns; _exit also skips static destructors.
  _exit(3);
}

}  // namespace

void WatchXErrors()
{
  errorCount = 0;
  firstError[0] = 0;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXConnectionLost);
}

std::string TakeXErrorReport()
{
  const int count = errorCount.exchange(0);
  if (count == 0)
    return "";
  std::string report = firstError;
  if (count > 1)
    report += " (" + std::to_string(count) + " X errors in all)";
  firstError[0] = 0;
  return report;
}

}  // namespace validate

#else

namespace validate {

void WatchXErrors() {}
std::string TakeXErrorReport()
{
  return "";
}

}  // namespace validate
#endif
