#pragma once
#include <benchmark/benchmark.h>

// Reports the time per output frame as the "per_frame" counter, the figure
// the benchmarks of one program are compared by. After the benchmark's loop.
inline void PerFrame(benchmark::State& state, double framesPerIteration)
{
  state.counters["per_frame"] = benchmark::Counter(framesPerIteration * state.iterations(),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
