#pragma once
// X protocol errors a plugin's editor causes on its own display connection.
// Xlib's default handler would end the test process; this one notes the
// error (its code, the request and the resource) and lets the run go on, so
// the test fails with it. A lost connection is left for the parent as last
// words. No-ops without X11. Test process, before the test runs.

#include <string>

namespace validate {

void WatchXErrors();
// The X errors since the last call as one finding, or "".
std::string TakeXErrorReport();

}  // namespace validate
