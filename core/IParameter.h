#pragma once
#include <cstdint>
#include <vector>

// Parameter kinds (32-bit codes). Every text path treats KindEnum like KindBool.
enum IParameterKind : int32_t
{
  KindNone = 0,
  KindBool = 1,
  KindInt = 2,
  KindEnum = 3,
  KindDouble = 4,
};

// Field widths of the parameter texts, terminator included.
constexpr int kParameterTextSize = 32;

// One entry of a parameter's display-text table.
struct IValueText
{
  int32_t value = 0;
  char text[kParameterTextSize] = {};
};

// One automatable value. Stores only the plain value; the normalized position
// 0..1 is always computed from it. No lock of its own: writers hold the
// plugin's plugLock. Texts longer than their 32-byte fields are cut.
class IParameter
{
public:
  static constexpr IParameterKind KindNone = ::KindNone;
  static constexpr IParameterKind KindBool = ::KindBool;
  static constexpr IParameterKind KindInt = ::KindInt;
  static constexpr IParameterKind KindEnum = ::KindEnum;
  static constexpr IParameterKind KindDouble = ::KindDouble;

  // Set-up, by the plugin's constructor before any host call. A set-up writes
  // the kind only while it is still KindNone, so the outermost set-up wins.
  void SetupDouble(const char* name, double defaultValue, double minimum, double maximum, double step,
                   const char* label);
  void SetupInt(const char* name, int defaultValue, int minimum, int maximum, const char* label);
  void SetupBool(const char* name, bool defaultValue, const char* label);
  void AddDisplayText(int value, const char* text);

  // Plain accessors; any thread holding plugLock.
  double Value() const { return value; }
  void SetValue(double v) { value = v; }
  // Stores v limited to [Minimum, Maximum] without rounding to the step; NaN
  // stores the minimum (a damaged state must not reach the voice).
  void SetValueClamped(double v);
  // v held to [minimum, maximum]; NaN gives the minimum.
  double Clamped(double v) const;
  double Minimum() const { return minimum; }
  double Maximum() const { return maximum; }
  double Step() const { return step; }
  double Shape() const { return shape; }
  IParameterKind Kind() const { return kind; }
  const char* Name() const { return name; }
  const char* Label() const { return label; }
  int Precision() const { return precision; }
  bool NegateDisplay() const { return negateDisplay; }

  // Normalized position <-> plain value.
  void AssignNormalized(double normalized);
  // A plain value on the parameter's grid: whole steps for every kind but
  // KindDouble, which keeps any value.
  double SnappedToStep(double plain) const;
  // The plain value AssignNormalized would store, without storing it.
  double PlainFromNormalized(double normalized) const;
  double NormalizedValue() const;
  // The normalized position of any plain value, clamped into the range first.
  double NormalizedFrom(double plain) const;

  // Display text of v (a normalized position when isNormalized) into out,
  // which holds kParameterTextSize bytes.
  void FormatDisplay(double v, bool isNormalized, char* out, bool useDisplayTexts) const;
  void FormatCurrentDisplay(char* out) const;
  // Unit text to show after the display text.
  const char* HostLabel() const;

  // Typed text to a plain value (not yet clamped): a display text when the
  // parameter has them (false when none matches), else a decimal number, with
  // anything that is no number counting as 0.
  bool PlainFromText(const char* text, double* plain) const;

  // Exact, case-sensitive match against the display texts; first match wins.
  bool LookupDisplayText(const char* text, int* intValue) const;
  // Text of the first entry with that value, or "".
  const char* DisplayTextFor(int intValue) const;
  int DisplayTextCount() const { return static_cast<int>(displayTexts.size()); }

private:
  const IValueText* FirstEntryFor(double v) const;

  IParameterKind kind = KindNone;
  double value = 0.0;
  double minimum = 0.0;
  double maximum = 1.0;
  double step = 1.0;
  double shape = 1.0;
  int32_t precision = 0;
  char name[kParameterTextSize] = {};
  char label[kParameterTextSize] = {};
  bool negateDisplay = false;
  std::vector<IValueText> displayTexts;
};
