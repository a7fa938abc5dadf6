/*
 * Parses the command line and runs one command, whose result becomes the exit status; usage errors
 * give 2.
 */
#include <cstdio>
#include <string>

#include "tools/host/ClapCommands.h"
#include "tools/host/CommandLine.h"
#include "tools/host/Commands.h"
#include "tools/hostkit/ClapModule.h"

int main(int argc, char** argv)
{
  HostOptions options;
  std::string error;
  // The count is tested first because argv[1] is null without arguments.
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "help") {
    std::fputs(UsageText(), argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  if (!ParseCommandLine(argc, argv, &options, &error)) {
    std::fprintf(stderr, "tamblor-host: %s\n%s", error.c_str(), UsageText());
    return 2;
  }
  // Compare is exempt, so a CLAP path still reaches RunCompare.
  if (options.command != "compare" && hostkit::IsClapPath(options.pluginPath))
    return RunClapCommand(options);
  if (options.command == "info")
    return RunInfo(options);
  if (options.command == "render")
    return RunRender(options);
  if (options.command == "save")
    return RunSave(options);
  if (options.command == "load")
    return RunLoad(options);
  if (options.command == "presets")
    return RunPresets(options);
  if (options.command == "compare")
    return RunCompare(options);
  // Takes whatever command is left, so a new one needs its own test above.
  return RunEditor(options);
}
