#include "instrument/AttackTablePlayer.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {
double* CopyOf(const double* table)
{
  double* copy = new (std::nothrow) double[kAttackTableLength];
  if (copy)
    std::memcpy(copy, table, sizeof(double) * kAttackTableLength);
  return copy;
}

// Position of sample p in the table at a rate without a rule of its own.
double TablePosition(int p, double fs)
{
  return p * 96000.0 / fs;
}

// Largest p whose table position is still inside the table.
int LastIndexAt(double fs)
{
  const int limit = INT_MAX / 2;
  const double estimate = std::floor((kAttackTableLength - 1) * fs / 96000.0);
  int p = estimate > limit ? limit : static_cast<int>(estimate);
  while (p > 0 && TablePosition(p, fs) > kAttackTableLength - 1)
    --p;
  while (p < limit && TablePosition(p + 1, fs) <= kAttackTableLength - 1)
    ++p;
  return p;
}
}  // namespace

AttackTablePlayer::AttackTablePlayer() : ownedLow(CopyOf(kLowAccentAttack)), ownedHigh(CopyOf(kHighAccentAttack))
{
  // Without heap copies the constant data serves just as well.
  lowAccentTable = ownedLow ? ownedLow : kLowAccentAttack;
  highAccentTable = ownedHigh ? ownedHigh : kHighAccentAttack;
  SetSampleRate(48000.0);
}

AttackTablePlayer::~AttackTablePlayer()
{
  delete[] ownedLow;
  delete[] ownedHigh;
}

void AttackTablePlayer::SetSampleRate(double fs)
{
  if (!(fs > 0.0) || !std::isfinite(fs))
    return;
  sampleRate = fs;
  const double whole = std::floor(fs);
  if (whole == 96000.0) {
    reading = Reading::EveryEntry;
    lastIndex = 570;
  } else if (whole == 48000.0) {
    reading = Reading::EverySecondEntry;
    lastIndex = 285;
  } else if (whole == 44100.0) {
    reading = Reading::Interpolated44k1;
    lastIndex = 261;
  } else {
    reading = Reading::InterpolatedOther;
    lastIndex = LastIndexAt(fs);
  }
}

void AttackTablePlayer::Restart()
{
  position = 0;
  finished = 0;
  lastValue = 0.0;
}

double AttackTablePlayer::NextSample()
{
  int p = position;
  if (position < INT_MAX)
    ++position;
  if (p > lastIndex) {
    if (finished)
      return 0.0;
    // Only a lower rate set during the attack lands here: the attack is
    // already over at the new rate, so it ends now rather than leaving the
    // rest of the hit silent.
    p = lastIndex;
  }
  double sample = 0.0;
  switch (reading) {
    case Reading::EveryEntry:
      sample = Mix(lowAccentTable[p], highAccentTable[p]);
      break;
    case Reading::EverySecondEntry:
      sample = Mix(lowAccentTable[2 * p], highAccentTable[2 * p]);
      break;
    case Reading::Interpolated44k1:
      sample = InterpolatedSample(p * 96.0 / 44.1);
      break;
    case Reading::InterpolatedOther:
      sample = InterpolatedSample(TablePosition(p, sampleRate));
      break;
  }
  if (p == lastIndex) {
    lastValue = sample;
    finished = 1;
  }
  return sample;
}

double AttackTablePlayer::Mix(double low, double high) const
{
  if (amplitude < 4.0)
    return low * amplitude * 0.25;
  return low + (high - low) * (amplitude - 4.0) / 10.0;
}

double AttackTablePlayer::InterpolatedSample(double x) const
{
  const int i = static_cast<int>(x);
  if (i >= kAttackTableLength - 1)
    return Mix(lowAccentTable[kAttackTableLength - 1], highAccentTable[kAttackTableLength - 1]);
  const double phi = x - i;
  const double low = lowAccentTable[i] + phi * (lowAccentTable[i + 1] - lowAccentTable[i]);
  const double high = highAccentTable[i] + phi * (highAccentTable[i + 1] - highAccentTable[i]);
  return Mix(low, high);
}
