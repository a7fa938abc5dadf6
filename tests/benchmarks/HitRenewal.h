#pragma once
#include <benchmark/benchmark.h>

// Counts a ringing benchmark's timed blocks and renews its hit, untimed, every
// blocksPerHit of them, so the loop times a voice that rings and never one that
// has come to rest. Called once a block from the benchmark's loop.
class HitRenewal
{
public:
  explicit HitRenewal(int blocksPerHit) : blocksPerHit(blocksPerHit) {}

  template <typename Renew>
  void CountBlock(benchmark::State& state, Renew renew)
  {
    if (++blocks < blocksPerHit)
      return;
    state.PauseTiming();
    renew();
    blocks = 0;
    state.ResumeTiming();
  }

private:
  const int blocksPerHit;
  int blocks = 0;
};

// Half a second of 48 kHz blocks: a hit rung up for 0.1 s and renewed after
// that many blocks rings between 0.1 s and 0.6 s after its start, past the
// glide, far from decayed.
constexpr int HalfSecondOfBlocks(int frames)
{
  return 48000 / 2 / frames;
}
