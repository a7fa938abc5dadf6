#pragma once
// Switches the C locale to one whose decimal separator is a comma, as a host
// may do, and back to "C" when it goes out of scope.
#include <clocale>
#include <cstdio>
#include <cstring>

class CommaLocale
{
public:
  CommaLocale()
  {
    const char* const candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8",
                                      "German_Germany.1252", "de-DE", "German"};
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

private:
  static bool CommaIsSeparator()
  {
    char text[16];
    snprintf(text, sizeof text, "%.1f", 0.5);
    return strchr(text, ',') != nullptr;
  }
  bool active = false;
};
