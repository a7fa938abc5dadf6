/*
 * Prints the plugin's logged edit requests on one line and its current parameter values on the
 * next.
 */
#include "tools/host/EditorDragReport.h"

#include <cstdio>

void PrintEditorDragReport(hostkit::Plugin& plugin)
{
  std::printf("edits:");
  for (const hostkit::HostEditEntry& entry : plugin.Host().EditLog()) {
    // An opcode that is neither begin nor end prints as 'a'.
    const char kind = entry.opcode == audioMasterBeginEdit ? 'b' : entry.opcode == audioMasterEndEdit ? 'e' : 'a';
    std::printf(" %c%d", kind, entry.index);
  }
  std::printf("\nparameters:");
  for (int i = 0; i < plugin.ParameterCount(); ++i)
    std::printf(" %.6f", static_cast<double>(plugin.GetParameter(i)));
  std::printf("\n");
}
