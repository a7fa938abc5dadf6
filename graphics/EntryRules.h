#pragma once
// What a text-entry box over a parameter control accepts and commits.

class IParameter;

// GUI thread. Whether a box editing a parameter of the given kind keeps a
// typed character: backspace always; off/on, integer and list parameters only
// digits, '-' and '+'; continuous ones also '.'; a parameter not set up yet
// takes everything.
bool EntryAcceptsCharacter(int kind, unsigned int character);

// GUI thread. The normalised value a committed text stands for: off/on and
// list parameters look the text up among their display texts (0 when none
// matches), the others read its leading decimal number (0 when there is none,
// sign inverted for a negated display); clamped to the range, then normalised.
double TypedEntryValue(const IParameter& param, const char* text);
