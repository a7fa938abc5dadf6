#pragma once
// Filter and default extension for the file chooser, built from a list of
// extensions separated by spaces ("wav aif").

// The fixed buffers the dialog works with.
constexpr int kFilterPatternLimit = 126;    // characters of "*.wav;*.aif"
constexpr int kDefaultExtensionLimit = 15;  // characters of the first extension

struct IFileFilter
{
  // pattern, zero, pattern, zero, plus the list's closing zero
  char filter[2 * (kFilterPatternLimit + 1) + 1];
  char defaultExtension[kDefaultExtensionLimit + 1];
  bool hasFilter;  // false: the dialog gets no filter and no default extension
};

// Any thread. Fills out from extensions (null or empty gives no filter).
// Answers false, with out holding no filter, when the pattern text or the
// first extension would not fit its buffer.
bool BuildFileFilter(const char* extensions, IFileFilter* out);
