/*
 * Scans and fills sample buffers for the audio tests, in float and double. The fill functions
 * prepare buffers before a plugin runs and the find functions examine them afterwards, answering
 * the index of the first hit or -1. The work is done by templates private to this file, and the
 * public overloads choose the sample type and the guard pattern.
 */
#include "tools/validate/SampleChecks.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace validate {
namespace {

// An unusual bit pattern (a normal number near 1.4e7) that no plugin
// computes by accident.
constexpr uint32_t kGuardBitsFloat = 0x4B5A5A5Bu;
constexpr uint64_t kGuardBitsDouble = 0x415A5A5A5A5A5A5Bull;

// Compares bits rather than values, so a NaN matches an identical NaN, and 0.0 differs from -0.0.
template <typename T>
bool SameBits(T a, T b)
{
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
int FirstNonFinite(const T* samples, int count)
{
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(samples[i]))
      return i;
  return -1;
}

// Zero has a class of its own and is not reported, so plain silence passes.
template <typename T>
int FirstSubnormal(const T* samples, int count)
{
  for (int i = 0; i < count; ++i)
    if (std::fpclassify(samples[i]) == FP_SUBNORMAL)
      return i;
  return -1;
}

// Needs two runs whose outputs were prefilled with different noise. A sample counts as unwritten
// only if both runs still hold their own prefill; a plugin that happens to produce the noise value
// in one run is not reported for it.
template <typename T>
int FirstUnwritten(const T* outputA, const T* noiseA, const T* outputB, const T* noiseB, int count)
{
  for (int i = 0; i < count; ++i)
    if (SameBits(outputA[i], noiseA[i]) && SameBits(outputB[i], noiseB[i]))
      return i;
  return -1;
}

// Magnitudes stay between 0.05 and 0.95 with a random sign, so no sample is zero, subnormal or
// beyond full scale.
template <typename T>
void Noise(std::mt19937& random, T* samples, int count)
{
  std::uniform_real_distribution<double> magnitude(0.05, 0.95);
  for (int i = 0; i < count; ++i) {
    double value = magnitude(random);
    samples[i] = static_cast<T>((random() & 1u) ? value : -value);
  }
}

// Flips the sign of `b` wherever the two agree: 0.3 against 0.3 becomes 0.3 against -0.3. This
// gives FindUnwritten the differing prefills it relies on.
template <typename T>
void Distinct(const T* a, T* b, int count)
{
  for (int i = 0; i < count; ++i)
    if (SameBits(a[i], b[i]))
      b[i] = -b[i];
}

// The pattern is copied as raw bytes, so no conversion can alter it, and the width check stops a
// float pattern from being used on doubles.
template <typename T, typename Bits>
void Guard(T* samples, int count, Bits bits)
{
  static_assert(sizeof(T) == sizeof(Bits), "guard pattern width");
  for (int i = 0; i < count; ++i)
    std::memcpy(&samples[i], &bits, sizeof(T));
}

// Any changed bit counts as damage, and the index tells how far into the guard area the first
// stray write landed.
template <typename T, typename Bits>
int GuardDamage(const T* samples, int count, Bits bits)
{
  for (int i = 0; i < count; ++i)
    if (std::memcmp(&samples[i], &bits, sizeof(T)) != 0)
      return i;
  return -1;
}

}  // namespace

bool IsSubnormal(float value)
{
  return std::fpclassify(value) == FP_SUBNORMAL;
}
bool IsSubnormal(double value)
{
  return std::fpclassify(value) == FP_SUBNORMAL;
}

int FindNonFinite(const float* samples, int count)
{
  return FirstNonFinite(samples, count);
}
int FindNonFinite(const double* samples, int count)
{
  return FirstNonFinite(samples, count);
}
int FindSubnormal(const float* samples, int count)
{
  return FirstSubnormal(samples, count);
}
int FindSubnormal(const double* samples, int count)
{
  return FirstSubnormal(samples, count);
}

int FindUnwritten(const float* outputA, const float* noiseA, const float* outputB, const float* noiseB, int count)
{
  return FirstUnwritten(outputA, noiseA, outputB, noiseB, count);
}

int FindUnwritten(const double* outputA, const double* noiseA, const double* outputB, const double* noiseB, int count)
{
  return FirstUnwritten(outputA, noiseA, outputB, noiseB, count);
}

void FillNoise(std::mt19937& random, float* samples, int count)
{
  Noise(random, samples, count);
}
void FillNoise(std::mt19937& random, double* samples, int count)
{
  Noise(random, samples, count);
}
void MakeDistinct(const float* a, float* b, int count)
{
  Distinct(a, b, count);
}
void MakeDistinct(const double* a, double* b, int count)
{
  Distinct(a, b, count);
}
// Must use the same constant as FindGuardDamage for the same sample type, or untouched guards
// would be reported as damaged.
void FillGuard(float* samples, int count)
{
  Guard(samples, count, kGuardBitsFloat);
}
void FillGuard(double* samples, int count)
{
  Guard(samples, count, kGuardBitsDouble);
}
int FindGuardDamage(const float* samples, int count)
{
  return GuardDamage(samples, count, kGuardBitsFloat);
}
int FindGuardDamage(const double* samples, int count)
{
  return GuardDamage(samples, count, kGuardBitsDouble);
}

}  // namespace validate
