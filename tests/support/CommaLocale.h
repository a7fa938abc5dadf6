#pragma once
// Switches the C locale to one whose decimal separator is a comma, as a host
// may do, and back to "C" when it goes out of scope. kMissing names what
// should have provided one, for a test to fail with rather than pass untested.
#include <clocale>
#include <cstdio>
#include <cstring>

class CommaLocale
{
public:
  CommaLocale()
  {
    const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8",          "de_DE", "fr_FR.UTF-8",
                                      "nl_NL.UTF-8", "German_Germany.1252", "de-DE", "German"};
    for (const char* name : candidates) {
      if (std::setlocale(LC_ALL, name) && CommaIsSeparator()) {
        active = true;
        return;
      }
    }
    std::setlocale(LC_ALL, "C");
  }
  ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
  bool Active() const { return active; }
#ifdef _WIN32
  static constexpr const char* kMissing = "no locale with a decimal comma: Wine's German locale was expected";
#else
  static constexpr const char* kMissing = "no locale with a decimal comma: scripts/setup installs locales-all";
#endif

private:
  static bool CommaIsSeparator()
  {
    char text[16];
    snprintf(text, sizeof text, "%.1f", 0.5);
    return strchr(text, ',') != nullptr;
  }
  bool active = false;
};
