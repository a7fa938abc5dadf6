/*
 * Pins down the byte chunk that stores state: how its memory grows, how values are encoded, and
 * how reads behave on damaged input. Put calls append at the end; Get calls take a byte position
 * and answer the position after what they read, or -1. Reads are therefore chained by passing each
 * answer to the next call. PutRaw plants arbitrary bytes for the cases the Put calls would not
 * produce.
 */
#include "core/IStateChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const IStateChunk& chunk)
{
  const uint8_t* data = chunk.Data();
  return data ? std::vector<uint8_t>(data, data + chunk.Size()) : std::vector<uint8_t>();
}

void PutRaw(IStateChunk* chunk, std::vector<uint8_t> raw)
{
  // GrowZeroed takes the new total size and answers the old one, which is where the new bytes go.
  int old = chunk->GrowZeroed(chunk->Size() + static_cast<int>(raw.size()));
  ASSERT_GE(old, 0);
  memcpy(chunk->Data() + old, raw.data(), raw.size());
}

}  // namespace

TEST(StateChunk, GrowsInPageSizedStepsAndShrinksOnlyLargeBlocks)
{
  IStateChunk chunk;
  EXPECT_EQ(chunk.Data(), nullptr);
  std::vector<int> capacities;
  // 3048 integers take 12192 bytes, which exactly fills the third capacity; one more would need a
  // fourth.
  for (int i = 0; i < 3048; ++i) {
    ASSERT_TRUE(chunk.PutInt32(i));
    if (capacities.empty() || capacities.back() != chunk.Capacity()) {
      capacities.push_back(chunk.Capacity());
    }
  }
  EXPECT_EQ(capacities, (std::vector<int>{4000, 8096, 12192}));
  for (int c : capacities) {
    // Each capacity is a multiple of 4096 less 96: 4000, 8096 and 12192.
    EXPECT_EQ((c + 96) % 4096, 0);
  }
  int32_t v = 0;
  EXPECT_EQ(chunk.GetInt32(&v, 4 * 3047), 4 * 3048);
  EXPECT_EQ(v, 3047);

  chunk.Clear();
  EXPECT_EQ(chunk.Size(), 0);
  EXPECT_EQ(chunk.Data(), nullptr);
  EXPECT_EQ(chunk.Capacity(), 12192) << "at most four steps: memory kept";

  ASSERT_EQ(chunk.GrowZeroed(100000), 0);
  EXPECT_GE(chunk.Capacity(), 100000);
  chunk.Clear();
  // A large block is cut back to the first step, not to nothing.
  EXPECT_EQ(chunk.Capacity(), 4000);
  EXPECT_FALSE(chunk.Resize(-1, true));
}

TEST(StateChunk, EncodesLittleEndianAndReadsBack)
{
  IStateChunk chunk;
  ASSERT_TRUE(chunk.PutInt32(-2));
  ASSERT_TRUE(chunk.PutDouble(1.0));
  ASSERT_TRUE(chunk.PutBoolean(true));
  ASSERT_TRUE(chunk.PutString("ab"));
  ASSERT_TRUE(chunk.PutString(""));
  EXPECT_EQ(Bytes(chunk), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF,                        // -2
                                                0,    0,    0,    0,    0,   0,   0xF0, 0x3F,  // 1.0
                                                1,                                             // true
                                                2,    0,    0,    0,    'a', 'b',              // "ab"
                                                0,    0,    0,    0}));                        // ""
  int32_t i = 0;
  double d = 0;
  bool b = false;
  std::string s = "x";
  // The positions run 0, 4, 12, 13, 19 and, after the empty string, 23, which is the chunk's size.
  int position = chunk.GetInt32(&i, 0);
  position = chunk.GetDouble(&d, position);
  position = chunk.GetBoolean(&b, position);
  position = chunk.GetString(&s, position);
  EXPECT_EQ(i, -2);
  EXPECT_EQ(d, 1.0);
  EXPECT_TRUE(b);
  EXPECT_EQ(s, "ab");
  position = chunk.GetString(&s, position);
  EXPECT_EQ(s, "");
  EXPECT_EQ(position, chunk.Size());

  IStateChunk copy;
  ASSERT_TRUE(copy.PutBoolean(false));
  ASSERT_TRUE(copy.AppendChunk(chunk));
  // Appending a chunk to itself reads from the same buffer that may move as it grows. The 24 bytes
  // must become 48.
  ASSERT_TRUE(copy.AppendChunk(copy));
  EXPECT_EQ(copy.Size(), 2 * (1 + chunk.Size()));

  IStateChunk flag;
  PutRaw(&flag, {7});
  EXPECT_EQ(flag.GetBoolean(&b, 0), 1);
  EXPECT_TRUE(b) << "any non-zero byte is true";
}

TEST(StateChunk, FailedReadsAnswerMinusOneAndLeaveTheOutputAlone)
{
  IStateChunk chunk;
  PutRaw(&chunk, {1, 2, 3, 4, 5, 6, 7});
  int32_t i = 99;
  double d = 99.0;
  bool b = true;
  // Seven bytes: position 4 leaves only three, 7 is the end, and the largest int would overflow if
  // four were added to it. Position -1 is what a failed read answers, so a chain of reads keeps
  // failing after the first failure.
  const struct
  {
    int position;
  } intCases[] = {{-1}, {4}, {7}, {2147483647}};
  for (const auto& c : intCases) {
    EXPECT_EQ(chunk.GetInt32(&i, c.position), -1) << c.position;
  }
  // A double needs eight bytes and there are seven.
  EXPECT_EQ(chunk.GetDouble(&d, 0), -1);
  EXPECT_EQ(chunk.GetBoolean(&b, 7), -1);
  EXPECT_EQ(chunk.GetBoolean(&b, -5), -1);
  EXPECT_EQ(i, 99);
  EXPECT_EQ(d, 99.0);
  EXPECT_TRUE(b);
  EXPECT_EQ(chunk.GetInt32(nullptr, 0), -1);
}

TEST(StateChunk, StringReadsRejectDamagedLengths)
{
  // `answer` is the expected position and `text` the expected output, where "keep" means
  // untouched. A zero byte cuts the text to "a", but the answer is still 4 + 3 = 7, so the next
  // read starts after the whole stored string.
  const struct
  {
    const char* what;
    std::vector<uint8_t> raw;
    int position;
    int answer;
    std::string text;
  } cases[] = {
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 0, -1, "keep"},
      {"length past the end", {5, 0, 0, 0, 'a', 'b'}, 0, -1, "keep"},
      {"sum overflows 32 bits", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 4, -1, "keep"},
      {"fewer than four bytes", {1, 0, 0}, 0, -1, "keep"},
      {"negative position", {0, 0, 0, 0}, -4, -1, "keep"},
      {"zero length", {0, 0, 0, 0}, 0, 4, ""},
      {"zero byte ends the text", {3, 0, 0, 0, 'a', 0, 'b'}, 0, 7, "a"},
      {"exactly fits", {2, 0, 0, 0, 'o', 'k'}, 0, 6, "ok"},
  };
  for (const auto& c : cases) {
    IStateChunk chunk;
    PutRaw(&chunk, c.raw);
    std::string text = "keep";
    EXPECT_EQ(chunk.GetString(&text, c.position), c.answer) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    // The same cases through the form that fills a fixed-size field; both forms must agree.
    char field[8] = "keep";
    EXPECT_EQ(chunk.GetString(field, sizeof field, c.position), c.answer) << c.what;
    EXPECT_EQ(std::string(field), c.text) << c.what;
  }

  IStateChunk longName;
  ASSERT_TRUE(longName.PutString(std::string(300, 'w').c_str()));
  char name[256];
  // The text is cut to 255 characters and a terminator, yet the answer is 4 + 300, past the whole
  // string.
  EXPECT_EQ(longName.GetString(name, sizeof name, 0), 304);
  EXPECT_EQ(std::string(name), std::string(255, 'w'));
}

TEST(StateChunk, HeaderIsMagicThenVersion)
{
  IStateChunk chunk;
  ASSERT_TRUE(chunk.PutDouble(3.0));
  // Writing the header replaces what the chunk held: the double put in before it is gone from the
  // bytes below.
  ASSERT_TRUE(WriteChunkHeader(&chunk));
  EXPECT_EQ(Bytes(chunk), (std::vector<uint8_t>{0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00}));
  int position = 0;
  EXPECT_EQ(ReadChunkHeader(&chunk, &position), 0x10000);
  EXPECT_EQ(position, 8);

  IStateChunk bare;
  ASSERT_TRUE(bare.PutDouble(0.5));
  position = 0;
  EXPECT_EQ(ReadChunkHeader(&bare, &position), 0);
  EXPECT_EQ(position, 0) << "no header: position unchanged";

  IStateChunk cut;
  ASSERT_TRUE(cut.PutInt32(kChunkMagic));
  position = 0;
  // A result of 0 alone is ambiguous; the position tells a missing header (unchanged) from a
  // broken one (-1).
  EXPECT_EQ(ReadChunkHeader(&cut, &position), 0);
  EXPECT_EQ(position, -1) << "magic without version";

  IStateChunk empty;
  position = 0;
  EXPECT_EQ(ReadChunkHeader(&empty, &position), 0);
  EXPECT_EQ(position, 0);
}

TEST(StateChunk, GrowZeroedZeroesOnlyTheNewBytes)
{
  IStateChunk chunk;
  // Non-zero bytes, so that zeroing the old part as well would show.
  ASSERT_TRUE(chunk.PutInt32(0x01010101));
  EXPECT_EQ(chunk.GrowZeroed(12), 4);
  EXPECT_EQ(Bytes(chunk), (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A smaller size shortens the chunk, still answering the old size; a negative one is refused and
  // changes nothing.
  EXPECT_EQ(chunk.GrowZeroed(2), 12);
  EXPECT_EQ(chunk.Size(), 2);
  EXPECT_EQ(chunk.GrowZeroed(-3), -1);
  EXPECT_EQ(chunk.Size(), 2);
}
