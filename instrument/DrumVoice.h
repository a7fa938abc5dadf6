#pragma once
#include "instrument/AttackTablePlayer.h"
#include "instrument/FirstOrderSection.h"

#include <memory>

// The single bass-drum voice: a stored attack handed over to a decaying sine
// resonator with a short downward glide, through a tone low-pass, a level
// high-pass and a fixed output high-pass, plus the decaying tail of the
// previous hit. Every call comes from the thread that holds plugLock.
//
// What does not change within a hit (decay and tail factors, the rotation once
// the glide is over) is computed when the hit starts or the rate changes, and
// the glide's angles are kept for the next hit at the same pitch; the output
// is bit for bit that of computing everything every sample.
class DrumVoice
{
public:
  // Builds the player and starts at rest at 48 kHz (construction thread).
  DrumVoice();

  // Sets the output rate; takes effect at the next sample (plugLock held).
  // Rates that are not positive and finite are ignored. Allocates only for a
  // rate above 192 kHz, the first time one is set.
  void ApplySampleRate(double fs);

  // Starts a hit from the input fields (plugLock held).
  void Trigger();

  // Stops every sound at once, the previous hit's tail too: the voice is at
  // rest until the next Trigger (plugLock held; no allocation).
  void Silence();

  // The next output sample (audio thread, plugLock held).
  double RenderSample();

  // Fills out[0 .. frames-1] with what as many RenderSample calls would
  // return; faster while the resonator rings or the voice is at rest
  // (audio thread, plugLock held).
  void RenderSamples(double* out, int frames);

  // True when nothing is left to hear: every sample is 0.0 until the next hit.
  bool IsAtRest() const;

  // Inputs, written by the plugin before Trigger.
  double tone = 0.0;           // 0 to 1
  double tune = 0.0;           // semitones, -12 to 12
  double fineSemitones = 0.0;  // semitones, -1 to 1
  double level = 0.0;          // 0 to 1
  double decay = 0.0;          // 0 to 1
  double accent = 0.0;         // 0 to 1
  int midiTune = 0;            // 1: the note sets the pitch
  int midiAccent = 0;          // 1: the velocity adds to the amplitude
  int note = 0;                // MIDI note of the latest hit
  double velocity = 0.0;       // velocity of the latest note / 128
  int longDecay = 0;           // 1: five times the decay time

  // Derived by Trigger and ApplySampleRate; read-only for callers.
  double baseFrequency = 0.0;  // Hz, pitch at the end of the glide
  double decayTime = 0.0;      // s, resonator time constant
  double amplitude = 0.0;      // resonator starting amplitude, 0 to 14
  FirstOrderSection toneFilter;
  FirstOrderSection levelFilter;
  FirstOrderSection outputFilter;
  double sampleRate = 0.0;

  // Running state; read-only for callers.
  int phase = 0;  // 0: attack table playing, 1: resonator ringing
  double ringX = 0.0;
  double ringY = 0.0;
  int ringSamples = 0;  // resonator samples since the hand-over
  double currentFrequency = 0.0;
  double tailLevel = 0.0;
  double tailTime = 0.1;  // s
  double lastOutput = 0.0;
  double pi = 0.0;
  AttackTablePlayer player;

private:
  double NextAttackSample();
  double NextGlideSample();
  double NextRingSample();
  double GlideFrequency(int n) const;
  void GlideAngle(int n, double& cosW, double& sinW);
  void SizeGlideTable();
  double FilterAndAddTail(double raw);
  int RenderGlideRun(double* out, int frames);
  void RenderRingingRun(double* out, int frames);
  // The running state a run keeps in locals: read at its start, written back at its end.
  struct RunState
  {
    double x, y, tail, last;
    FirstOrderSection tone, level, output;
  };
  RunState BeginRun() const;
  void EndRun(const RunState& run);
  void AdvanceRing(int count);
  void UpdateHitFactors();

  // Per-hit and per-rate factors, recomputed whenever an input to them changes.
  double ringDecayFactor = 0.0;  // r
  double ringCos = 0.0;          // r cos w at the base frequency
  double ringSin = 0.0;          // r sin w at the base frequency
  double tailFactor = 0.0;
  double glideLength = 0.0;  // fs / 16

  // cos and sin of the glide's angle for each resonator sample, valid for
  // glideTableFrequency at the current rate up to glideTableFilled.
  std::unique_ptr<double[]> glideTable;
  int glideTableCapacity = 0;
  int glideTableEntries = 0;
  int glideTableFilled = 0;
  double glideTableFrequency = 0.0;
};
