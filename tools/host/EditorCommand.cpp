#include <cstdio>

#include "tools/host/Commands.h"
#include "tools/host/PluginSession.h"

#ifndef _WIN32
int RunEditor(const HostOptions&)
{
  std::fprintf(stderr, "tamblor-host: editor needs the Windows build\n");
  return 2;
}
#endif
