#pragma once
#include <cstdint>
#include <vector>

namespace hostkit {

// Musical time of a song: tempo changes at ticks, turned into seconds and
// quarter notes. Built once, then read from any thread.
class TempoMap
{
public:
  // ticksPerQuarter > 0 for metrical time; a SMPTE file passes 0 and its
  // fixed seconds per tick instead (its quarter notes then follow 120 BPM).
  explicit TempoMap(int ticksPerQuarter = 480, double secondsPerTickSmpte = 0.0);

  // A tempo change at a tick, in microseconds per quarter note; added in tick order.
  void AddTempoChange(uint64_t tick, uint32_t microsPerQuarter);
  void SetTimeSignature(int numerator, int denominator);

  double SecondsAtTick(uint64_t tick) const;
  double QuarterNotesAtSeconds(double seconds) const;
  double TempoAtSeconds(double seconds) const;  // beats per minute
  int TimeSignatureNumerator() const { return timeSigNumerator; }
  int TimeSignatureDenominator() const { return timeSigDenominator; }
  int TicksPerQuarter() const { return ticksPerQuarter; }

private:
  struct Segment
  {
    uint64_t tick;
    double seconds;
    double quarterNotes;
    uint32_t microsPerQuarter;
  };
  const Segment& SegmentAtSeconds(double seconds) const;

  int ticksPerQuarter;
  double secondsPerTickSmpte;
  std::vector<Segment> segments;
  int timeSigNumerator = 4;
  int timeSigDenominator = 4;
};

}  // namespace hostkit
