#pragma once
#include <cstddef>
#include <cstdint>

// Number <-> text with "." as the decimal point whatever C locale the host
// process has set. All writers are bounded by `size` (terminator included),
// always terminate when size > 0, and answer the number of characters kept.
// Any thread; no allocation.

// v with exactly `decimals` digits after the point (0..17), rounded as
// printf("%.*f") rounds; "inf", "-inf" and "nan" for non-finite values.
size_t FormatFixed(double v, int decimals, char* out, size_t size);

// v in decimal, like printf("%lld").
size_t FormatInteger(long long v, char* out, size_t size);

// v truncated toward zero and printed as a whole number, also for values far
// outside the int range and for non-finite values (never an undefined cast).
size_t FormatTruncated(double v, char* out, size_t size);

// Reads the leading decimal number of text (leading white space skipped):
// optional sign, digits, optional point and digits, optional exponent.
// "nan", "inf", hexadecimal and empty text are no number (false, *out
// untouched). Text after the number is ignored. A magnitude too large for a
// double is no number; one too small reads as zero.
bool ParseDecimal(const char* text, double* out);

// Where a number's digits start: past leading white space (as isspace in the
// "C" locale) and one optional sign, which sets *negative.
const char* SkipSpaceAndSign(const char* p, bool* negative);

// Saturating conversion for indexes and table look-ups: v truncated toward
// zero if it fits an int32_t; false (and *out untouched) for NaN or values
// outside that range.
bool TruncateToInt32(double v, int32_t* out);
