#pragma once

// Keys a control can receive; the window translates native keys into these.
enum IKeyCode
{
  KeySpace = 0,
  KeyUp = 1,
  KeyDown = 2,
  KeyLeft = 3,
  KeyRight = 4,
  KeyDigit0 = 5,    // KeyDigit0 + n for digit n
  KeyLetterA = 15,  // KeyLetterA + n for the n-th letter
  KeyLetterZ = 40
};
