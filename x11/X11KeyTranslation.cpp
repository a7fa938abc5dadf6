/*
 * Maps X keysyms and pointer buttons to editor codes through fixed ranges, with no state kept.
 */
#include "x11/X11KeyTranslation.h"

#include <X11/keysym.h>

#include "graphics/IKeyCode.h"

int TranslateKeySym(unsigned long keySym)
{
  switch (keySym) {
    case XK_space:
      return KeySpace;
    case XK_Up:
      return KeyUp;
    case XK_Down:
      return KeyDown;
    case XK_Left:
      return KeyLeft;
    case XK_Right:
      return KeyRight;
    default:
      break;
  }
  // Offsets carry over because both sides number the digits in sequence: XK_7 gives KeyDigit0 + 7.
  if (keySym >= XK_0 && keySym <= XK_9)
    return KeyDigit0 + static_cast<int>(keySym - XK_0);
  if (keySym >= XK_a && keySym <= XK_z)
    return KeyLetterA + static_cast<int>(keySym - XK_a);
  if (keySym >= XK_A && keySym <= XK_Z)
    return KeyLetterA + static_cast<int>(keySym - XK_A);
  return -1;
}

int WheelNotchesOfButton(unsigned int button)
{
  if (button == 4)
    return 1;
  if (button == 5)
    return -1;
  return 0;
}

bool IsWheelButton(unsigned int button)
{
  // Buttons 6 and 7 count here although WheelNotchesOfButton gives them 0.
  return button >= 4 && button <= 7;
}
