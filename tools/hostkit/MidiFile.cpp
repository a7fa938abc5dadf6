/*
 * Turns the bytes of a Standard MIDI File into one list of events with times in seconds.
 * ParseMidiFile checks the header, lets a TrackReader collect each track's events with absolute
 * ticks, then sorts them all together. Tempo changes are only gathered while reading and enter the
 * tempo map after the sort, before any tick is converted to seconds. ReadMidiFile adds loading
 * from disk and puts the path in front of parsing errors.
 */
#include "tools/hostkit/MidiFile.h"

#include <algorithm>

#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/ByteOrder.h"
#include "tools/hostkit/Failure.h"

namespace hostkit {

namespace {

constexpr size_t kMaxMidiFileBytes = 64u << 20;

// An event with its sort keys. Tempo changes travel in the same list, marked by isTempo, and are
// left out of the final events.
struct RawEvent
{
  uint64_t tick;
  int track;
  size_t order;
  MidiFileEvent event;
  bool isTempo;
  uint32_t microsPerQuarter;
};

// Reads events of one track chunk; false with a message on damage.
class TrackReader
{
public:
  TrackReader(const uint8_t* begin, size_t length, int trackIndex) : p(begin), end(begin + length), track(trackIndex) {}

  // Appends to a list shared by all tracks. On failure the events read so far stay in it, and the
  // caller gives up on the whole file.
  bool ReadAll(std::vector<RawEvent>* out, MidiFile* file, std::string* error)
  {
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    while (p < end) {
      uint32_t delta;
      if (!ReadVariableLength(&delta))
        return Fail(error, "bad delta time");
      // Deltas add up to ticks from the start of the track, in 64 bits so that long sums do not
      // wrap.
      tick += delta;
      if (p >= end)
        return Fail(error, "event missing after delta time");
      uint8_t status = *p;
      // A byte below 0x80 here is already the first data byte, so it is not consumed. After 90 3C
      // 40, a delta followed by 3E 40 is another note-on.
      if (status < 0x80) {
        if (runningStatus == 0)
          return Fail(error, "data byte without a status byte");
        status = runningStatus;
      } else
        ++p;

      // The list size serves as the order key, which keeps events of one track at the same tick in
      // file order.
      RawEvent raw{tick, track, out->size(), MidiFileEvent{}, false, 0};
      raw.event.tick = tick;
      if (status == 0xFF) {
        // Meta and system exclusive events cancel running status, so the next channel message must
        // bring its own status byte.
        runningStatus = 0;
        if (p >= end)
          return Fail(error, "meta event truncated");
        uint8_t type = *p++;
        uint32_t length;
        // Comparing against the bytes left avoids forming a pointer beyond the track.
        if (!ReadVariableLength(&length) || length > size_t(end - p))
          return Fail(error, "meta event length past the end of the track");
        const uint8_t* data = p;
        p += length;
        // Only tempo events with the proper length of 3 are kept; others are skipped like unknown
        // types.
        if (type == 0x51 && length == 3) {
          raw.isTempo = true;
          raw.microsPerQuarter = ReadBigEndian24(data);
          out->push_back(raw);
        } else if (type == 0x58 && length >= 2 && tick == 0)
          file->tempoMap.SetTimeSignature(data[0], 1 << std::min<int>(data[1], 6));
        else if (type == 0x2F) {
          trackEndTick = tick;
          return true;  // bytes after end-of-track are ignored
        }
        trackEndTick = tick;
        continue;
      }
      // The stored length does not count the F0 itself, so it is put back for F0 events. F7
      // packets are kept exactly as they stand.
      if (status == 0xF0 || status == 0xF7) {
        runningStatus = 0;
        uint32_t length;
        if (!ReadVariableLength(&length) || length > size_t(end - p))
          return Fail(error, "system exclusive length past the end of the track");
        if (status == 0xF0)
          raw.event.sysex.push_back(0xF0);
        raw.event.sysex.insert(raw.event.sysex.end(), p, p + length);
        p += length;
        out->push_back(raw);
        trackEndTick = tick;
        continue;
      }
      // F0, F7 and FF were handled above, so this rejects F1 to F6 and F8 to FE.
      if (status >= 0xF0)
        return Fail(error, "system message not allowed in a file");
      // The mask maps both 0xC0 and 0xD0 to 0xC0, the two kinds with one data byte.
      int dataCount = (status & 0xE0) == 0xC0 ? 1 : 2;  // program change, channel pressure
      if (size_t(end - p) < size_t(dataCount))
        return Fail(error, "channel message truncated");
      raw.event.bytes[0] = status;
      for (int i = 0; i < dataCount; ++i) {
        if (p[i] & 0x80)
          return Fail(error, "status byte where a data byte belongs");
        raw.event.bytes[1 + i] = p[i];
      }
      p += dataCount;
      raw.event.size = uint8_t(1 + dataCount);
      // Set only once the message has passed its checks; a message that used running status stores
      // the same value again.
      runningStatus = status;
      out->push_back(raw);
      trackEndTick = tick;
    }
    return true;  // a missing end-of-track is tolerated: the chunk ends the track
  }

  uint64_t EndTick() const { return trackEndTick; }

private:
  // Seven bits per byte, highest group first, with the top bit set on all but the last: 81 48 is 1
  // * 128 + 72 = 200.
  bool ReadVariableLength(uint32_t* value)
  {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      if (p >= end)
        return false;
      uint8_t byte = *p++;
      v = (v << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) {
        *value = v;
        return true;
      }
    }
    return false;  // more than four bytes
  }

  // Hides the namespace's function of the same name inside this class, adding the track number
  // counted from 1.
  bool Fail(std::string* error, const char* what)
  {
    if (error)
      *error = "track " + std::to_string(track + 1) + ": " + what;
    return false;
  }

  const uint8_t* p;
  const uint8_t* end;
  int track;
  uint64_t trackEndTick = 0;
};

}  // namespace

bool ParseMidiFile(const uint8_t* data, size_t size, MidiFile* out, std::string* error)
{
  *out = MidiFile{};
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0)
    return Fail(error, "not a Standard MIDI File (no MThd header)");
  uint32_t headerLength = ReadBigEndian32(data + 4);
  // The size check above guarantees at least 14 bytes, so size - 8 cannot wrap. Headers longer
  // than 6 are accepted and their extra bytes skipped.
  if (headerLength < 6 || headerLength > size - 8)
    return Fail(error, "MIDI file header damaged");
  out->format = ReadBigEndian16(data + 8);
  out->trackCount = ReadBigEndian16(data + 10);
  out->division = ReadBigEndian16(data + 12);
  if (out->format > 1)
    return Fail(error, "MIDI file type " + std::to_string(out->format) + " is not supported (only 0 and 1)");
  if (out->trackCount < 1 || (out->format == 0 && out->trackCount != 1))
    return Fail(error, "MIDI file header has a bad track count");
  if (out->division & 0x8000) {
    // The high byte is a negative frame rate. E7 28 means 25 frames of 40 ticks, so 1000 ticks a
    // second and 0.001 seconds per tick.
    int framesPerSecond = -int8_t(out->division >> 8);
    int ticksPerFrame = out->division & 0xFF;
    if (framesPerSecond <= 0 || ticksPerFrame == 0)
      return Fail(error, "MIDI file header has a bad time division");
    // A value of 29 stands for the 29.97 frames per second rate.
    double rate = framesPerSecond == 29 ? 29.97 : framesPerSecond;
    out->tempoMap = TempoMap(0, 1.0 / (rate * ticksPerFrame));
  } else {
    if (out->division == 0)
      return Fail(error, "MIDI file header has a bad time division");
    out->tempoMap = TempoMap(out->division);
  }

  std::vector<RawEvent> raw;
  uint64_t endTick = 0;
  size_t position = 8 + size_t(headerLength);
  int tracksRead = 0;
  while (tracksRead < out->trackCount) {
    // The position never exceeds size, since header and chunk lengths are checked before being
    // added, so the subtraction cannot wrap.
    if (size - position < 8)
      return Fail(error, "MIDI file ends after " + std::to_string(tracksRead) + " of " +
                             std::to_string(out->trackCount) + " tracks");
    uint32_t chunkLength = ReadBigEndian32(data + position + 4);
    bool isTrack = std::memcmp(data + position, "MTrk", 4) == 0;
    position += 8;
    if (chunkLength > size - position)
      return Fail(error, "MIDI chunk length runs past the end of the file");
    if (isTrack) {
      // Chunks of other types do not advance tracksRead, so the number in messages counts tracks
      // only.
      TrackReader reader(data + position, chunkLength, tracksRead);
      if (!reader.ReadAll(&raw, out, error))
        return false;
      endTick = std::max(endTick, reader.EndTick());
      ++tracksRead;
    }
    position += chunkLength;  // unknown chunks are skipped
  }

  std::stable_sort(raw.begin(), raw.end(), [](const RawEvent& a, const RawEvent& b) {
    if (a.tick != b.tick)
      return a.tick < b.tick;
    if (a.track != b.track)
      return a.track < b.track;
    return a.order < b.order;
  });
  // All tempo changes go in before the first conversion, because a tempo in one track also times
  // the events of the others.
  for (const RawEvent& r : raw)
    if (r.isTempo)
      out->tempoMap.AddTempoChange(r.tick, r.microsPerQuarter);
  for (RawEvent& r : raw) {
    if (r.isTempo)
      continue;
    r.event.seconds = out->tempoMap.SecondsAtTick(r.tick);
    out->events.push_back(std::move(r.event));
  }
  // Taken from the ticks the readers saw, so an end-of-track after the last note lengthens the
  // file.
  out->lengthSeconds = out->tempoMap.SecondsAtTick(endTick);
  return true;
}

bool ReadMidiFile(const std::string& path, MidiFile* out, std::string* error)
{
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, kMaxMidiFileBytes, error))
    return false;
  std::string why;
  // The parser's message is caught separately so that the path can be put before it.
  if (!ParseMidiFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, &why))
    return Fail(error, path + ": " + why);
  return true;
}

}  // namespace hostkit
