#pragma once

// The drum's stored attack, one entry per 1/96000 s after the hit, in the units
// of the hit amplitude: one table for a soft hit (amplitude 4) and one for a
// hard hit (amplitude 14). Constant data; the voice copies it.
constexpr int kAttackTableLength = 571;

extern const double kLowAccentAttack[kAttackTableLength];
extern const double kHighAccentAttack[kAttackTableLength];
