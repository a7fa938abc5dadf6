#pragma once

class DrumVoice;
class IGraphics;

// The steps every hit starts with, whether a MIDI note-on or the TRIGGER pad
// asks for it: the voice's inputs, the trigger, and the lamp state of a fresh
// hit (counter and off flag cleared, lamp lit). Caller holds plugLock.
void StartHit(DrumVoice& voice, int note, double velocity, int& samplesSinceHit, int& hitLampOff, IGraphics* editor,
              int hitLampIndex);

// Lights the hit lamp or puts it out; nothing without an editor or with an
// index outside its controls. Caller holds plugLock.
void ShowHitLamp(IGraphics* editor, int hitLampIndex, bool lit);
