#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostkit/AtomicFile.h"

namespace hostkit {

enum class WavSampleFormat
{
  Float32,
  Pcm24,
  Float64,  // keeps 64-bit processing exact, for comparing renders
};

// Bytes one sample of the format takes in the file.
int WavBytesPerSample(WavSampleFormat format);
// The name the command line uses: "float32", "pcm24", "float64".
const char* WavFormatName(WavSampleFormat format);

// Sample statistics of everything written, as stored in the file.
struct WavLevels
{
  double peak = 0.0;        // largest magnitude
  double sumSquares = 0.0;  // over all samples of all channels
  uint64_t samples = 0;
  uint64_t nonFinite = 0;   // NaN or infinity met in the input
  double PeakDbfs() const;  // -inf for silence
  double RmsDbfs() const;
};

// Streams planar audio into a RIFF/WAVE file, written to a temporary file and
// renamed into place by Commit, so a failed render leaves nothing behind.
// One thread.
class WavFileWriter
{
public:
  bool Open(const std::string& path, int channels, int sampleRate, WavSampleFormat format, std::string* error);
  // Appends frames from planar channel buffers (channels as given to Open).
  bool WriteFloat(const float* const* channels, int frames);
  bool WriteDouble(const double* const* channels, int frames);
  bool Commit(std::string* error);
  void Abort() { file.Abort(); }
  uint64_t FramesWritten() const { return frames; }
  const WavLevels& Levels() const { return levels; }

private:
  bool WriteSample(double value);
  bool WriteHeader();
  bool FlushPending();

  AtomicFileWriter file;
  int channelCount = 0;
  int rate = 0;
  WavSampleFormat sampleFormat = WavSampleFormat::Float32;
  uint64_t frames = 0;
  bool headerWritten = false;
  WavLevels levels;
  std::string pending;
};

// A decoded WAV file (PCM 16/24/32 or float 32/64), planar, for checks. One thread.
struct WavData
{
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  bool isFloat = false;
  std::vector<std::vector<double>> samples;  // [channel][frame]
};

bool ParseWavFile(const uint8_t* data, size_t size, WavData* out, std::string* error);
bool ReadWavFile(const std::string& path, WavData* out, std::string* error);

}  // namespace hostkit
