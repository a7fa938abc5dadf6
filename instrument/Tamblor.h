#pragma once
#include "graphics/IGraphics.h"
#include "instrument/DrumVoice.h"
#include "instrument/IMidiEventQueue.h"
#include "instrument/PadHitRequests.h"
#include "instrument/TamblorSetup.h"
#include "vst/IAudioPluginVST.h"

class ITextControl;

// The instrument: one bass-drum voice played from MIDI note-ons and the
// TRIGGER pad, eleven parameters, the "Init" preset, the editor and MIDI learn.
class Tamblor : public IAudioPluginVST, public TamblorParameters
{
public:
  // Construction thread, under the library's creation lock.
  explicit Tamblor(audioMasterCallback host);
  ~Tamblor() override;

  // Any thread; takes plugLock. Applies the host's sample rate and block size.
  void ResetDsp() override;
  // Any thread; takes plugLock. Copies the parameter into the voice or the learn state.
  void ParameterChanged(int index) override;
  // Audio thread under plugLock.
  void RenderBlock(double** inputs, double** outputs, int frames) override;
  // Control thread under plugLock. Queues the message; control changes also drive MIDI learn.
  void HandleMidiMessage(IMidiEvent* event) override;

  // Any thread once constructed: the graphics editor this instrument built, or null.
  IGraphics* Editor() const { return graphics; }
  // Read access for tests and the editor; any thread holding plugLock.
  const DrumVoice& Voice() const { return voice; }
  const IMidiEventQueue& MidiQueue() const { return midiQueue; }
  int LearnMode() const { return learnMode; }
  int ClearMode() const { return clearMode; }
  int LearnTarget() const { return learnTarget; }
  int HitLampControl() const { return hitLampControl; }
  int LearnControl() const { return learnControl; }
  int ClearControl() const { return clearControl; }
  ITextControl* ValueReadout() const { return valueReadout; }

private:
  void BuildEditor();
  void CopyDefaultsIntoVoice();
  void ApplyToVoice(int index, double value);
  void ApplyLearnRule();
  void ApplyClearRule();
  void HandleController(int cc, int value);
  void RenderFrames(double* left, double* right, int from, int to);
  void StartPadHit();

  DrumVoice voice;
  IMidiEventQueue midiQueue;
  PadHitRequests padHits;
  // The attached editor as the instrument built it: the audio thread lights the
  // lamp through it without asking the base's editor what it is.
  IGraphics* graphics = nullptr;
  ITextControl* valueReadout = nullptr;
  int learnMode = 0;
  int clearMode = 0;
  int learnTarget = -1;
  int hitLampControl = -1;
  int learnControl = -1;
  int clearControl = -1;
  int samplesSinceHit = 0;
  int hitLampOff = 0;
};
