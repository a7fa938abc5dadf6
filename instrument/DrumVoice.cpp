#include "instrument/DrumVoice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {
constexpr double kLevelTime = 0.094;               // s, level and output high-pass time constant
constexpr double kOutputWeight = 0.07708;          // 0.82 x kLevelTime: output high-pass gain 0.82
constexpr double kGlideDepth = 15.0;               // Hz above the base frequency at the hand-over
constexpr double kMaxAmplitude = 14.0;             // a hard hit
constexpr double kMaxGlideTableEntries = 1 << 20;  // one glide at up to 16.7 MHz

int SaturatingAdd(int value, int count)
{
  return static_cast<int>(std::min<long long>(static_cast<long long>(value) + count, INT_MAX));
}

// One step of the decaying resonator: (x, y) turned by the angle whose cosine
// and sine, scaled by the decay, are c and d. Every path of the voice uses
// this one, so the single-sample and the run renderings stay bit for bit alike.
inline void RotateRing(double& x, double& y, double c, double d)
{
  const double newY = d * x + c * y;
  const double newX = c * x - d * y;
  x = FlushTiny(newX);
  y = FlushTiny(newY);
}

// The output stage of one sample: tone, level and output filters, plus the
// decaying tail.
inline double FilterWithTail(FirstOrderSection& tone, FirstOrderSection& level, FirstOrderSection& output, double& tail,
                             double tailStep, double raw)
{
  const double filtered = output.Process(level.Process(tone.Process(raw)));
  tail = FlushTiny(tail * tailStep);
  return filtered + tail;
}
}  // namespace

DrumVoice::DrumVoice() : pi(3.14159265358979323846)
{
  // Room for a glide at up to 192 kHz now, so that setting any common rate
  // later allocates nothing.
  ApplySampleRate(192000.0);
  ApplySampleRate(48000.0);
}

void DrumVoice::ApplySampleRate(double fs)
{
  if (!(fs > 0.0) || !std::isfinite(fs))
    return;
  sampleRate = fs;
  player.SetSampleRate(fs);
  const double t = 1.0 / fs;
  outputFilter.b0 = kOutputWeight / (t + kLevelTime);
  outputFilter.b1 = -kOutputWeight / (t + kLevelTime);
  outputFilter.a1 = (t - kLevelTime) / (t + kLevelTime);
  tailFactor = std::exp(-1.0 / (fs * tailTime));
  glideLength = fs / 16.0;
  SizeGlideTable();
  UpdateHitFactors();
}

// Room for the angles of one glide at the current rate. Without it (no memory,
// or an absurd rate) every glide sample computes its own.
void DrumVoice::SizeGlideTable()
{
  glideTableFilled = 0;
  const double wanted = std::ceil(glideLength);
  const int entries = wanted <= kMaxGlideTableEntries ? static_cast<int>(wanted) : 0;
  if (entries > glideTableCapacity) {
    glideTable.reset(new (std::nothrow) double[2 * static_cast<size_t>(entries)]);
    glideTableCapacity = glideTable ? entries : 0;
  }
  glideTableEntries = std::min(entries, glideTableCapacity);
}

void DrumVoice::Trigger()
{
  player.Restart();
  ringX = 0.0;
  ringY = 0.0;
  ringSamples = 0;
  toneFilter.Clear();
  levelFilter.Clear();
  outputFilter.Clear();
  phase = 0;

  const double t = 1.0 / sampleRate;
  const double c = (1.0 - tone) * (1.0 - tone);
  const double toneTime = 2e-7 * (1e8 * c / (1e4 * c + 1e4) + 220.0);
  toneFilter.b0 = t / (t + toneTime);
  toneFilter.b1 = toneFilter.b0;
  toneFilter.a1 = (t - toneTime) / (t + toneTime);

  if (midiTune)
    baseFrequency = 440.0 * std::pow(2.0, (note + tune + fineSemitones - 69.0) / 12.0);
  else
    baseFrequency = 440.0 * std::pow(2.0, (tune + 33.0 + fineSemitones - 69.0) / 12.0);

  const double gain = level * level;
  levelFilter.b0 = gain * kLevelTime / (t + kLevelTime);
  levelFilter.b1 = -levelFilter.b0;
  levelFilter.a1 = (t - kLevelTime) / (t + kLevelTime);

  decayTime = (4 * longDecay + 1) * (0.359 * decay + 0.011);

  const double accentAmplitude = kMaxAmplitude * (accent * accent);
  if (midiAccent)
    amplitude = std::min(kMaxAmplitude, accentAmplitude + kMaxAmplitude * velocity);
  else
    amplitude = accentAmplitude;
  player.amplitude = amplitude;

  // The previous hit carries on only as a decaying tail, so a retrigger never jumps.
  tailLevel = lastOutput;
  UpdateHitFactors();
  if (baseFrequency != glideTableFrequency) {
    glideTableFrequency = baseFrequency;
    glideTableFilled = 0;
  }
}

void DrumVoice::UpdateHitFactors()
{
  ringDecayFactor = std::exp(-1.0 / (decayTime * sampleRate));
  const double w = 2.0 * pi * baseFrequency / sampleRate;
  ringCos = ringDecayFactor * std::cos(w);
  ringSin = ringDecayFactor * std::sin(w);
}

void DrumVoice::Silence()
{
  phase = 1;
  // Past the glide: the ring has nothing left to sweep.
  ringSamples = glideLength < 2147483647.0 ? static_cast<int>(std::ceil(glideLength)) : 2147483647;
  ringX = 0.0;
  ringY = 0.0;
  tailLevel = 0.0;
  lastOutput = 0.0;
  toneFilter.Clear();
  levelFilter.Clear();
  outputFilter.Clear();
}

bool DrumVoice::IsAtRest() const
{
  return phase == 1 && ringY == 0.0 && ringX == 0.0 && tailLevel == 0.0 && toneFilter.IsAtRest() &&
         levelFilter.IsAtRest() && outputFilter.IsAtRest();
}

double DrumVoice::RenderSample()
{
  if (phase == 0)
    return FilterAndAddTail(NextAttackSample());
  if (ringSamples < glideLength)
    return FilterAndAddTail(NextGlideSample());
  if (ringY == 0.0 && IsAtRest()) {
    AdvanceRing(1);
    lastOutput = 0.0;
    return 0.0;
  }
  return FilterAndAddTail(NextRingSample());
}

void DrumVoice::RenderSamples(double* out, int frames)
{
  int done = 0;
  while (done < frames) {
    if (phase == 0) {
      out[done++] = FilterAndAddTail(NextAttackSample());
    } else if (ringSamples < glideLength) {
      done += RenderGlideRun(out + done, frames - done);
    } else {
      if (IsAtRest()) {
        std::fill(out + done, out + frames, 0.0);
        AdvanceRing(frames - done);
        lastOutput = 0.0;
      } else {
        RenderRingingRun(out + done, frames - done);
      }
      return;
    }
  }
}

double DrumVoice::NextAttackSample()
{
  const double s = player.NextSample();
  phase = player.finished;
  ringY = player.lastValue;
  // Length A with the table's last value as its vertical part: the resonator
  // continues the attack without a jump.
  ringX = std::sqrt(amplitude * amplitude - ringY * ringY);
  return s;
}

double DrumVoice::NextGlideSample()
{
  const int n = ringSamples;
  currentFrequency = GlideFrequency(n);
  ringSamples = SaturatingAdd(n, 1);
  double cosW, sinW;
  GlideAngle(n, cosW, sinW);
  RotateRing(ringX, ringY, ringDecayFactor * cosW, ringDecayFactor * sinW);
  return ringY;
}

double DrumVoice::GlideFrequency(int n) const
{
  return n < glideLength ? baseFrequency + kGlideDepth - kGlideDepth * n / glideLength : baseFrequency;
}

// The angle depends only on the base frequency, the rate and n, so hits at the
// same pitch share the values: the first glide at a pitch computes and keeps
// them, later ones read them back.
void DrumVoice::GlideAngle(int n, double& cosW, double& sinW)
{
  if (n < glideTableFilled) {
    cosW = glideTable[2 * n];
    sinW = glideTable[2 * n + 1];
    return;
  }
  const double w = 2.0 * pi * GlideFrequency(n) / sampleRate;
  cosW = std::cos(w);
  sinW = std::sin(w);
  if (n == glideTableFilled && n < glideTableEntries) {
    glideTable[2 * n] = cosW;
    glideTable[2 * n + 1] = sinW;
    ++glideTableFilled;
  }
}

double DrumVoice::NextRingSample()
{
  AdvanceRing(1);
  RotateRing(ringX, ringY, ringCos, ringSin);
  return ringY;
}

double DrumVoice::FilterAndAddTail(double raw)
{
  lastOutput = FilterWithTail(toneFilter, levelFilter, outputFilter, tailLevel, tailFactor, raw);
  return lastOutput;
}

// The glide until it ends or the block does, state held in locals; answers
// the number of samples written.
int DrumVoice::RenderGlideRun(double* out, int frames)
{
  RunState s = BeginRun();
  const double r = ringDecayFactor, tailStep = tailFactor;
  int n = ringSamples, i = 0;
  const double* const angles = glideTable.get();
  for (; i < frames && n < glideLength; ++i) {
    double cosW, sinW;
    if (n < glideTableFilled) {
      cosW = angles[2 * n];
      sinW = angles[2 * n + 1];
    } else {
      GlideAngle(n, cosW, sinW);
    }
    RotateRing(s.x, s.y, r * cosW, r * sinW);
    s.last = FilterWithTail(s.tone, s.level, s.output, s.tail, tailStep, s.y);
    out[i] = s.last;
    if (n < INT_MAX)
      ++n;
  }
  if (i > 0)
    currentFrequency = GlideFrequency(n == INT_MAX ? n : n - 1);
  EndRun(s);
  ringSamples = n;
  return i;
}

// The resonator after its glide, with the whole state held in locals: the
// same kernel as NextRingSample and FilterAndAddTail, sample by sample.
void DrumVoice::RenderRingingRun(double* out, int frames)
{
  RunState s = BeginRun();
  const double c = ringCos, d = ringSin, tailStep = tailFactor;
  for (int i = 0; i < frames; ++i) {
    RotateRing(s.x, s.y, c, d);
    s.last = FilterWithTail(s.tone, s.level, s.output, s.tail, tailStep, s.y);
    out[i] = s.last;
  }
  EndRun(s);
  AdvanceRing(frames);
}

DrumVoice::RunState DrumVoice::BeginRun() const
{
  return RunState{ringX, ringY, tailLevel, lastOutput, toneFilter, levelFilter, outputFilter};
}

void DrumVoice::EndRun(const RunState& run)
{
  ringX = run.x;
  ringY = run.y;
  tailLevel = run.tail;
  lastOutput = run.last;
  toneFilter = run.tone;
  levelFilter = run.level;
  outputFilter = run.output;
}

// Moves the resonator's count on by count samples whose arithmetic was done
// elsewhere or not needed (the voice at rest). The count saturates instead of
// wrapping after hours of ringing.
void DrumVoice::AdvanceRing(int count)
{
  currentFrequency = GlideFrequency(SaturatingAdd(ringSamples, count - 1));
  ringSamples = SaturatingAdd(ringSamples, count);
}
