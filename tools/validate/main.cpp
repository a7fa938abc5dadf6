// tamblor-validate: a strict validation battery for VST 2.4 plugins, driving
// the plugin only through its effect record. See ValidateOptions.h for the
// command line and ValidationSuite.cpp for the tests.
#include <cstdio>
#include <string>

#include "tools/hostkit/ClapModule.h"
#include "tools/hostkit/PluginModule.h"
#include "tools/validate/ClapSuite.h"
#include "tools/validate/ValidationSuite.h"

#if defined(__SANITIZE_ADDRESS__)
// Third-party plugins often leave memory behind at unload; leaks are not what
// this battery judges, and a leak report would turn a clean run into a failure.
// Errors found in checked library calls made by the plugin do not stop the
// run: the test that made the call fails instead (see SanitizerReports.h).
extern "C" const char* __asan_default_options()
{
  return "detect_leaks=0:halt_on_error=0";
}
#endif

namespace {

// Under Wine a Unix path reaches us from ctest; drive Z: maps the Unix root.
std::string SystemPath(const std::string& path)
{
#ifdef _WIN32
  if (!path.empty() && path[0] == '/') {
    std::string converted = "Z:" + path;
    for (char& c : converted)
      if (c == '/')
        c = '\\';
    return converted;
  }
#endif
  return path;
}

}  // namespace

int main(int argc, char** argv)
{
  validate::ValidateOptions options;
  std::string error;
  if (!validate::ParseValidateOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "tamblor-validate: %s\n%s", error.c_str(), validate::ValidateUsage());
    return 2;
  }
  if (options.showHelp) {
    std::fputs(validate::ValidateUsage(), stdout);
    return 0;
  }
  const bool clap = hostkit::IsClapPath(options.pluginPath);
  if (options.listTests) {
    if (clap || options.pluginPath.empty())
      for (const validate::ClapTestEntry& test : validate::AllClapTests())
        std::printf("%s\n", test.name);
    if (!clap)
      for (const validate::TestEntry& test : validate::AllTests())
        std::printf("%s\n", test.name);
    return 0;
  }
  if (clap) {
    // Each test loads the library itself; this load only proves it is one.
    hostkit::ClapModule module;
    if (!module.Load(SystemPath(options.pluginPath), &error)) {
      std::fprintf(stderr, "tamblor-validate: cannot load %s: %s\n", options.pluginPath.c_str(), error.c_str());
      return 2;
    }
    const clap_version& version = module.Entry()->clap_version;
    std::printf("validate: %s, level %d, seed %u, CLAP %u.%u.%u\n", options.pluginPath.c_str(), options.level,
                options.seed, version.major, version.minor, version.revision);
    module.Unload();
    validate::ValidateOptions clapOptions = options;
    clapOptions.pluginPath = SystemPath(options.pluginPath);
    validate::ResultReport report(stdout);
    return validate::RunClapSuite(clapOptions, &report);
  }
  hostkit::PluginModule module;
  if (!module.Load(SystemPath(options.pluginPath), &error)) {
    std::fprintf(stderr, "tamblor-validate: cannot load %s: %s\n", options.pluginPath.c_str(), error.c_str());
    return 2;
  }
  std::printf("validate: %s, level %d, seed %u, entry %s\n", options.pluginPath.c_str(), options.level, options.seed,
              module.EntryName());
  validate::ResultReport report(stdout);
  return validate::RunSuite(options, module.Entry(), &report);
}
