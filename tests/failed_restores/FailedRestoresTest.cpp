// A state chunk the instrument cannot read in full is refused as a whole:
// effSetChunk answers 0 and the parameters, the current program, its stored
// state and name, and the MIDI learn state are as they were before the call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/instrument_support/TamblorHarness.h"

namespace {
using Bytes = std::vector<uint8_t>;

const Bytes kHeader = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};

Bytes Doubles(int count, double value)
{
  Bytes out(static_cast<size_t>(count) * 8);
  for (int i = 0; i < count; ++i)
    std::memcpy(out.data() + 8 * i, &value, 8);
  return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A stored string: little-endian length, then the characters.
Bytes Name(const std::string& name)
{
  const uint32_t length = static_cast<uint32_t>(name.size());
  Bytes out = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
  for (char c : name)
    out.push_back(static_cast<uint8_t>(c));
  return out;
}

// Everything a failed restore must leave alone, as a host can see it.
struct Snapshot
{
  std::vector<float> parameters;
  intptr_t program = -1;
  std::string programName;
  Bytes bank;
  int learnMode = -1;
  int learnTarget = -1;

  explicit Snapshot(TamblorHarness& h)
  {
    for (int i = 0; i < Tamblor::kParameterCount; ++i)
      parameters.push_back(h.GetParameter(i));
    program = h.Dispatch(effGetProgram);
    char name[64] = {};
    h.Dispatch(effGetProgramName, 0, 0, name);
    programName = name;
    void* data = nullptr;
    const intptr_t size = h.Dispatch(effGetChunk, 0, 0, &data);
    if (size > 0)
      bank.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    learnMode = h.plug->LearnMode();
    learnTarget = h.plug->LearnTarget();
  }
};

void ExpectSame(const Snapshot& before, const Snapshot& after, const char* name)
{
  for (size_t i = 0; i < before.parameters.size(); ++i)
    EXPECT_EQ(after.parameters[i], before.parameters[i]) << name << ": parameter " << i;
  EXPECT_EQ(after.program, before.program) << name;
  EXPECT_EQ(after.programName, before.programName) << name;
  EXPECT_EQ(after.bank, before.bank) << name << ": the stored program state changed";
  EXPECT_EQ(after.learnMode, before.learnMode) << name;
  EXPECT_EQ(after.learnTarget, before.learnTarget) << name;
}
}  // namespace

TEST(FailedRestores, AChunkThatCannotBeReadWhollyChangesNothing)
{
  const struct
  {
    const char* name;
    int32_t index;  // 0 bank, 1 program
    Bytes bytes;
  } cases[] = {
      {"empty program chunk", 1, {}},
      {"empty bank chunk", 0, {}},
      {"40-byte parameter state", 1, Doubles(5, 0.25)},
      {"header and 40 bytes of parameters", 1, Join({kHeader, Doubles(5, 0.25)})},
      {"bank slot cut inside its state", 0, Join({kHeader, Name("Cut"), {1}, Doubles(5, 0.25)})},
      {"bank slot without its flag", 0, Join({kHeader, Name("Cut")})},
      {"bank slot name longer than the chunk", 0, Join({kHeader, {0xFF, 0xFF, 0xFF, 0x7F}, {'x'}})},
  };
  for (const auto& c : cases) {
    TamblorHarness h;
    h.SetParameter(Tamblor::kLevel, 0.8f);
    h.SetParameter(Tamblor::kMidiLearn, 1.0f);
    h.SetParameter(Tamblor::kTone, 0.3f);  // learning now targets Tone
    char name[] = "Mine";
    h.Dispatch(effSetProgramName, 0, 0, name);
    const Snapshot before(h);
    ASSERT_EQ(before.learnTarget, Tamblor::kTone);

    Bytes bytes = c.bytes;
    uint8_t spare = 0;  // a valid pointer even for an empty chunk
    EXPECT_EQ(
        h.Dispatch(effSetChunk, c.index, static_cast<intptr_t>(bytes.size()), bytes.empty() ? &spare : bytes.data()), 0)
        << c.name;
    ExpectSame(before, Snapshot(h), c.name);
  }
}

// The same instance still takes a whole chunk afterwards, with its values
// clamped to their ranges.
TEST(FailedRestores, AWholeChunkAfterAFailedOneIsApplied)
{
  TamblorHarness h;
  Bytes cut = Doubles(5, 0.25);
  ASSERT_EQ(h.Dispatch(effSetChunk, 1, static_cast<intptr_t>(cut.size()), cut.data()), 0);
  Bytes whole = Join({kHeader, Doubles(Tamblor::kParameterCount, 0.25)});
  whole[8 + 7] = 0x40;  // Level 16384: clamped to 1
  ASSERT_EQ(h.Dispatch(effSetChunk, 1, static_cast<intptr_t>(whole.size()), whole.data()), 1);
  EXPECT_EQ(h.GetParameter(Tamblor::kLevel), 1.0f);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kTone)->Value(), 0.25);
}
