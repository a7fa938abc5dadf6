/*
 * Builds Standard MIDI Files in memory, byte by byte, and checks what hostkit::ParseMidiFile makes
 * of them. Append, Chunk, Header and File stack up from raw bytes to a whole file, and Parse hands
 * the result to the parser. The accepting tests compare event order, times in seconds and the
 * tempo map with values worked out by hand. The last test feeds damaged files and expects a
 * refusal with a fitting message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hostkit/MidiFile.h"
#include "tools/hostkit/Timeline.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes ints so that a braced list may mix literals, characters and computed values without
// narrowing errors; each is cut to its low eight bits.
void Append(Bytes* out, std::initializer_list<int> bytes)
{
  for (int b : bytes)
    out->push_back(uint8_t(b));
}

Bytes Chunk(const char* id, const Bytes& body)
{
  // Copies exactly four characters, so the terminator of the literal stays out.
  Bytes out(id, id + 4);
  const uint32_t n = uint32_t(body.size());
  // The length is big-endian and counts the body alone, without these eight bytes: a body of 300
  // bytes gives 0, 0, 1, 44.
  Append(&out, {int(n >> 24), int(n >> 16 & 255), int(n >> 8 & 255), int(n & 255)});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The high bytes of format and track count are fixed at zero, so both must stay below 256. Only
// the division is split: 480 becomes 0x01, 0xE0.
Bytes Header(int format, int tracks, int division)
{
  return Chunk("MThd", Bytes{0, uint8_t(format), 0, uint8_t(tracks), uint8_t(division >> 8), uint8_t(division)});
}

Bytes File(int format, int division, const std::vector<Bytes>& tracks)
{
  // The announced count is taken from the vector, so it matches the tracks that follow; a test
  // that wants a wrong count patches the bytes afterwards.
  Bytes out = Header(format, int(tracks.size()), division);
  for (const Bytes& t : tracks) {
    Bytes chunk = Chunk("MTrk", t);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

bool Parse(const Bytes& bytes, hostkit::MidiFile* out, std::string* error)
{
  return hostkit::ParseMidiFile(bytes.data(), bytes.size(), out, error);
}

// Type 0, 480 ticks a quarter: running status, a tempo change halfway, a
// delta in two variable-length bytes and an end-of-track.
TEST(HostMidiFile, TimesFollowTempoChangesAndRunningStatus)
{
  Bytes track;
  Append(&track, {0x00, 0x90, 36, 100});                    // tick 0, 120 BPM
  // The delta is 3 * 128 + 96 = 480 ticks. No status byte follows it, so 0x90 carries over, and
  // velocity 0 turns the note off.
  Append(&track, {0x83, 0x60, 36, 0});                      // tick 480 (0.5 s), running status note-off
  // 0x0F4240 is 1,000,000 microseconds a quarter.
  Append(&track, {0x00, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40});  // 60 BPM from tick 480
  // At the new tempo the second 480 ticks last a full second: 0.5 + 1.0 = 1.5 s.
  Append(&track, {0x83, 0x60, 0xC0, 5});                    // tick 960 (1.5 s), program change: one data byte
  // The length 3 counts the closing 0xF7 but not the opening 0xF0.
  Append(&track, {0x00, 0xF0, 3, 0x7E, 0x01, 0xF7});        // system exclusive
  Append(&track, {0x00, 0xFF, 0x2F, 0});
  hostkit::MidiFile file;
  std::string error;
  ASSERT_TRUE(Parse(File(0, 480, {track}), &file, &error)) << error;
  // Six events go in and four come out: the tempo change and the end-of-track are not listed as
  // events.
  ASSERT_EQ(file.events.size(), 4u);
  EXPECT_DOUBLE_EQ(file.events[0].seconds, 0.0);
  EXPECT_EQ(file.events[1].bytes[0], 0x90);
  EXPECT_EQ(file.events[1].bytes[2], 0);
  EXPECT_DOUBLE_EQ(file.events[1].seconds, 0.5);
  EXPECT_EQ(file.events[2].size, 2);
  EXPECT_DOUBLE_EQ(file.events[2].seconds, 1.5);
  // A system exclusive message is kept in sysex and has size 0; the 0xF0 is part of it, the length
  // byte is not.
  EXPECT_EQ(file.events[3].size, 0);
  EXPECT_EQ(file.events[3].sysex, (std::vector<uint8_t>{0xF0, 0x7E, 0x01, 0xF7}));
  EXPECT_DOUBLE_EQ(file.lengthSeconds, 1.5);
  EXPECT_DOUBLE_EQ(file.tempoMap.TempoAtSeconds(0.25), 120.0);
  EXPECT_DOUBLE_EQ(file.tempoMap.TempoAtSeconds(1.0), 60.0);
  // One quarter passes in the first 0.5 s at 120 BPM, the other in the next second at 60 BPM.
  EXPECT_DOUBLE_EQ(file.tempoMap.QuarterNotesAtSeconds(1.5), 2.0);

  std::vector<hostkit::TimelineEvent> timeline;
  hostkit::AppendMidiFileEvents(file, 44100.0, &timeline);
  ASSERT_EQ(timeline.size(), 4u);
  EXPECT_EQ(timeline[1].frame, 22050);
  EXPECT_EQ(timeline[2].frame, 66150);
  EXPECT_EQ(timeline[3].kind, hostkit::TimelineEvent::SysEx);
}

// Type 1: the tempo track governs notes of the other tracks; equal ticks keep track order.
TEST(HostMidiFile, TypeOneMergesTracksInTimeOrder)
{
  Bytes tempo, a, b;
  // The denominator is stored as a power of two, so the byte 2 means 4.
  Append(&tempo, {0x00, 0xFF, 0x58, 4, 3, 2, 24, 8});                            // 3/4
  Append(&tempo, {0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0});  // 120 BPM
  Append(&a, {0x60, 0x91, 40, 90, 0x00, 0xFF, 0x2F, 0});                         // tick 96
  // Deltas count from the previous event of the same track, so the second note lands on 48 + 48 =
  // 96, level with the note of track a.
  Append(&b, {0x30, 0x92, 41, 90, 0x30, 0x92, 42, 90});                          // ticks 48 and 96, no end-of-track
  hostkit::MidiFile file;
  std::string error;
  ASSERT_TRUE(Parse(File(1, 96, {tempo, a, b}), &file, &error)) << error;
  ASSERT_EQ(file.events.size(), 3u);
  EXPECT_EQ(file.events[0].bytes[1], 41);
  // Notes 40 and 42 share tick 96; track a precedes b in the file, so 40 comes first.
  EXPECT_EQ(file.events[1].bytes[1], 40);
  EXPECT_EQ(file.events[2].bytes[1], 42);
  EXPECT_DOUBLE_EQ(file.events[2].seconds, 0.5);
  EXPECT_EQ(file.tempoMap.TimeSignatureNumerator(), 3);
  EXPECT_EQ(file.tempoMap.TimeSignatureDenominator(), 4);
}

TEST(HostMidiFile, SmpteDivisionCountsFramesPerSecond)
{
  Bytes track;
  // The delta is 1 * 128 + 72 = 200 ticks, and 25 * 40 = 1000 ticks make a second.
  Append(&track, {0x81, 0x48, 0x90, 36, 100});  // tick 200 at 25 fps x 40 ticks = 0.2 s
  hostkit::MidiFile file;
  std::string error;
  // 0xE7 is -25 as a signed byte: a negative high byte selects frames per second, and the low byte
  // gives the ticks in a frame.
  ASSERT_TRUE(Parse(File(0, (0xE7 << 8) | 40, {track}), &file, &error)) << error;
  ASSERT_EQ(file.events.size(), 1u);
  EXPECT_NEAR(file.events[0].seconds, 0.2, 1e-12);
}

TEST(HostMidiFile, DamagedFilesAreRefusedWithAReason)
{
  Bytes good;
  Append(&good, {0x00, 0x90, 36, 100, 0x00, 0xFF, 0x2F, 0});
  Bytes truncatedTrack = File(0, 480, {good});
  // The chunk still announces eight bytes, but only five are left.
  truncatedTrack.resize(truncatedTrack.size() - 3);
  Bytes noStatus, longDelta, metaPastEnd, systemMessage, dataAsStatus;
  Append(&noStatus, {0x00, 36, 100});
  // Four bytes with the top bit set ask for a fifth, and a variable-length number may have four at
  // most.
  Append(&longDelta, {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 36, 100});
  // Announces 0x40 = 64 bytes of text and carries one.
  Append(&metaPastEnd, {0x00, 0xFF, 0x01, 0x40, 'a'});
  Append(&systemMessage, {0x00, 0xF8});
  Append(&dataAsStatus, {0x00, 0x90, 36, 0x90});
  Bytes wrongCount = File(1, 480, {good});
  // Eight bytes of id and length and two of format come first, so the count sits at 10 and 11, low
  // byte last.
  wrongCount[11] = 3;  // announces three tracks, carries one
  Bytes zeroDivision = File(0, 0, {good});
  const struct
  {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"empty", Bytes{}, "no MThd"},
      {"not MIDI", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "no MThd"},
      {"type 2", File(2, 480, {good}), "type 2"},
      {"two tracks in type 0", File(0, 480, {good, good}), "track count"},
      {"zero division", zeroDivision, "division"},
      {"chunk past the end", truncatedTrack, "past the end"},
      {"missing tracks", wrongCount, "ends after 1 of 3"},
      {"data without status", File(0, 480, {noStatus}), "without a status"},
      {"five-byte delta", File(0, 480, {longDelta}), "delta"},
      {"meta past the end", File(0, 480, {metaPastEnd}), "meta event"},
      {"realtime byte", File(0, 480, {systemMessage}), "system message"},
      {"status as data", File(0, 480, {dataAsStatus}), "status byte where"},
  };
  for (const auto& c : cases) {
    hostkit::MidiFile file;
    std::string error;
    EXPECT_FALSE(Parse(c.bytes, &file, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
