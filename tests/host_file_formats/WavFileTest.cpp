/*
 * Writes short WAV files to the test temp directory with hostkit::WavFileWriter and reads them
 * back, as samples with ReadWavFile or as raw bytes with ReadWholeFile. A writer goes through
 * Open, then writes, then Commit; until Commit the target path keeps its old contents, and Abort
 * or destruction gives the new data up. The tests check sample accuracy, header fields, levels and
 * non-finite input. The last one parses damaged bytes straight from memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/hostkit/AtomicFile.h"
#include "tools/hostkit/WavFile.h"

namespace {

// Plain joining, which relies on TempDir ending in a path separator.
std::string TempPath(const char* name)
{
  return testing::TempDir() + name;
}

TEST(HostWavFile, WritesFloatAndPcm24ThatReadBack)
{
  const float left[5] = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f};
  const float right[5] = {0.25f, -0.25f, 0.125f, 2.0f, -2.0f};  // beyond full scale: clipped only in PCM
  const float* channels[2] = {left, right};
  for (auto format : {hostkit::WavSampleFormat::Float32, hostkit::WavSampleFormat::Pcm24}) {
    const bool isFloat = format == hostkit::WavSampleFormat::Float32;
    const std::string path = TempPath(isFloat ? "host_float.wav" : "host_pcm24.wav");
    hostkit::WavFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, 2, 44100, format, &error)) << error;
    ASSERT_TRUE(writer.WriteFloat(channels, 2));
    // A write of zero frames must succeed and add nothing; the count of five below would show a
    // stray frame.
    ASSERT_TRUE(writer.WriteFloat(channels, 0));
    // The caller moves the pointers on by the two frames already written, and 2 + 3 gives all
    // five.
    const float* rest[2] = {left + 2, right + 2};
    ASSERT_TRUE(writer.WriteFloat(rest, 3));
    ASSERT_TRUE(writer.Commit(&error)) << error;
    // The peak of 2.0 is about 6.02 dB over full scale in float. For PCM the expected level is 0
    // dB, so it is that of the clipped samples.
    EXPECT_NEAR(writer.Levels().PeakDbfs(), isFloat ? 20 * std::log10(2.0) : 0.0, 1e-6);

    hostkit::WavData wav;
    ASSERT_TRUE(hostkit::ReadWavFile(path, &wav, &error)) << error;
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 44100);
    EXPECT_EQ(wav.isFloat, isFloat);
    EXPECT_EQ(wav.bitsPerSample, isFloat ? 32 : 24);
    ASSERT_EQ(wav.samples[0].size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const double expectRight = isFloat ? right[i] : std::fmax(-1.0, std::fmin(1.0, right[i]));
      // 8388607 is 2^23 - 1, the largest 24-bit sample, so PCM may be off by one step while float
      // must match exactly.
      EXPECT_NEAR(wav.samples[0][size_t(i)], left[i], isFloat ? 0.0 : 1.0 / 8388607);
      EXPECT_NEAR(wav.samples[1][size_t(i)], expectRight, isFloat ? 0.0 : 1.0 / 8388607);
    }
    std::remove(path.c_str());
  }
}

// 64-bit float keeps what 64-bit processing produced, to the last bit.
TEST(HostWavFile, Float64KeepsEveryBitAndNamesItsFormat)
{
  const std::string path = TempPath("host_float64.wav");
  // A detour through 32-bit float would show: 0.1 and -1/3 would lose digits, 1e-300 would become
  // zero and 1 + 1e-15 would become 1.
  const double left[4] = {0.1, -1.0 / 3.0, 1e-300, 4.5};
  const double right[4] = {1.0 + 1e-15, 0.0, -0.0, -2.0};
  const double* channels[2] = {left, right};
  hostkit::WavFileWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, 2, 96000, hostkit::WavSampleFormat::Float64, &error)) << error;
  ASSERT_TRUE(writer.WriteDouble(channels, 4));
  ASSERT_TRUE(writer.Commit(&error)) << error;
  EXPECT_EQ(writer.Levels().peak, 4.5);

  std::string bytes;
  ASSERT_TRUE(hostkit::ReadWholeFile(path, &bytes, 1 << 20, &error));
  // The fields are little-endian. The cast to uint8_t comes first because a plain char above 127
  // may be negative and would spread its sign over the upper bits.
  auto u16 = [&](size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
  EXPECT_EQ(u16(20), 3u);   // IEEE float
  EXPECT_EQ(u16(32), 16u);  // block align: two 8-byte samples
  EXPECT_EQ(u16(34), 64u);
  // Here 58 bytes precede the samples, then come four frames of 16 bytes: 58 + 64 = 122.
  EXPECT_EQ(bytes.size(), 58u + 4 * 16);

  hostkit::WavData wav;
  ASSERT_TRUE(hostkit::ReadWavFile(path, &wav, &error)) << error;
  EXPECT_TRUE(wav.isFloat);
  EXPECT_EQ(wav.bitsPerSample, 64);
  EXPECT_EQ(wav.sampleRate, 96000);
  EXPECT_EQ(wav.samples[0], std::vector<double>(left, left + 4));
  EXPECT_EQ(wav.samples[1], std::vector<double>(right, right + 4));
  // -0.0 equals 0.0, so the vector comparison cannot notice a lost sign.
  EXPECT_TRUE(std::signbit(wav.samples[1][2]));
  EXPECT_STREQ(hostkit::WavFormatName(hostkit::WavSampleFormat::Float64), "float64");
  std::remove(path.c_str());
}

TEST(HostWavFile, HeaderFieldsFollowTheRiffLayout)
{
  const std::string path = TempPath("host_header.wav");
  const double samples[3] = {0.0, 0.1, 0.2};
  const double* channels[1] = {samples};
  hostkit::WavFileWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, 1, 48000, hostkit::WavSampleFormat::Pcm24, &error));
  ASSERT_TRUE(writer.WriteDouble(channels, 3));
  ASSERT_TRUE(writer.Commit(&error)) << error;
  std::string bytes;
  ASSERT_TRUE(hostkit::ReadWholeFile(path, &bytes, 1 << 20, &error));
  // Three mono samples of three bytes each follow a header of 44 bytes.
  ASSERT_EQ(bytes.size(), 44u + 9u);
  // Each byte is widened to uint32_t before the shift, since a shift by 24 in a signed int could
  // reach the sign bit.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
           uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  // The size leaves out the RIFF tag and the size field itself: 53 - 8 = 45.
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 9u);
  EXPECT_EQ(u32(28), 48000u * 3u);  // byte rate
  std::remove(path.c_str());
}

TEST(HostWavFile, NonFiniteSamplesAreCountedAndStoredAsSilence)
{
  const std::string path = TempPath("host_nan.wav");
  const float samples[3] = {0.5f, std::nanf(""), INFINITY};
  const float* channels[1] = {samples};
  hostkit::WavFileWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(path, 1, 48000, hostkit::WavSampleFormat::Float32, &error));
  writer.WriteFloat(channels, 3);
  ASSERT_TRUE(writer.Commit(&error));
  // NaN and infinity count once each. Their frames stay in the file as 0.0, so the length is
  // unchanged.
  EXPECT_EQ(writer.Levels().nonFinite, 2u);
  hostkit::WavData wav;
  ASSERT_TRUE(hostkit::ReadWavFile(path, &wav, &error));
  EXPECT_EQ(wav.samples[0], (std::vector<double>{0.5, 0.0, 0.0}));
  std::remove(path.c_str());
}

// An aborted render leaves the previous file as it was and no temporary behind.
TEST(HostWavFile, NothingIsWrittenUnlessCommitted)
{
  const std::string path = TempPath("host_keep.wav");
  const char old[] = "previous contents";
  std::string error;
  // The length leaves out the terminator of the literal, so the file holds the text alone.
  ASSERT_TRUE(hostkit::WriteFileAtomically(path, old, sizeof old - 1, &error)) << error;
  {
    // The inner scope ends the writer's life before the file is read, so the check covers its
    // destructor as well as Abort.
    hostkit::WavFileWriter writer;
    ASSERT_TRUE(writer.Open(path, 2, 48000, hostkit::WavSampleFormat::Float32, &error));
    const float zeros[4] = {};
    const float* channels[2] = {zeros, zeros};
    writer.WriteFloat(channels, 4);
    writer.Abort();
  }
  {
    hostkit::WavFileWriter writer;  // destroyed without Commit
    ASSERT_TRUE(writer.Open(path, 2, 48000, hostkit::WavSampleFormat::Float32, &error));
  }
  std::string bytes;
  ASSERT_TRUE(hostkit::ReadWholeFile(path, &bytes, 1 << 20, &error));
  EXPECT_EQ(bytes, "previous contents");
  // The directory does not exist, so Open itself must fail, before any audio is written.
  const std::string missingDirectory = TempPath("no-such-directory/out.wav");
  hostkit::WavFileWriter writer;
  EXPECT_FALSE(writer.Open(missingDirectory, 2, 48000, hostkit::WavSampleFormat::Float32, &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  std::remove(path.c_str());
}

TEST(HostWavFile, DamagedFilesAreRefused)
{
  // Lengths are given because the strings hold zero bytes. The first says WAVX in place of WAVE.
  // The last has 12 + 8 + 16 = 36 bytes, so it stops right after a format chunk that asks for 7
  // bits a sample.
  const std::string cases[] = {
      std::string("RIFF\0\0\0\0WAVX", 12), std::string("RIFF\0\0\0\0WAVEdata\x10\0\0\0", 20),  // data before fmt
      std::string("RIFF\0\0\0\0WAVEfmt \x40\0\0\0\x01\0", 18),                                 // chunk past the end
      std::string("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xac\0\0\0\0\0\0\x02\0\x07\0", 36),  // 7-bit, no data
  };
  for (const std::string& bytes : cases) {
    hostkit::WavData wav;
    std::string error;
    EXPECT_FALSE(hostkit::ParseWavFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &wav, &error));
    // Some reason must be given; its wording is left open here.
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
