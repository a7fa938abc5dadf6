#include "win/FileFilter.h"

#include <cstring>
#include <string>

namespace {

void ClearFilter(IFileFilter* out)
{
  std::memset(out, 0, sizeof(*out));
}

}  // namespace

bool BuildFileFilter(const char* extensions, IFileFilter* out)
{
  ClearFilter(out);
  if (extensions == nullptr || extensions[0] == '\0')
    return true;

  // Every space ends one item, so doubled spaces give empty items ("*.").
  std::string pattern = "*.";
  for (const char* c = extensions; *c != '\0'; ++c) {
    if (*c == ' ') {
      pattern += ";*.";
    } else {
      pattern += *c;
    }
  }
  const size_t firstLength = std::strcspn(extensions, " ");
  if (pattern.size() > static_cast<size_t>(kFilterPatternLimit) ||
      firstLength > static_cast<size_t>(kDefaultExtensionLimit)) {
    return false;
  }

  // The pattern is both the filter's name and its pattern list.
  std::memcpy(out->filter, pattern.c_str(), pattern.size() + 1);
  std::memcpy(out->filter + pattern.size() + 1, pattern.c_str(), pattern.size() + 1);
  std::memcpy(out->defaultExtension, extensions, firstLength);
  out->defaultExtension[firstLength] = '\0';
  out->hasFilter = true;
  return true;
}
