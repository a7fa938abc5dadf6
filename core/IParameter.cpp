/*
 * Converts one parameter's value between its plain, normalized and text forms. The bool and
 * integer set-ups pass down to SetupDouble, which fills the range, step and precision fields the
 * conversions rely on. A normalized position is bent by the shape exponent, scaled to the range
 * and snapped; the way back clamps first and applies the inverse exponent. Text output tries the
 * display-text table before the number formatter.
 */
#include "core/IParameter.h"

#include "core/BoundedText.h"
#include "core/DecimalText.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int kMaxPrecision = 6;

int PrecisionOfStep(double step)
{
  int precision = 0;
  double x = step;
  // Counts the multiplications by ten until the step is whole: 0.25 becomes 2.5, then 25, so the
  // precision is 2. The cap ends the loop for steps such as 1/3 that have no short decimal form.
  while (x != std::floor(x) && precision < kMaxPrecision) {
    x *= 10.0;
    ++precision;
  }
  return precision;
}

}  // namespace

void IParameter::SetupDouble(const char* newName, double defaultValue, double newMinimum, double newMaximum,
                             double newStep, const char* newLabel)
{
  if (kind == KindNone) {
    kind = KindDouble;
  }
  CopyBounded(name, kParameterTextSize, newName);
  CopyBounded(label, kParameterTextSize, newLabel);
  value = defaultValue;
  minimum = newMinimum;
  step = newStep;
  // Keeps the range at least one step wide: an integer set-up from 5 to 5 gets the maximum 6.
  // NormalizedFrom divides by this width.
  maximum = newMinimum + newStep > newMaximum ? newMinimum + newStep : newMaximum;
  precision = PrecisionOfStep(newStep);
}

void IParameter::SetupInt(const char* newName, int defaultValue, int newMinimum, int newMaximum, const char* newLabel)
{
  if (kind == KindNone) {
    kind = KindInt;
  }
  SetupDouble(newName, defaultValue, newMinimum, newMaximum, 1.0, newLabel);
}

void IParameter::SetupBool(const char* newName, bool defaultValue, const char* newLabel)
{
  // Claimed before delegating, or SetupInt would mark the parameter KindInt.
  if (kind == KindNone) {
    kind = KindBool;
  }
  SetupInt(newName, defaultValue ? 1 : 0, 0, 1, newLabel);
  AddDisplayText(0, "off");
  AddDisplayText(1, "on");
}

void IParameter::AddDisplayText(int intValue, const char* text)
{
  IValueText entry;
  entry.value = intValue;
  CopyBounded(entry.text, kParameterTextSize, text);
  try {
    displayTexts.push_back(entry);
  } catch (const std::bad_alloc&) {
    // Without memory the entry is simply not added.
  }
}

double IParameter::Clamped(double v) const
{
  // NaN fails both range comparisons, so without its own test it would be returned unchanged.
  if (std::isnan(v) || v < minimum) {
    return minimum;
  }
  return v > maximum ? maximum : v;
}

void IParameter::SetValueClamped(double v)
{
  value = Clamped(v);
}

void IParameter::AssignNormalized(double normalized)
{
  value = PlainFromNormalized(normalized);
}

double IParameter::SnappedToStep(double plain) const
{
  // Halves round up, and the grid counts from zero, not from the minimum: with step 1, 2.5 gives 3
  // and -2.5 gives -2.
  return kind != KindDouble ? std::floor(plain / step + 0.5) * step : plain;
}

double IParameter::PlainFromNormalized(double normalized) const
{
  const double v = SnappedToStep(std::pow(normalized, shape) * (maximum - minimum) + minimum);
  // Only the upper bound is enforced; NaN lands on the maximum as well.
  return v < maximum ? v : maximum;
}

bool IParameter::PlainFromText(const char* text, double* plain) const
{
  double v = 0.0;
  if (!displayTexts.empty()) {
    int entry = 0;
    if (!LookupDisplayText(text, &entry)) {
      return false;
    }
    v = entry;
  } else {
    if (!ParseDecimal(text, &v)) {
      v = 0.0;
    }
    if (negateDisplay) {
      v = -v;
    }
  }
  if (plain) {
    *plain = v;
  }
  return true;
}

double IParameter::NormalizedValue() const
{
  return NormalizedFrom(value);
}

double IParameter::NormalizedFrom(double plain) const
{
  // Phrased so that NaN bounds also end here, ahead of the division.
  if (!(maximum > minimum)) {
    return 0.0;
  }
  return std::pow((Clamped(plain) - minimum) / (maximum - minimum), 1.0 / shape);
}

const IValueText* IParameter::FirstEntryFor(double v) const
{
  int32_t whole = 0;
  if (!TruncateToInt32(v, &whole)) {
    return nullptr;
  }
  for (const IValueText& entry : displayTexts) {
    if (entry.value == whole) {
      return &entry;
    }
  }
  return nullptr;
}

void IParameter::FormatDisplay(double v, bool isNormalized, char* out, bool useDisplayTexts) const
{
  if (!out) {
    return;
  }
  if (isNormalized) {
    v = std::pow(v, shape) * (maximum - minimum) + minimum;
  }
  if (useDisplayTexts && !displayTexts.empty()) {
    const IValueText* entry = FirstEntryFor(v);
    // An entry with an empty text falls through to the number; HostLabel makes the same test and
    // then keeps the unit.
    if (entry && entry->text[0] != '\0') {
      CopyBounded(out, kParameterTextSize, entry->text);
      return;
    }
  }
  if (negateDisplay) {
    v = -v;
  }
  if (precision == 0) {
    FormatTruncated(v, out, kParameterTextSize);
  } else {
    FormatFixed(v, precision, out, kParameterTextSize);
  }
}

void IParameter::FormatCurrentDisplay(char* out) const
{
  FormatDisplay(value, false, out, true);
}

const char* IParameter::HostLabel() const
{
  const IValueText* entry = FirstEntryFor(value);
  if (entry && entry->text[0] != '\0') {
    return "";
  }
  return label;
}

bool IParameter::LookupDisplayText(const char* text, int* intValue) const
{
  if (!text) {
    return false;
  }
  for (const IValueText& entry : displayTexts) {
    if (strcmp(entry.text, text) == 0) {
      if (intValue) {
        *intValue = entry.value;
      }
      return true;
    }
  }
  return false;
}

// The pointer leads into the table's own storage, so a later AddDisplayText can leave it dangling.
const char* IParameter::DisplayTextFor(int intValue) const
{
  for (const IValueText& entry : displayTexts) {
    if (entry.value == intValue) {
      return entry.text;
    }
  }
  return "";
}
