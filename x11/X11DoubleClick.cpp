/*
 * Compares each press with the one before it and remembers it for the next.
 */
#include "x11/X11DoubleClick.h"

#include <cstdlib>

bool X11DoubleClick::Press(unsigned int button, int x, int y, uint32_t time)
{
  // Unsigned subtraction survives clock wrap: 5 - 0xFFFFFFFB is 10 ms.
  const bool completes = armed && button == lastButton && time - lastTime <= kMaxMilliseconds &&
                         std::abs(x - lastX) <= kMaxDistance && std::abs(y - lastY) <= kMaxDistance;
  armed = !completes;
  lastButton = button;
  lastX = x;
  lastY = y;
  lastTime = time;
  return completes;
}
