#pragma once
#include <cstdint>

// X reports presses only; this tells a press that completes a double click,
// by the Windows rules: the same button again within 500 ms and within 2
// pixels each way of the first press. The press after a double click starts
// afresh. GUI thread.
class X11DoubleClick
{
public:
  static constexpr uint32_t kMaxMilliseconds = 500;
  static constexpr int kMaxDistance = 2;

  // A press of button at (x, y) at server time (milliseconds, wrapping):
  // true when it completes a double click.
  bool Press(unsigned int button, int x, int y, uint32_t time);
  // Forgets the last press (the window closed, the pointer went elsewhere).
  void Reset() { armed = false; }

private:
  bool armed = false;
  unsigned int lastButton = 0;
  int lastX = 0;
  int lastY = 0;
  uint32_t lastTime = 0;
};
