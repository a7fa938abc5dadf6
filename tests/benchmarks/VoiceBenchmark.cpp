// Cost per frame of the drum voice, against the plain per-sample computation
// (ReferenceDrumVoice) and against a hand-written loop of the ringing
// arithmetic with everything in registers (the floor). Compare figures within
// one run: bm_voice ... | the ratios are what matter.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "instrument/DrumVoice.h"
#include "tests/benchmarks/HitRenewal.h"
#include "tests/benchmarks/PerFrame.h"
#include "tests/voice_reference_identity/ReferenceDrumVoice.h"

namespace {
// The same drum voice is timed in several states: ringing, gliding, struck repeatedly, idle, and
// for one second from a chosen point after a hit. The templates take the voice type and a render
// function as parameters, so block rendering, per-sample rendering and ReferenceDrumVoice pass
// through identical loops. FloorVoice copies the state of a DrumVoice that is already ringing and
// continues it with bare arithmetic. Every benchmark ends in PerFrame, so runs of different
// lengths still give comparable figures.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Sets every knob explicitly, so both voice classes start from equal settings whatever their
// defaults. There are two sets: longest has full decay and accent with the long-decay switch on,
// the other has both at the middle with the switch off.
template <class Voice>
void SetKnobs(Voice& v, bool longest)
{
  v.tone = 0.5;
  v.tune = 0.0;
  v.fineSemitones = 0.0;
  v.level = 0.5;
  v.decay = longest ? 1.0 : 0.5;
  v.accent = longest ? 1.0 : 0.5;
  v.longDecay = longest ? 1 : 0;
  v.midiTune = 0;
  v.midiAccent = 0;
  v.note = 33;
  v.velocity = 0.0;
  v.ApplySampleRate(kRate);
}

void RenderBlockOf(DrumVoice& v, double* out, int frames)
{
  v.RenderSamples(out, frames);
}

void RenderEachSample(DrumVoice& v, double* out, int frames)
{
  for (int i = 0; i < frames; ++i)
    out[i] = v.RenderSample();
}

// Shares its name with the DrumVoice version; the Voice argument of each template decides which of
// the two its RenderFn parameter means.
void RenderEachSample(ReferenceDrumVoice& v, double* out, int frames)
{
  for (int i = 0; i < frames; ++i)
    out[i] = v.RenderSample();
}

// Triggers the longest hit and renders past its attack and glide (0.1 s).
template <class Voice>
void StartRinging(Voice& v)
{
  SetKnobs(v, true);
  v.Trigger();
  // 0.1 * 48000 = 4800 samples, rendered in one call and thrown away.
  std::vector<double> skip(static_cast<size_t>(0.1 * kRate));
  RenderEachSample(v, skip.data(), static_cast<int>(skip.size()));
}

// Every this many blocks the ringing benchmarks restart the hit (untimed), so
// they measure ringing and never a voice that has come to rest.
constexpr int kBlocksPerRestart = 400;

// ---- The floor: the ringing arithmetic written out, state in locals ---------

struct FloorVoice
{
  double x, y, c, d, tail, tailStep;
  FirstOrderSection tone, level, output;

  explicit FloorVoice(const DrumVoice& v)
  {
    // The ring is a point turned by the angle w and shrunk by r at each sample, so its amplitude
    // falls to 1/e after decayTime seconds. The frequency is fixed here, so the source voice must
    // already be past its glide.
    const double r = std::exp(-1.0 / (v.decayTime * v.sampleRate));
    const double w = 2.0 * v.pi * v.baseFrequency / v.sampleRate;
    x = v.ringX;
    y = v.ringY;
    c = r * std::cos(w);
    d = r * std::sin(w);
    tail = v.tailLevel;
    tailStep = std::exp(-1.0 / (v.sampleRate * v.tailTime));
    tone = v.toneFilter;
    level = v.levelFilter;
    output = v.outputFilter;
  }

  void Render(double* out, int frames)
  {
    // All state is copied to locals, since the compiler might have to write members back to memory
    // on every sample in case out overlaps them.
    double rx = x, ry = y, t = tail;
    double tx1 = tone.x1, ty1 = tone.y1, lx1 = level.x1, ly1 = level.y1, ox1 = output.x1, oy1 = output.y1;
    const double tb0 = tone.b0, tb1 = tone.b1, ta1 = tone.a1, lb0 = level.b0, lb1 = level.b1, la1 = level.a1;
    const double ob0 = output.b0, ob1 = output.b1, oa1 = output.a1;
    for (int i = 0; i < frames; ++i) {
      // Both new coordinates are computed from the old pair before either is replaced; updating rx
      // first would feed the new value into ny and distort the rotation.
      const double ny = d * rx + c * ry;
      const double nx = c * rx - d * ry;
      rx = FlushTiny(nx);
      ry = FlushTiny(ny);
      // The three sections run in series, tone, level, output, each on the result of the one
      // before. Each computes b0 * input + b1 * previous input - a1 * previous output, so its
      // history is shifted only after its result is known.
      const double a = FlushTiny(tb0 * ry + tb1 * tx1 - ta1 * ty1);
      tx1 = ry;
      ty1 = a;
      const double b = FlushTiny(lb0 * a + lb1 * lx1 - la1 * ly1);
      lx1 = a;
      ly1 = b;
      const double o = FlushTiny(ob0 * b + ob1 * ox1 - oa1 * oy1);
      ox1 = b;
      oy1 = o;
      t = FlushTiny(t * tailStep);
      out[i] = o + t;
    }
    // Written back so that the next block carries on from this sample instead of repeating the
    // block.
    x = rx;
    y = ry;
    tail = t;
    tone.x1 = tx1;
    tone.y1 = ty1;
    level.x1 = lx1;
    level.y1 = ly1;
    output.x1 = ox1;
    output.y1 = oy1;
  }
};

void BM_Ringing_Floor(benchmark::State& state)
{
  DrumVoice v;
  StartRinging(v);
  // start stays untouched as a snapshot of the ringing state, and only floor advances.
  FloorVoice start(v), floor = start;
  std::vector<double> out(kBlock);
  int blocks = 0;
  for (auto _ : state) {
    // Going back to the snapshot is a plain copy of a few dozen doubles, small beside 400 blocks
    // of 512 samples, so it is left inside the timing.
    if (++blocks == kBlocksPerRestart) {
      blocks = 0;
      floor = start;
    }
    floor.Render(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  PerFrame(state, kBlock);
}
BENCHMARK(BM_Ringing_Floor);

template <class Voice, void (*RenderFn)(Voice&, double*, int)>
void Ringing(benchmark::State& state)
{
  auto v = std::make_unique<Voice>();
  StartRinging(*v);
  std::vector<double> out(kBlock);
  HitRenewal renewal(kBlocksPerRestart);
  for (auto _ : state) {
    renewal.CountBlock(state, [&] { StartRinging(*v); });
    RenderFn(*v, out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  PerFrame(state, kBlock);
}
BENCHMARK(Ringing<DrumVoice, RenderBlockOf>)->Name("BM_Ringing_Voice_Block");
BENCHMARK(Ringing<DrumVoice, RenderEachSample>)->Name("BM_Ringing_Voice_PerSample");
BENCHMARK(Ringing<ReferenceDrumVoice, RenderEachSample>)->Name("BM_Ringing_Reference");

// ---- The glide alone (after the attack, 2900 of its 3000 samples) -----------

template <class Voice, void (*RenderFn)(Voice&, double*, int)>
void Glide(benchmark::State& state)
{
  auto v = std::make_unique<Voice>();
  SetKnobs(*v, false);
  const int glide = 2900;
  std::vector<double> out(glide);
  for (auto _ : state) {
    state.PauseTiming();
    v->Trigger();
    // The voice is retriggered, not rebuilt, so each attack begins from whatever state the
    // previous pass left. The 300 samples go into the front of the 2900-sample buffer and are
    // overwritten by the timed call.
    RenderFn(*v, out.data(), 300);  // the attack
    state.ResumeTiming();
    RenderFn(*v, out.data(), glide);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  PerFrame(state, glide);
}
BENCHMARK(Glide<DrumVoice, RenderBlockOf>)->Name("BM_Glide_Voice_Block");
BENCHMARK(Glide<ReferenceDrumVoice, RenderEachSample>)->Name("BM_Glide_Reference");

// ---- A hit every 0.5 s, glide included ---------------------------------------

template <class Voice, void (*RenderFn)(Voice&, double*, int)>
void Pattern(benchmark::State& state)
{
  auto v = std::make_unique<Voice>();
  SetKnobs(*v, false);
  const int period = static_cast<int>(0.5 * kRate);
  std::vector<double> out(kBlock);
  for (auto _ : state) {
    // The trigger is timed here, so its cost is spread over the 24000 frames of the period.
    v->Trigger();
    for (int done = 0; done < period; done += kBlock) {
      // 24000 frames are 46 full blocks and a last one of 448, so exactly one period is rendered.
      RenderFn(*v, out.data(), std::min(kBlock, period - done));
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  PerFrame(state, period);
}
BENCHMARK(Pattern<DrumVoice, RenderBlockOf>)->Name("BM_Pattern_Voice_Block");
BENCHMARK(Pattern<DrumVoice, RenderEachSample>)->Name("BM_Pattern_Voice_PerSample");
BENCHMARK(Pattern<ReferenceDrumVoice, RenderEachSample>)->Name("BM_Pattern_Reference");

// ---- Idle: never triggered, or rung out and flushed --------------------------

template <void (*RenderFn)(DrumVoice&, double*, int)>
void Idle(benchmark::State& state)
{
  DrumVoice v;
  SetKnobs(v, false);
  std::vector<double> out(kBlock);
  if (state.range(0) == 1) {
    v.Trigger();
    // The bound is the fraction 937.5, so 938 blocks are rendered, just over 10 s.
    for (int i = 0; i < 10 * kRate / kBlock; ++i)
      v.RenderSamples(out.data(), kBlock);
    // Without this check a voice that still sounds would be reported with an idle figure.
    if (!v.IsAtRest())
      state.SkipWithError("the voice did not come to rest within 10 s");
  }
  for (auto _ : state) {
    RenderFn(v, out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  PerFrame(state, kBlock);
}
BENCHMARK(Idle<RenderBlockOf>)->Name("BM_Idle_Voice_Block")->ArgName("flushed")->Arg(0)->Arg(1);
BENCHMARK(Idle<RenderEachSample>)->Name("BM_Idle_Voice_PerSample")->ArgName("flushed")->Arg(0)->Arg(1);

// ---- One second of output, right after the glide or 60 s after the hit -------
// Each iteration is a fresh hit; getting to the start point is untimed.

template <class Voice, void (*RenderFn)(Voice&, double*, int)>
void SecondAfter(benchmark::State& state)
{
  const double startSeconds = state.range(0) / 1000.0;
  const bool longest = state.range(1) == 1;
  const int second = static_cast<int>(kRate);
  std::vector<double> out(kBlock);
  for (auto _ : state) {
    state.PauseTiming();
    // A new voice for each pass keeps the previous hit, which may be a minute long, from affecting
    // this one.
    auto v = std::make_unique<Voice>();
    SetKnobs(*v, longest);
    v->Trigger();
    // A start of 70 ms skips 3360 samples, six full blocks and one of 288; a start of 60000 ms
    // skips 2880000 samples.
    for (int done = 0, skip = static_cast<int>(startSeconds * kRate); done < skip; done += kBlock)
      RenderFn(*v, out.data(), std::min(kBlock, skip - done));
    state.ResumeTiming();
    for (int done = 0; done < second; done += kBlock) {
      RenderFn(*v, out.data(), std::min(kBlock, second - done));
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  PerFrame(state, second);
}
void AfterArgs(benchmark::internal::Benchmark* b)
{
  b->ArgNames({"start_ms", "longest"});
  for (int longest : {0, 1})
    for (int start : {70, 60000})
      b->Args({start, longest});
  // The count is fixed because the library sizes its runs by timed work, while each pass here may
  // first need an untimed minute of audio.
  b->Iterations(30);
}
BENCHMARK(SecondAfter<DrumVoice, RenderBlockOf>)->Name("BM_After_Voice_Block")->Apply(AfterArgs);
BENCHMARK(SecondAfter<DrumVoice, RenderEachSample>)->Name("BM_After_Voice_PerSample")->Apply(AfterArgs);
}  // namespace

BENCHMARK_MAIN();
