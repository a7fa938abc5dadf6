#pragma once
#include "tools/hostkit/Plugin.h"

// What an editor command with --drag prints once the drag is done, the same
// in every build so that their outputs can be compared line for line:
//   edits: b2 a2 a2 e2          the edit requests, in order, with their parameter
//   parameters: 0.500000 ...    every parameter's normalized value
// Main thread.
void PrintEditorDragReport(hostkit::Plugin& plugin);
