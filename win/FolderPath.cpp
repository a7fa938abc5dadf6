#include "win/FolderPath.h"

#include <cstring>

std::string FolderOfModulePath(const char* path)
{
  if (path == nullptr)
    return std::string();
  const char* last = std::strrchr(path, '\\');
  // A path whose last backslash is its last character names no file in a folder.
  if (last == nullptr || last[1] == '\0')
    return std::string();
  return std::string(path, static_cast<size_t>(last - path) + 1);
}

std::string DriveAndDirectory(const char* path)
{
  if (path == nullptr)
    return std::string();
  std::string drive;
  const char* rest = path;
  if (path[0] != '\0' && path[1] == ':') {
    drive.assign(path, 2);
    rest = path + 2;
  }
  // The directory runs to the last separator of either kind, which it keeps.
  const char* lastSeparator = nullptr;
  for (const char* c = rest; *c != '\0'; ++c) {
    if (*c == '\\' || *c == '/')
      lastSeparator = c;
  }
  std::string directory;
  if (lastSeparator != nullptr)
    directory.assign(rest, static_cast<size_t>(lastSeparator - rest) + 1);
  return drive + directory;
}
