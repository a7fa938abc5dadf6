/*
 * Maps Windows key codes and wheel deltas to small integers by plain arithmetic, keeping no state
 * between calls.
 */
#include "win/KeyTranslation.h"

namespace {

// Editor key codes, in the order the controls know them.
constexpr int kKeySpace = 0;
constexpr int kKeyUp = 1;
constexpr int kKeyDown = 2;
constexpr int kKeyLeft = 3;
constexpr int kKeyRight = 4;
// Ten digits fill 5 to 14, so letters must start at 15.
constexpr int kKeyDigit0 = 5;
constexpr int kKeyLetterA = 15;

constexpr int kWheelDeltaPerNotch = 120;

}  // namespace

int TranslateVirtualKey(unsigned int virtualKey)
{
  switch (virtualKey) {
    case 0x20:
      return kKeySpace;
    case 0x26:
      return kKeyUp;
    case 0x28:
      return kKeyDown;
    case 0x25:
      return kKeyLeft;
    case 0x27:
      return kKeyRight;
    default:
      break;
  }
  if (virtualKey >= 0x30 && virtualKey <= 0x39)
    return kKeyDigit0 + static_cast<int>(virtualKey - 0x30);
  // 'C' is 0x43, giving 15 + 2 = 17; 'Z' gives 40.
  if (virtualKey >= 0x41 && virtualKey <= 0x5A)
    return kKeyLetterA + static_cast<int>(virtualKey - 0x41);
  return -1;
}

int WheelNotches(int wheelDelta)
{
  // A delta of -180 gives -1; the remainder is dropped, not carried over.
  return wheelDelta / kWheelDeltaPerNotch;
}
