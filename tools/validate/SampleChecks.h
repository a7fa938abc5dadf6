#pragma once
// Detectors for faulty plugin output: non-finite and subnormal samples,
// samples an instrument left unwritten, and writes past the end of a host
// buffer. Pure functions on plain arrays; any thread.

#include <cstdint>
#include <random>

namespace validate {

bool IsSubnormal(float value);
bool IsSubnormal(double value);

// Index of the first NaN or infinite sample, or -1.
int FindNonFinite(const float* samples, int count);
int FindNonFinite(const double* samples, int count);

// Index of the first subnormal sample (zero is not subnormal), or -1.
int FindSubnormal(const float* samples, int count);
int FindSubnormal(const double* samples, int count);

// Two runs of the same block: each output buffer was filled with its own
// sentinel noise before the call. A sample that still holds its noise in both
// runs was not written by the plugin (a written sample cannot equal two
// different noise values at once). Answers the first such index, or -1.
int FindUnwritten(const float* outputA, const float* noiseA, const float* outputB, const float* noiseB, int count);
int FindUnwritten(const double* outputA, const double* noiseA, const double* outputB, const double* noiseB, int count);

// Sentinel noise: finite, normal values of moderate size, never zero.
void FillNoise(std::mt19937& random, float* samples, int count);
void FillNoise(std::mt19937& random, double* samples, int count);

// Makes every sample of `b` differ bitwise from the sample of `a` at the same index.
void MakeDistinct(const float* a, float* b, int count);
void MakeDistinct(const double* a, double* b, int count);

// Guard zones around host buffers catch writes past either end.
void FillGuard(float* samples, int count);
void FillGuard(double* samples, int count);
// Index of the first guard sample that was overwritten, or -1.
int FindGuardDamage(const float* samples, int count);
int FindGuardDamage(const double* samples, int count);

}  // namespace validate
