/*
 * Streams planar audio into a RIFF/WAVE file and decodes such files back into planar doubles. The
 * writer puts out a header with zero sizes on Open, collects encoded samples in a pending buffer
 * that is flushed in large pieces, and on Commit flushes the rest and rewrites the header with the
 * final sizes. Levels are gathered from the values as stored, after rounding and clipping. The
 * parser walks the chunks until it has decoded the data chunk, and it scales 24-bit samples by the
 * same factor as the writer.
 */
#include "tools/hostkit/WavFile.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "tools/hostkit/ByteOrder.h"
#include "tools/hostkit/Failure.h"

namespace hostkit {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kPendingFlushBytes = 1 << 16;
// The margin of 64 leaves room for the up to 50 header bytes that WriteHeader adds to the RIFF
// size, so that sum still fits in 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 64;  // RIFF sizes are 32-bit

double ToDecibels(double linear)
{
  // Written as a negation so that NaN takes this branch along with zero and negative values.
  if (!(linear > 0.0))
    return -std::numeric_limits<double>::infinity();
  return 20.0 * std::log10(linear);
}

}  // namespace

int WavBytesPerSample(WavSampleFormat format)
{
  switch (format) {
    case WavSampleFormat::Float32:
      return 4;
    case WavSampleFormat::Pcm24:
      return 3;
    case WavSampleFormat::Float64:
      return 8;
  }
  return 4;
}

const char* WavFormatName(WavSampleFormat format)
{
  switch (format) {
    case WavSampleFormat::Float32:
      return "float32";
    case WavSampleFormat::Pcm24:
      return "pcm24";
    case WavSampleFormat::Float64:
      return "float64";
  }
  return "float32";
}

double WavLevels::PeakDbfs() const
{
  return ToDecibels(peak);
}

double WavLevels::RmsDbfs() const
{
  // With no samples the mean would divide by zero, so an empty file is reported as silence.
  return samples ? ToDecibels(std::sqrt(sumSquares / double(samples))) : ToDecibels(0.0);
}

bool WavFileWriter::Open(const std::string& path, int channels, int sampleRate, WavSampleFormat format,
                         std::string* error)
{
  if (channels < 1 || channels > 64 || sampleRate < 1)
    return Fail(error, "unsupported WAV layout");
  channelCount = channels;
  rate = sampleRate;
  sampleFormat = format;
  // WriteHeader depends on both of these: zero frames give the provisional sizes, and the cleared
  // flag makes it append the header instead of overwriting one.
  frames = 0;
  headerWritten = false;
  levels = WavLevels{};
  pending.clear();
  if (!file.Open(path, error))
    return false;
  if (!WriteHeader()) {
    file.Abort();
    return Fail(error, "cannot write " + path);
  }
  return true;
}

// Sizes are rewritten by Commit once the frame count is known.
bool WavFileWriter::WriteHeader()
{
  const bool isFloat = sampleFormat != WavSampleFormat::Pcm24;
  const uint16_t bits = uint16_t(WavBytesPerSample(sampleFormat) * 8);
  // One frame across all channels: stereo at 24 bits gives 2 * 24 / 8 = 6 bytes.
  const uint16_t blockAlign = uint16_t(channelCount * bits / 8);
  const uint64_t dataBytes = frames * blockAlign;
  std::string header;
  header.append("RIFF");
  // The RIFF size leaves out its own first 8 bytes. For PCM that is 4 for the WAVE tag, 24 for the
  // format chunk and 8 for the data chunk header, 36 in all; float adds 2 format bytes and a
  // 12-byte fact chunk, giving 50.
  AppendLittleEndian32(&header, uint32_t((isFloat ? 50 : 36) + dataBytes));
  header.append("WAVE");
  header.append("fmt ");
  AppendLittleEndian32(&header, isFloat ? 18 : 16);
  AppendLittleEndian16(&header, isFloat ? kFormatFloat : kFormatPcm);
  AppendLittleEndian16(&header, uint16_t(channelCount));
  AppendLittleEndian32(&header, uint32_t(rate));
  AppendLittleEndian32(&header, uint32_t(rate) * blockAlign);
  AppendLittleEndian16(&header, blockAlign);
  AppendLittleEndian16(&header, bits);
  if (isFloat) {
    AppendLittleEndian16(&header, 0);  // no extension bytes
    header.append("fact");             // required for non-PCM formats
    AppendLittleEndian32(&header, 4);
    AppendLittleEndian32(&header, uint32_t(frames));
  }
  header.append("data");
  AppendLittleEndian32(&header, uint32_t(dataBytes));
  // The second call, from Commit, overwrites the first header in place. Its length depends on the
  // format alone, so the audio behind it stays where it is.
  if (headerWritten)
    return file.WriteAt(0, header.data(), header.size());
  headerWritten = true;
  return file.Write(header.data(), header.size());
}

bool WavFileWriter::WriteSample(double value)
{
  if (!std::isfinite(value)) {
    ++levels.nonFinite;
    value = 0.0;  // keep the file playable; the count reports the fault
  }
  double stored;
  if (sampleFormat == WavSampleFormat::Float64) {
    stored = value;
    AppendLittleEndian64(&pending, BitsFromDouble(value));
  } else if (sampleFormat == WavSampleFormat::Float32) {
    float f = float(value);
    stored = f;
    AppendLittleEndian32(&pending, BitsFromFloat(f));
  } else {
    // Scales to the 24-bit range: 0.5 becomes 4194303.5 and rounds to 4194304, while 1.5 is
    // limited to 8388607. The limits must come before the integer conversion, which is undefined
    // for values that do not fit.
    double scaled = std::round(value * 8388607.0);
    if (scaled > 8388607.0)
      scaled = 8388607.0;
    if (scaled < -8388607.0)
      scaled = -8388607.0;  // symmetric: full scale reads back as exactly 1.0 either way
    int32_t v = int32_t(scaled);
    stored = v / 8388607.0;
    // Low byte first, in two's complement: -1 is stored as FF FF FF.
    const char bytes[3] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF)};
    pending.append(bytes, 3);
  }
  // Measured on the stored value, so a clipped 24-bit sample counts as 1.0 however loud the input
  // was.
  double magnitude = std::fabs(stored);
  if (magnitude > levels.peak)
    levels.peak = magnitude;
  levels.sumSquares += stored * stored;
  ++levels.samples;
  return true;
}

bool WavFileWriter::FlushPending()
{
  bool ok = file.Write(pending.data(), pending.size());
  pending.clear();
  return ok;
}

bool WavFileWriter::WriteFloat(const float* const* channels, int frameCount)
{
  for (int i = 0; i < frameCount; ++i)
    for (int c = 0; c < channelCount; ++c)
      WriteSample(channels[c][i]);
  frames += uint64_t(frameCount > 0 ? frameCount : 0);
  // Checked once per call, so the buffer can pass the threshold by one call's audio. A write error
  // shows up at a flush, which may be well after the samples were handed in.
  return pending.size() < kPendingFlushBytes || FlushPending();
}

bool WavFileWriter::WriteDouble(const double* const* channels, int frameCount)
{
  for (int i = 0; i < frameCount; ++i)
    for (int c = 0; c < channelCount; ++c)
      WriteSample(channels[c][i]);
  frames += uint64_t(frameCount > 0 ? frameCount : 0);
  return pending.size() < kPendingFlushBytes || FlushPending();
}

bool WavFileWriter::Commit(std::string* error)
{
  const uint64_t bytesPerFrame = uint64_t(channelCount) * uint64_t(WavBytesPerSample(sampleFormat));
  // Has to precede the header rewrite, where larger sizes would be cut to 32 bits.
  if (frames * bytesPerFrame > kMaxDataBytes) {
    file.Abort();
    return Fail(error, "audio too long for a WAV file");
  }
  if (!FlushPending() || !WriteHeader()) {
    file.Abort();
    return Fail(error, "cannot write the WAV file");
  }
  return file.Commit(error);
}

bool ParseWavFile(const uint8_t* data, size_t size, WavData* out, std::string* error)
{
  *out = WavData{};
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF/WAVE file");
  size_t position = 12;
  uint16_t formatTag = 0;
  bool haveFormat = false;
  // position never exceeds size at this test, so the unsigned subtraction cannot wrap.
  while (size - position >= 8) {
    const uint8_t* chunk = data + position;
    uint32_t length = ReadLittleEndian32(chunk + 4);
    position += 8;
    // Compared with the bytes left instead of adding length to position, which could overflow
    // where size_t has 32 bits.
    if (length > size - position)
      return Fail(error, "WAV chunk runs past the end of the file");
    if (std::memcmp(chunk, "fmt ", 4) == 0 && length >= 16) {
      // Offsets count from the chunk's start, so the format fields begin at 8, after its tag and
      // length.
      formatTag = ReadLittleEndian16(chunk + 8);
      out->channels = ReadLittleEndian16(chunk + 10);
      out->sampleRate = int(ReadLittleEndian32(chunk + 12));
      out->bitsPerSample = ReadLittleEndian16(chunk + 22);
      // An extensible header holds the real format tag in the first two bytes of its subformat, 24
      // bytes into the body; a length of 26 covers them.
      if (formatTag == kFormatExtensible && length >= 26)
        formatTag = ReadLittleEndian16(chunk + 32);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Decoding needs the layout, so the format chunk must come first. At least one channel is
      // also needed to keep frameBytes from being zero below.
      if (!haveFormat || out->channels < 1)
        return Fail(error, "WAV data before its format");
      out->isFloat = formatTag == kFormatFloat;
      const int bytes = out->bitsPerSample / 8;
      if (!((formatTag == kFormatPcm && (bytes == 2 || bytes == 3 || bytes == 4)) ||
            (out->isFloat && (bytes == 4 || bytes == 8))))
        return Fail(error, "unsupported WAV sample format");
      const size_t frameBytes = size_t(bytes) * out->channels;
      // A partial frame at the end is dropped: 10 bytes of 4-byte frames give 2 frames.
      const size_t frameCount = length / frameBytes;
      out->samples.assign(out->channels, std::vector<double>(frameCount));
      const uint8_t* p = data + position;
      for (size_t i = 0; i < frameCount; ++i)
        for (int c = 0; c < out->channels; ++c, p += bytes) {
          // Integer samples are divided by their largest positive value, so the lowest 16-bit
          // value, -32768, reads slightly below -1.0. The 24-bit case loads its bytes into the top
          // of a 32-bit word, so that shifting down by 8 extends the sign: FF FF FF becomes -1.
          double v;
          if (out->isFloat && bytes == 8)
            v = DoubleFromBits(ReadLittleEndian64(p));
          else if (out->isFloat)
            v = FloatFromBits(ReadLittleEndian32(p));
          else if (bytes == 2)
            v = int16_t(ReadLittleEndian16(p)) / 32767.0;
          else if (bytes == 3)
            v = (int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8) / 8388607.0;
          else
            v = int32_t(ReadLittleEndian32(p)) / 2147483647.0;
          out->samples[c][i] = v;
        }
      return true;
    }
    // Chunks are padded to an even length, so a length of 5 advances by 6.
    position += length + (length & 1);
    // If the pad byte is absent at the end of the file, position lands one past size and the
    // loop's subtraction would wrap.
    if (position > size)
      break;
  }
  return Fail(error, "WAV file has no data chunk");
}

bool ReadWavFile(const std::string& path, WavData* out, std::string* error)
{
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, size_t(1) << 31, error))
    return false;
  // Parsing reports into its own string so that the path can be put in front of the reason.
  std::string why;
  if (!ParseWavFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out, &why))
    return Fail(error, path + ": " + why);
  return true;
}

}  // namespace hostkit
