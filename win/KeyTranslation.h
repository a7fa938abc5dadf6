#pragma once
// Native keyboard and wheel input in the editor's own terms.

// GUI thread. The editor key code (KeySpace .. KeyLetterZ) for a Windows
// virtual-key code, or -1 when the editor has no code for it.
int TranslateVirtualKey(unsigned int virtualKey);

// GUI thread. Whole wheel notches in a wheel delta (120 a notch), truncated
// toward zero so that half a notch gives 0.
int WheelNotches(int wheelDelta);
