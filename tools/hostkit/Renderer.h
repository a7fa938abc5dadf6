#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/hostkit/Plugin.h"
#include "tools/hostkit/Timeline.h"

namespace hostkit {

struct RenderSettings
{
  int64_t totalFrames = 0;
  std::vector<int> blockSizes{512};  // cycled; 0 entries make empty process calls
  bool doublePrecision = false;
  bool noiseFill = false;  // scribble on the outputs before each call
  int32_t processLevel = kVstProcessLevelOffline;
};

// Receives each rendered piece: planar channels, as float or double as rendered.
using RenderSink = std::function<bool(const float* const* floats, const double* const* doubles, int frames)>;

// Drives a plugin that is open and knows its sample rate and block size
// (the largest entry of blockSizes) through a whole render: resume, blocks
// with the timeline's MIDI at exact deltaFrames and its parameter changes at
// their exact frames (a block is split there), suspend. Control thread.
class Renderer
{
public:
  bool Run(Plugin& plugin, const std::vector<TimelineEvent>& sortedEvents, const RenderSettings& settings,
           const RenderSink& sink, std::string* error);
  // Process calls made, including empty ones and the pieces of split blocks.
  int64_t ProcessCalls() const { return processCalls; }

private:
  void FillOutputs(int frames);
  void ProcessPiece(Plugin& plugin, int frames);

  bool doublePrecision = false;
  bool noiseFill = false;
  uint32_t noiseState = 0x12345678u;
  std::vector<std::vector<float>> floatBuffers;  // inputs first, then outputs
  std::vector<std::vector<double>> doubleBuffers;
  std::vector<float*> floatInputs, floatOutputs;
  std::vector<double*> doubleInputs, doubleOutputs;
  int inputCount = 0;
  int outputCount = 0;
  int64_t processCalls = 0;
};

// Largest entry, at least 1: what the plugin is told as its block size.
int LargestBlock(const std::vector<int>& blockSizes);

}  // namespace hostkit
