// A note-on starts its hit at its own frame, whatever block it falls in; other
// messages start nothing; both outputs carry the voice divided by six.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "instrument/ControllerBindings.h"
#include "tests/instrument_support/FirstSampleOfAHit.h"
#include "tests/instrument_support/TamblorHarness.h"

namespace {
// The voice as the instrument sets it up by default, triggered by hand at
// the given frames: what the outputs must carry.
std::vector<double> Expected(int frames, const std::vector<int>& hitFrames, double rate = 48000.0)
{
  DrumVoice voice;
  voice.level = voice.tone = voice.decay = voice.accent = 0.5;
  voice.ApplySampleRate(rate);
  std::vector<double> out(static_cast<size_t>(frames));
  size_t next = 0;
  for (int f = 0; f < frames; ++f) {
    while (next < hitFrames.size() && hitFrames[next] == f) {
      voice.note = 36;
      voice.velocity = 127 / 128.0;
      voice.Trigger();
      ++next;
    }
    out[static_cast<size_t>(f)] = voice.RenderSample() / 6.0;
  }
  return out;
}

void ExpectSame(const std::vector<double>& got, const std::vector<double>& want)
{
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], want[i]) << "frame " << i;
}
}  // namespace

TEST(NoteTiming, NoteOnStartsAtItsOwnFrame)
{
  TamblorHarness h;
  h.NoteOn(17);
  std::vector<double> out = h.Render64(64, 64);
  for (int f = 0; f < 17; ++f)
    EXPECT_EQ(out[static_cast<size_t>(f)], 0.0) << f;
  EXPECT_NE(out[17], 0.0);
  ExpectSame(out, Expected(64, {17}));
}

TEST(NoteTiming, AnOffsetBeyondTheBlockPlaysInTheNextBlock)
{
  TamblorHarness h;
  h.NoteOn(100);
  std::vector<double> first = h.Render64(64, 64);
  std::vector<double> second = h.Render64(64, 64);
  first.insert(first.end(), second.begin(), second.end());
  ExpectSame(first, Expected(128, {100}));
}

// A host that announces a block size of 0 (some do while they set up) and
// sends a note before its real blocks must still hear the note.
TEST(NoteTiming, ANoteSentAtBlockSizeZeroPlaysWhenRealBlocksArrive)
{
  TamblorHarness h;
  h.Dispatch(effSetBlockSize, 0, 0);
  h.NoteOn(17);
  h.Dispatch(effSetBlockSize, 0, 64);
  ExpectSame(h.Render64(64, 64), Expected(64, {17}));
}

TEST(NoteTiming, EventsDeliveredOutOfOrderPlayInFrameOrder)
{
  TamblorHarness h;
  h.NoteOn(40);
  h.NoteOn(10);
  h.NoteOn(25);
  ExpectSame(h.Render64(64, 64), Expected(64, {10, 25, 40}));
}

TEST(NoteTiming, TwoNotesAtOneFrameRetriggerAtOnce)
{
  TamblorHarness h;
  h.NoteOn(5);
  h.NoteOn(5);
  ExpectSame(h.Render64(64, 64), Expected(64, {5, 5}));
}

TEST(NoteTiming, OnlyNoteOnsWithVelocityStartAHit)
{
  struct Case
  {
    uint8_t status, data1, data2;
    bool hits;
  };
  const Case cases[] = {
      {0x90, 36, 0, false},    // note-on with velocity 0 is a note-off
      {0x80, 36, 100, false},  // note-off
      {0xE0, 0, 64, false},    // pitch bend
      {0x99, 36, 100, true},   // channel 10 triggers like channel 1
      {0x9F, 60, 1, true},
  };
  for (const Case& c : cases) {
    TamblorHarness h;
    h.Send(3, c.status, c.data1, c.data2);
    std::vector<double> out = h.Render64(64, 64);
    EXPECT_EQ(out[3] != 0.0, c.hits) << std::hex << int(c.status);
  }
}

// Note-offs and note-ons with velocity 0, on any channel, in the attack or
// while the resonator rings, leave the hit sample for sample as it was.
TEST(NoteTiming, NoteOffsAndSilentNoteOnsLeaveARingingHitUntouched)
{
  TamblorHarness disturbed(48000, 512), untouched(48000, 512);
  disturbed.NoteOn(0, 36, 100);
  untouched.NoteOn(0, 36, 100);
  disturbed.SendAll({{100, 0x80, 36, 64}, {200, 0x90, 36, 0}});  // in the attack
  std::vector<double> heard = disturbed.Render64(4096, 512);
  std::vector<double> expected = untouched.Render64(4096, 512);
  disturbed.SendAll({{10, 0x89, 36, 127}, {300, 0x91, 60, 0}, {301, 0x8F, 0, 0}});  // while it rings
  const std::vector<double> later = disturbed.Render64(8192, 512);
  const std::vector<double> laterExpected = untouched.Render64(8192, 512);
  heard.insert(heard.end(), later.begin(), later.end());
  expected.insert(expected.end(), laterExpected.begin(), laterExpected.end());
  ExpectSame(heard, expected);
}

// A control change acts when it is delivered, not at its frame: one that
// follows a note-on in the same delivery, at a later frame, has already moved
// its parameter when the block renders, so the hit hears the new level.
TEST(NoteTiming, AControlChangeActsAtItsDeliveryBeforeTheBlockRenders)
{
  ResetControllerBindings();
  controllerBindings[Tamblor::kLevel] = 20;
  TamblorHarness h(48000, 64);
  h.SendAll({{5, 0x90, 36, 100}, {30, 0xB0, 20, 127}});
  EXPECT_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), 1.0);
  const std::vector<double> out = h.Render64(64, 64);
  HitSettings fullLevel;
  fullLevel.level = 1.0;
  const double expected = FirstSampleOfAHit(fullLevel, 48000.0);
  EXPECT_NEAR(out[5], expected, 1e-9 * expected);
  ResetControllerBindings();
}

TEST(NoteTiming, BothOutputsCarryTheSameSamples)
{
  TamblorHarness h;
  h.NoteOn(0);
  std::vector<double> left(512, 7.0), right(512, -7.0);
  h.Process64(512, left.data(), right.data());
  for (size_t i = 0; i < left.size(); ++i)
    ASSERT_EQ(left[i], right[i]) << i;
  ExpectSame(left, Expected(512, {0}));
}

TEST(NoteTiming, TheHitLampLightsAtEveryHitAndGoesOutAfterTenThousandFrames)
{
  TamblorHarness h(48000, 1000);
  IControl* lamp = h.plug->Editor()->Control(h.plug->HitLampControl());
  EXPECT_EQ(lamp->Value(), 1.0);  // starts unlit
  h.NoteOn(0);
  h.Render64(1000, 1000);
  EXPECT_EQ(lamp->Value(), 0.0);
  h.Render64(9000, 1000);  // 10000 frames: not yet more than 10000
  EXPECT_EQ(lamp->Value(), 0.0);
  h.NoteOn(500);  // a new hit keeps it lit
  h.Render64(10000, 1000);
  EXPECT_EQ(lamp->Value(), 0.0);
  h.Render64(1000, 1000);
  EXPECT_EQ(lamp->Value(), 1.0);
}

TEST(NoteTiming, ANewSampleRateReachesTheVoiceAtOnce)
{
  for (double rate : {44100.0, 96000.0}) {
    TamblorHarness h;  // opened at 48000
    h.Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
    EXPECT_EQ(h.plug->Voice().sampleRate, rate);
    h.NoteOn(0);
    ExpectSame(h.Render64(2048, 512), Expected(2048, {0}, rate));
  }
}

// The queue keeps room for two blocks of events in whole pages of 512
// events, and a horizon of a second or four blocks, following the host's
// block size and sample rate every time they change.
TEST(NoteTiming, TheBlockSizeAndRateSizeTheEventQueue)
{
  TamblorHarness h(48000, 4096);
  EXPECT_EQ(h.plug->MidiQueue().Capacity(), 8192);
  EXPECT_EQ(h.plug->MidiQueue().Horizon(), 48000);
  const struct
  {
    int blockSize;
    float rate;
    int capacity, horizon;
  } rows[] = {{3000, 48000, 6144, 48000},
              {100, 48000, 2048, 48000},
              {16384, 48000, 32768, 65536},
              {1024, 96000, 2048, 96000},
              {1024, 0, 2048, 4096}};
  for (const auto& row : rows) {
    h.Dispatch(effSetSampleRate, 0, 0, nullptr, row.rate);
    h.Dispatch(effSetBlockSize, 0, row.blockSize);
    EXPECT_EQ(h.plug->MidiQueue().Capacity(), row.capacity) << row.blockSize;
    EXPECT_EQ(h.plug->MidiQueue().Horizon(), row.horizon) << row.blockSize;
  }
}

// After a storm of events the queue cannot hold (far ahead of the horizon,
// and more of them than it has room for) a normal note still plays at its
// frame, and the storm left nothing behind to play.
TEST(NoteTiming, ANoteAfterAStormOfFarFutureEventsPlaysAtItsFrame)
{
  TamblorHarness h(48000, 64);
  EventDelivery storm;
  for (int i = 0; i < 3000; ++i)
    storm.Add(i % 3 == 0 ? INT32_MAX : 10000000 + i, 0x90, 36, 127);
  VstEvents* list = storm.List();
  for (int block = 0; block < 5; ++block) {
    h.Deliver(list);
    h.Render64(64, 64);
  }
  EXPECT_EQ(h.plug->MidiQueue().DroppedBeyondHorizon(), 5 * 3000);
  h.NoteOn(17);
  ExpectSame(h.Render64(4096, 64), Expected(4096, {17}));
}

// An event within the horizon but later than the block still waits for its
// frame, across many blocks.
TEST(NoteTiming, AnEventWithinTheHorizonPlaysAtItsFrameBlocksLater)
{
  TamblorHarness h(48000, 64);
  h.NoteOn(47000);
  ExpectSame(h.Render64(48000, 64), Expected(48000, {47000}));
}
