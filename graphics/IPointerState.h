#pragma once

// Mouse buttons and modifier keys at the moment of a mouse event.
struct IPointerState
{
  bool left = false;
  bool right = false;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;

  // Shift or ctrl selects fine adjustment.
  bool Fine() const { return shift || ctrl; }
};
