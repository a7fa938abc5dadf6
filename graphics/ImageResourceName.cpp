/*
 * Compares a name's extension with png letter by letter; a shorter one fails at its terminator, a
 * longer one at the final test.
 */
#include "graphics/ImageResourceName.h"

#include <cctype>
#include <cstring>

bool NameHasPngExtension(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  const char* dot = std::strrchr(name, '.');
  const char* extension = dot != nullptr ? dot + 1 : name + 1;
  static const char kPng[] = "png";
  for (int i = 0; i < 3; ++i) {
    if (std::tolower(static_cast<unsigned char>(extension[i])) != kPng[i]) return false;
  }
  return extension[3] == '\0';
}
