/*
 * Keeps tempo as a list of segments, each storing the seconds and quarter notes elapsed at its
 * start. A query finds the last segment starting at or before the asked point and extends linearly
 * from there. Changes have to arrive in tick order, because each new segment is computed from the
 * one before it.
 */
#include "tools/hostkit/TempoMap.h"

namespace hostkit {

namespace {
constexpr uint32_t kDefaultMicrosPerQuarter = 500000;  // 120 BPM, the SMF default
}

TempoMap::TempoMap(int ticksPerQuarterIn, double secondsPerTickSmpteIn)
    : ticksPerQuarter(ticksPerQuarterIn), secondsPerTickSmpte(secondsPerTickSmpteIn)
{
  // This segment at tick 0 keeps the list from ever being empty, which the front() and back()
  // calls rely on.
  segments.push_back(Segment{0, 0.0, 0.0, kDefaultMicrosPerQuarter});
}

void TempoMap::AddTempoChange(uint64_t tick, uint32_t microsPerQuarter)
{
  if (microsPerQuarter == 0 || ticksPerQuarter <= 0)
    return;  // a zero tempo would stop time; SMPTE files ignore tempo for timing
  Segment& last = segments.back();
  // A change at tick 0 also lands here and replaces the default tempo.
  if (tick <= last.tick) {
    // Several changes at one tick (callers add in tick order): the last one wins.
    last.microsPerQuarter = microsPerQuarter;
    return;
  }
  double quarters = double(tick - last.tick) / ticksPerQuarter;
  Segment next;
  next.tick = tick;
  // The old tempo holds up to the change: at 480 ticks per quarter, a first change at tick 960
  // lies 2 quarters in, so 2 * 500000 * 1e-6 = 1.0 second.
  next.seconds = last.seconds + quarters * last.microsPerQuarter * 1e-6;
  next.quarterNotes = last.quarterNotes + quarters;
  next.microsPerQuarter = microsPerQuarter;
  segments.push_back(next);
}

void TempoMap::SetTimeSignature(int numerator, int denominator)
{
  if (numerator > 0 && denominator > 0) {
    timeSigNumerator = numerator;
    timeSigDenominator = denominator;
  }
}

double TempoMap::SecondsAtTick(uint64_t tick) const
{
  if (ticksPerQuarter <= 0)
    return double(tick) * secondsPerTickSmpte;
  const Segment* segment = &segments.front();
  for (const Segment& s : segments) {
    if (s.tick > tick)
      break;
    segment = &s;
  }
  double quarters = double(tick - segment->tick) / ticksPerQuarter;
  return segment->seconds + quarters * segment->microsPerQuarter * 1e-6;
}

const TempoMap::Segment& TempoMap::SegmentAtSeconds(double seconds) const
{
  const Segment* segment = &segments.front();
  for (const Segment& s : segments) {
    if (s.seconds > seconds)
      break;
    segment = &s;
  }
  return *segment;
}

double TempoMap::QuarterNotesAtSeconds(double seconds) const
{
  if (seconds < 0.0)
    seconds = 0.0;
  const Segment& segment = SegmentAtSeconds(seconds);
  // Inverse of the sum in AddTempoChange: at 500000 microseconds per quarter, 1.5 seconds into a
  // segment adds 3 quarter notes.
  return segment.quarterNotes + (seconds - segment.seconds) / (segment.microsPerQuarter * 1e-6);
}

double TempoMap::TempoAtSeconds(double seconds) const
{
  // Negative times get the first segment's tempo, since the search starts there.
  return 60e6 / SegmentAtSeconds(seconds).microsPerQuarter;
}

}  // namespace hostkit
