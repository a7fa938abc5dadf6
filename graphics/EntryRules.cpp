/*
 * Filters characters typed into an entry box and turns the finished text into a normalized value,
 * going through the plain value and the parameter's own clamping and curve.
 */
#include "graphics/EntryRules.h"

#include "core/DecimalText.h"
#include "core/IParameter.h"

namespace {

constexpr unsigned int kBackspace = 8;

bool IsDigitOrSign(unsigned int c)
{
  return (c >= '0' && c <= '9') || c == '-' || c == '+';
}

double TypedPlainValue(const IParameter& param, const char* text)
{
  const char* typed = text != nullptr ? text : "";
  if (param.Kind() == KindBool || param.Kind() == KindEnum) {
    int value = 0;
    // A stored entry value is already plain, so the display negation applies only to the numeric
    // path below.
    return param.LookupDisplayText(typed, &value) ? static_cast<double>(value) : 0.0;
  }
  double value = 0.0;
  if (!ParseDecimal(typed, &value))
    value = 0.0;
  return param.NegateDisplay() ? -value : value;
}

}  // namespace

bool EntryAcceptsCharacter(int kind, unsigned int character)
{
  // Tested before the kind, since the digit filters would reject it.
  if (character == kBackspace)
    return true;
  switch (kind) {
    case KindBool:
    case KindInt:
    case KindEnum:
      return IsDigitOrSign(character);
    case KindDouble:
      return IsDigitOrSign(character) || character == '.';
    default:
      return true;
  }
}

double TypedEntryValue(const IParameter& param, const char* text)
{
  return param.NormalizedFrom(TypedPlainValue(param, text));
}
