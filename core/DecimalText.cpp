/*
 * Converts numbers to and from text through std::to_chars and std::from_chars, which ignore the C
 * locale. The writers format into a local scratch buffer and let CopyBounded cut and terminate the
 * result. The parser finds the number's extent by hand first and converts only that range, so
 * white space, sign and trailing text never reach from_chars.
 */
#include "core/DecimalText.h"

#include "core/BoundedText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Fixed notation of the largest double: 309 digits, sign, point, 17 decimals.
constexpr size_t kScratchSize = 352;
constexpr int kMaxDecimals = 17;

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

const char* SkipDigits(const char* p)
{
  while (IsDigit(*p)) {
    ++p;
  }
  return p;
}

}  // namespace

size_t FormatFixed(double v, int decimals, char* out, size_t size)
{
  if (decimals < 0) {
    decimals = 0;
  }
  if (decimals > kMaxDecimals) {
    decimals = kMaxDecimals;
  }
  if (std::isnan(v)) {
    return CopyBounded(out, size, "nan", 3);
  }
  if (std::isinf(v)) {
    return v < 0 ? CopyBounded(out, size, "-inf", 4) : CopyBounded(out, size, "inf", 3);
  }
  char scratch[kScratchSize];
  std::to_chars_result r = std::to_chars(scratch, scratch + sizeof scratch, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) {
    return CopyBounded(out, size, "", 0);
  }
  return CopyBounded(out, size, scratch, static_cast<size_t>(r.ptr - scratch));
}

size_t FormatInteger(long long v, char* out, size_t size)
{
  // The longest value, the smallest long long, takes 20 characters, so this conversion cannot run
  // out of room.
  char scratch[24];
  std::to_chars_result r = std::to_chars(scratch, scratch + sizeof scratch, v);
  return CopyBounded(out, size, scratch, static_cast<size_t>(r.ptr - scratch));
}

size_t FormatTruncated(double v, char* out, size_t size)
{
  int32_t whole = 0;
  // 3e9 misses the int32_t range and goes through FormatFixed, as do NaN and the infinities, which
  // trunc passes on unchanged.
  if (TruncateToInt32(v, &whole)) {
    return FormatInteger(whole, out, size);
  }
  // Adding 0.0 turns a truncated -0.0 into 0, as an integer would print.
  return FormatFixed(std::trunc(v) + 0.0, 0, out, size);
}

const char* SkipSpaceAndSign(const char* p, bool* negative)
{
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') {
    ++p;
  }
  *negative = *p == '-';
  if (*p == '+' || *p == '-') {
    ++p;
  }
  return p;
}

bool ParseDecimal(const char* text, double* out)
{
  if (!text || !out) {
    return false;
  }
  bool negative = false;
  const char* p = SkipSpaceAndSign(text, &negative);
  const char* start = p;
  const char* intEnd = SkipDigits(p);
  const char* end = intEnd;
  bool anyDigit = intEnd != start;
  // ".5" and "5." both count as numbers; a lone "." has no digit on either side and is refused.
  if (*end == '.') {
    const char* fracEnd = SkipDigits(end + 1);
    anyDigit = anyDigit || fracEnd != end + 1;
    end = fracEnd;
  }
  if (!anyDigit) {
    return false;
  }
  bool negativeExponent = false;
  if (*end == 'e' || *end == 'E') {
    const char* e = end + 1;
    if (*e == '+' || *e == '-') {
      negativeExponent = *e == '-';
      ++e;
    }
    if (IsDigit(*e)) {
      end = SkipDigits(e);
    } else {
      negativeExponent = false;  // "1e" or "1e+" : the exponent is not part of the number
    }
  }
  double value = 0.0;
  std::from_chars_result r = std::from_chars(start, end, value, std::chars_format::general);
  // from_chars reports overflow and underflow with the same code, so the exponent's sign tells
  // them apart: "1e400" is refused, "1e-400" reads as zero.
  if (r.ec == std::errc::result_out_of_range) {
    if (!negativeExponent) {
      return false;
    }
    value = 0.0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  *out = negative ? -value : value;
  return true;
}

// The open bounds lie one past each end, so -2147483648.5 passes and truncates to the smallest
// int32_t.
bool TruncateToInt32(double v, int32_t* out)
{
  // Both bounds are exact doubles; NaN fails both comparisons.
  if (!(v > -2147483649.0 && v < 2147483648.0)) {
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}
