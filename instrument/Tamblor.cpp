#include "instrument/Tamblor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

#include "graphics/IGraphics.h"
#include "graphics/ITextControl.h"
#include "instrument/ControllerBindings.h"
#include "instrument/HitStart.h"

namespace {
constexpr double kInitialSampleRate = 48000.0;
constexpr int kQueueReserve = 1024;
// The hit lamp goes out after the first block that ends this many frames after the hit.
constexpr int kLampFrames = 10000;
constexpr double kOutputDivisor = 6.0;
// The reference note of the pitch formula: a pad hit sounds at the tuned
// pitch whether or not MIDI Tune is on.
constexpr int kPadNote = 33;

// How far ahead an arriving event may lie: one second, or four of the largest
// blocks when those are longer. Anything later is a host's mistake.
int EventHorizon(double sampleRate, int maxBlockFrames)
{
  const double second = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : 0.0;
  const double blocks = 4.0 * (maxBlockFrames > 0 ? maxBlockFrames : 0);
  const double horizon = std::ceil(second > blocks ? second : blocks);
  return horizon >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(horizon);
}
}  // namespace

Tamblor::Tamblor(PluginHost host) : PluginAdapter(host, TamblorConfig()), midiQueue(kQueueReserve)
{
  SetupTamblorParameters(*this);
  BuildEditor();
  CopyDefaultsIntoVoice();
  voice.ApplySampleRate(kInitialSampleRate);
  midiQueue.SetHorizon(EventHorizon(kInitialSampleRate, MaxBlockFrames()));
  AddTamblorInitPreset(*this);
  if (Editor())
    Editor()->ApplyControlValue(hitLampControl, 1.0);
}

// The editor goes before the voice and the lamp counters its controls point to.
Tamblor::~Tamblor()
{
  graphics = nullptr;
  DestroyEditor();
}

void Tamblor::CopyDefaultsIntoVoice()
{
  for (int i = 0; i < kParameterCount; ++i)
    if (i != kMidiLearn && i != kMidiClear)
      ApplyToVoice(i, Parameter(i)->Value());
  voice.note = 0;
  voice.velocity = 0.0;
}

void Tamblor::ResetDsp()
{
  std::lock_guard<IReentrantLock> hold(plugLock);
  voice.ApplySampleRate(SampleRate());
  midiQueue.Resize(MaxBlockFrames());
  midiQueue.SetHorizon(EventHorizon(SampleRate(), MaxBlockFrames()));
}

void Tamblor::ApplyToVoice(int index, double value)
{
  // NaN and infinities from a host never reach the voice.
  const double v = Parameter(index)->Clamped(value);
  switch (index) {
    case kLevel:
      voice.level = v;
      break;
    case kTone:
      voice.tone = v;
      break;
    case kTune:
      voice.tune = v;
      break;
    case kFine:
      voice.fineSemitones = v / 100.0;
      break;
    case kDecay:
      voice.decay = v;
      break;
    case kAccent:
      voice.accent = v;
      break;
    case kMidiTune:
      voice.midiTune = static_cast<int>(v);
      break;
    case kMidiAccent:
      voice.midiAccent = static_cast<int>(v);
      break;
    case kLongDecay:
      voice.longDecay = static_cast<int>(v);
      break;
    case kMidiLearn:
      learnMode = static_cast<int>(v);
      break;
    case kMidiClear:
      clearMode = static_cast<int>(v);
      break;
    default:
      break;
  }
}

void Tamblor::ParameterChanged(int index)
{
  std::lock_guard<IReentrantLock> hold(plugLock);
  if (index < 0 || index >= kParameterCount)
    return;
  if (clearMode == 1)
    controllerBindings[index].store(-1);
  ApplyToVoice(index, Parameter(index)->Value());
  if (index == kMidiLearn)
    ApplyLearnRule();
  else if (index == kMidiClear)
    ApplyClearRule();
  else if (learnMode != 0)
    learnTarget = index;
}

// Learning and clearing exclude each other: the switch turned on last wins,
// and the other one's picture goes off while its parameter keeps its value.
void Tamblor::ApplyLearnRule()
{
  if (learnMode != 1 || clearMode != 1)
    return;
  if (Editor())
    Editor()->ApplyControlValue(clearControl, 0.0);
  clearMode = 0;
}

void Tamblor::ApplyClearRule()
{
  if (learnMode != 1 || clearMode != 1)
    return;
  if (Editor())
    Editor()->ApplyControlValue(learnControl, 0.0);
  learnMode = 0;
}

void Tamblor::HandleMidiMessage(IMidiEvent* event)
{
  if (!event)
    return;
  std::lock_guard<IReentrantLock> hold(plugLock);
  midiQueue.Add(*event);
  if ((event->statusByte & 0xF0) == 0xB0)
    HandleController(event->dataByte1, event->dataByte2);
}

// A bound controller moves its parameter exactly as the knob on screen would:
// parameter, voice, control, readout and the host's automation together.
void Tamblor::HandleController(int cc, int value)
{
  if (clearMode != 0) {
    UnbindController(cc);
    return;
  }
  if (learnMode == 1) {
    UnbindController(cc);
    if (learnTarget >= 0 && learnTarget < kBoundParameterCount)
      controllerBindings[learnTarget].store(cc);
  }
  const int index = ParameterBoundTo(cc);
  if (index < 0)
    return;
  const double x = value / 127.0;
  IParameter* param = Parameter(index);
  if (valueReadout) {
    char text[kParameterTextSize];
    param->FormatDisplay(x, true, text, true);
    valueReadout->SetText(text);
  }
  MoveParameter(index, x, true, true);
}

void Tamblor::RenderFrames(double* left, double* right, int from, int to)
{
  if (to <= from)
    return;
  const int rendered = to - from;
  if (voice.IsAtRest()) {
    // Silence costs no division.
    voice.RenderSamples(left + from, rendered);
    std::fill(right + from, right + to, 0.0);
  } else {
    voice.RenderSamples(left + from, rendered);
    for (int f = from; f < to; ++f) {
      const double sample = left[f] / kOutputDivisor;
      left[f] = sample;
      right[f] = sample;
    }
  }
  // The counter saturates instead of overflowing in a session of many hours.
  samplesSinceHit = samplesSinceHit > INT_MAX - rendered ? INT_MAX : samplesSinceHit + rendered;
}

// A pad hit is a note-on at frame 0 of the block; the velocity stays as the
// last MIDI note left it.
void Tamblor::StartPadHit()
{
  StartHit(voice, kPadNote, voice.velocity, samplesSinceHit, hitLampOff, Editor(), hitLampControl);
}

// Note-ons start at their own frame; the voice renders the stretches between
// them in runs, which gives the same samples as one call per frame.
void Tamblor::RenderBlock(double**, double** outputs, int frames)
{
  if (frames < 0)
    frames = 0;
  double* left = outputs[0];
  // A single connected output still renders both; the second goes nowhere.
  double* right = OutputCount() > 1 ? outputs[1] : outputs[0];
  if (padHits.Take())
    StartPadHit();
  int done = 0;
  while (const IMidiEvent* pending = midiQueue.NextPending()) {
    const IMidiEvent event = *pending;
    const int at = event.sampleOffset < done ? done : event.sampleOffset;
    if (at >= frames)
      break;
    RenderFrames(left, right, done, at);
    done = at;
    const bool noteOn = (event.statusByte & 0xF0) == 0x90 && event.dataByte2 != 0;
    if (noteOn)
      StartHit(voice, event.dataByte1, event.dataByte2 / 128.0, samplesSinceHit, hitLampOff, Editor(), hitLampControl);
    midiQueue.MarkPlayed();
  }
  RenderFrames(left, right, done, frames);

  if (samplesSinceHit > kLampFrames && hitLampOff == 0) {
    hitLampOff = 1;
    ShowHitLamp(Editor(), hitLampControl, false);
  }
  midiQueue.FinishBlock(frames);
}

void Tamblor::SilenceVoices()
{
  std::lock_guard<IReentrantLock> hold(plugLock);
  voice.Silence();
}
