// The audio and parameter callbacks of the effect record. Each takes plugLock
// for its whole body and lets no exception out. Nothing here allocates.

#include <cmath>
#include <cstring>
#include <mutex>

#include "core/IParameter.h"
#include "vst/IAudioPluginVST.h"

namespace {
enum class FloatMode
{
  Replace,
  Accumulate,
};

IAudioPluginVST* PluginOf(AEffect* effect)
{
  return effect ? static_cast<IAudioPluginVST*>(effect->object) : nullptr;
}
}  // namespace

struct VstAudio
{
  // Renders one piece of at most maxBlockFrames frames.
  static void RenderPiece(IAudioPluginVST& plug, float** inputs, float** outputs, int frames, FloatMode mode)
  {
    plug.BindInputs(inputs ? plug.InputCount() : 0, inputs, frames);
    plug.BindOutputs(outputs ? plug.OutputCount() : 0, outputs);
    if (mode == FloatMode::Replace)
      plug.RenderFloatBlock(frames);
    else
      plug.RenderFloatBlockAdd(frames);
  }

  // 64-bit rendering is always replacing; the host's buffers are used in place.
  static void RenderPiece(IAudioPluginVST& plug, double** inputs, double** outputs, int frames, FloatMode)
  {
    plug.BindInputs(inputs ? plug.InputCount() : 0, inputs, frames);
    plug.BindOutputs(outputs ? plug.OutputCount() : 0, outputs);
    double** inputPointers = plug.InputCount() > 0 ? plug.InputPointers() : nullptr;
    plug.RenderBlock(inputPointers, plug.OutputPointers(), frames);
  }

  // The preallocated pointer arrays for the pieces of a long block.
  static std::vector<float*>& PieceInputs(IAudioPluginVST& plug, float**) { return plug.pieceInputs32; }
  static std::vector<float*>& PieceOutputs(IAudioPluginVST& plug, float**) { return plug.pieceOutputs32; }
  static std::vector<double*>& PieceInputs(IAudioPluginVST& plug, double**) { return plug.pieceInputs64; }
  static std::vector<double*>& PieceOutputs(IAudioPluginVST& plug, double**) { return plug.pieceOutputs64; }

  // Host pointers moved on by `offset` frames into the preallocated arrays.
  template <typename Sample>
  static Sample** Advance(Sample** host, std::vector<Sample*>& piece, int offset)
  {
    if (!host)
      return nullptr;
    for (size_t i = 0; i < piece.size(); ++i)
      piece[i] = host[i] ? host[i] + offset : nullptr;
    return piece.data();
  }

  // Replacing output when no frame can be rendered (the host announced a
  // block size of 0 and then asked for audio).
  template <typename Sample>
  static void Silence(IAudioPluginVST& plug, Sample** outputs, int frames)
  {
    if (!outputs)
      return;
    for (int channel = 0; channel < plug.OutputCount(); ++channel) {
      if (outputs[channel])
        std::memset(outputs[channel], 0, sizeof(Sample) * static_cast<size_t>(frames));
    }
  }

  // A host block longer than maxBlockFrames is rendered in consecutive
  // pieces, so the conversion buffers are never overrun and queued events
  // still land on their frames.
  template <typename Sample>
  static void Process(AEffect* effect, Sample** inputs, Sample** outputs, int32_t frames, FloatMode mode)
  {
    IAudioPluginVST* plug = PluginOf(effect);
    if (!plug)
      return;
    std::lock_guard<IReentrantLock> hold(plug->plugLock);
    // Sent once this block has released plugLock.
    if (plug->doesMidi)
      plug->hostNotices.Raise({IHostNotice::Kind::WantMidi, 0, 0.0});
    const int total = frames > 0 ? frames : 0;
    const int limit = plug->MaxBlockFrames();
    if (total <= limit) {
      RenderPiece(*plug, inputs, outputs, total, mode);
      return;
    }
    if (limit <= 0) {
      if (mode == FloatMode::Replace)
        Silence(*plug, outputs, total);
      return;
    }
    for (int done = 0; done < total; done += limit) {
      const int piece = total - done < limit ? total - done : limit;
      RenderPiece(*plug, Advance(inputs, PieceInputs(*plug, inputs), done),
                  Advance(outputs, PieceOutputs(*plug, outputs), done), piece, mode);
    }
  }

  static float ParamValue(AEffect* effect, int32_t index)
  {
    IAudioPluginVST* plug = PluginOf(effect);
    if (!plug)
      return 0.0f;
    std::lock_guard<IReentrantLock> hold(plug->plugLock);
    if (index < 0 || index >= plug->ParameterCount())
      return 0.0f;
    return static_cast<float>(plug->Parameter(index)->NormalizedValue());
  }

  static void ParamAssign(AEffect* effect, int32_t index, float value)
  {
    IAudioPluginVST* plug = PluginOf(effect);
    if (!plug)
      return;
    std::lock_guard<IReentrantLock> hold(plug->plugLock);
    // A non-finite position has no place on any curve; it would reach the voice.
    if (index < 0 || index >= plug->ParameterCount() || !std::isfinite(value))
      return;
    plug->MoveParameter(index, static_cast<double>(value), true, false);
  }
};

void IAudioPluginVST::VSTProcessReplace(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
  try {
    VstAudio::Process(effect, inputs, outputs, frames, FloatMode::Replace);
  } catch (...) {
  }
}

void IAudioPluginVST::VSTProcessAccumulate(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
  try {
    VstAudio::Process(effect, inputs, outputs, frames, FloatMode::Accumulate);
  } catch (...) {
  }
}

void IAudioPluginVST::VSTProcessReplaceDouble(AEffect* effect, double** inputs, double** outputs, int32_t frames)
{
  try {
    VstAudio::Process(effect, inputs, outputs, frames, FloatMode::Replace);
  } catch (...) {
  }
}

float IAudioPluginVST::VSTParamValue(AEffect* effect, int32_t index)
{
  try {
    return VstAudio::ParamValue(effect, index);
  } catch (...) {
    return 0.0f;
  }
}

void IAudioPluginVST::VSTParamAssign(AEffect* effect, int32_t index, float value)
{
  try {
    VstAudio::ParamAssign(effect, index, value);
  } catch (...) {
  }
}
