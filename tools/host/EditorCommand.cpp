// The editor command of builds without a window system (Linux without X11).
#include <cstdio>

#include "tools/host/ClapCommands.h"
#include "tools/host/Commands.h"
#include "tools/host/PluginSession.h"

int RunEditor(const HostOptions&)
{
  std::fprintf(stderr, "tamblor-host: this build has no editor window (no X11)\n");
  return 2;
}

int RunClapEditor(const HostOptions&)
{
  std::fprintf(stderr, "tamblor-host: this build has no editor window (no X11)\n");
  return 2;
}
