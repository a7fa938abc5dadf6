#pragma once
// X keyboard and wheel input in the editor's own terms, by the rules the
// Windows window applies to virtual keys and wheel deltas.

// GUI thread. The editor key code (KeySpace .. KeyLetterZ) for an unshifted X
// keysym, or -1 when the editor has no code for it (the key goes to the host).
// Letters give their code whatever the Shift state; keypad keys are not digits.
int TranslateKeySym(unsigned long keySym);

// GUI thread. Wheel notches of an X pointer button: button 4 turns one notch
// up (+1), button 5 one down (-1); every other button is no wheel (0).
int WheelNotchesOfButton(unsigned int button);

// GUI thread. Whether an X pointer button is a wheel or tilt button, which
// presses and releases nothing.
bool IsWheelButton(unsigned int button);
