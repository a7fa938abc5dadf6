#include "tools/host/DemoPattern.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kStep = 60.0 / kDemoTempo / 4.0;  // one sixteenth note in seconds
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kKick = 36;

class PatternBuilder
{
public:
  PatternBuilder(const ParameterFinder& findParameter, double sampleRate, std::vector<std::string>* skipped)
      : findParameter(findParameter), rate(sampleRate), skipped(skipped)
  {}

  void Hit(double step, uint8_t velocity, double lengthSeconds, uint8_t key = kKick)
  {
    const int64_t on = Frame(step * kStep);
    const int64_t off = std::max(on + 1, Frame(step * kStep + lengthSeconds));
    events.push_back(hostkit::TimelineEvent::Note(on, kNoteOn, key, velocity));
    events.push_back(hostkit::TimelineEvent::Note(off, kNoteOff, key, 0));
  }

  void Set(double step, const char* name, float normalized)
  {
    const int index = findParameter(name);
    if (index < 0) {
      if (skipped && std::find(skipped->begin(), skipped->end(), name) == skipped->end())
        skipped->push_back(name);
      return;
    }
    events.push_back(hostkit::TimelineEvent::ParameterChange(Frame(step * kStep), index, normalized));
  }

  std::vector<hostkit::TimelineEvent> Take()
  {
    hostkit::SortTimeline(&events);
    return std::move(events);
  }

private:
  int64_t Frame(double seconds) const { return int64_t(std::llround(seconds * rate)); }

  const ParameterFinder& findParameter;
  double rate;
  std::vector<std::string>* skipped;
  std::vector<hostkit::TimelineEvent> events;
};

// Bars 1-4: a steady kick, accents on the downbeats, quiet ghost notes between.
void Groove(PatternBuilder& b)
{
  static const uint8_t kBeatVelocity[4] = {127, 92, 104, 92};
  static const struct
  {
    int step;
    uint8_t velocity;
  } kGhosts[] = {{3, 30}, {6, 22}, {11, 36}, {14, 26}, {15, 40}};
  for (int bar = 0; bar < 4; ++bar) {
    const int first = bar * 16;
    for (int beat = 0; beat < 4; ++beat)
      b.Hit(first + beat * 4, kBeatVelocity[beat], 0.1);
    if (bar < 3)
      for (const auto& ghost : kGhosts)
        b.Hit(first + ghost.step, ghost.velocity, 0.05);
  }
  // A rising fill after the last beat, into the melodic part.
  static const uint8_t kFill[] = {60, 84, 108};
  for (int i = 0; i < 3; ++i)
    b.Hit(61 + i, kFill[i], 0.05);
}

// Bars 5-6: MIDI Tune on, a bass line in eighth notes.
void Melody(PatternBuilder& b)
{
  static const uint8_t kLine[16] = {36, 36, 43, 36, 41, 36, 39, 34, 36, 48, 46, 43, 41, 43, 39, 31};
  b.Set(64, "MIDI Tune", 1.0f);
  for (int i = 0; i < 16; ++i)
    b.Hit(64 + i * 2, i % 8 == 0 ? 127 : (i % 2 ? 84 : 104), 0.2, kLine[i]);
}

// Bar 7: Long Decay on, two long hits that ring out.
void LongHits(PatternBuilder& b)
{
  b.Set(96, "MIDI Tune", 0.0f);
  b.Set(96, "Long Decay", 1.0f);
  b.Set(96, "Decay", 0.85f);
  b.Hit(96, 127, 0.9);
  b.Hit(104, 110, 0.9);
}

// Bar 8: short decay and fast retriggers (32nds, then 64ths), then a last long hit.
void Retriggers(PatternBuilder& b)
{
  b.Set(112, "Long Decay", 0.0f);
  b.Set(112, "Decay", 0.3f);
  for (int i = 0; i < 16; ++i)
    b.Hit(112 + i * 0.5, uint8_t(40 + i * 87 / 15), 0.02);
  for (int i = 0; i < 8; ++i)
    b.Hit(120 + i * 0.25, uint8_t(127 - i * 8), 0.01);
  b.Set(124, "Long Decay", 1.0f);
  b.Set(124, "Decay", 1.0f);
  b.Hit(124, 127, 0.5);
}

}  // namespace

std::vector<hostkit::TimelineEvent> BuildDemoPattern(const ParameterFinder& findParameter, double sampleRate,
                                                     std::vector<std::string>* skipped)
{
  PatternBuilder b(findParameter, sampleRate, skipped);
  // A known starting point, whatever the plugin's defaults.
  b.Set(0, "MIDI Accent", 1.0f);
  b.Set(0, "Accent", 0.6f);
  // Full accents at the default level peak above full scale: leave headroom.
  b.Set(0, "Level", 0.38f);
  b.Set(0, "MIDI Tune", 0.0f);
  b.Set(0, "Long Decay", 0.0f);
  b.Set(0, "Decay", 0.45f);
  b.Set(0, "Tune", 0.5f);
  Groove(b);
  Melody(b);
  LongHits(b);
  Retriggers(b);
  return b.Take();
}
