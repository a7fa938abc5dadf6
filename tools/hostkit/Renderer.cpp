/*
 * Renders a timeline of events through a plugin and hands each stretch of audio to a sink. Run
 * checks settings and plugin, builds the buffers, then cuts each block into pieces at parameter
 * changes; for every piece it sets parameters, sends MIDI, calls ProcessPiece and then the sink.
 * Buffers, channel counts and the precision flag are members that Run fills before ProcessPiece
 * and FillOutputs use them. Events must arrive sorted by frame, because Run only moves forward
 * through them.
 */
#include "tools/hostkit/Renderer.h"

#include <algorithm>
#include <cstring>

#include "tools/hostkit/Failure.h"

namespace hostkit {

namespace {

constexpr int kMaxChannels = 256;
constexpr int kMaxBlockFrames = 1 << 20;

}  // namespace

int LargestBlock(const std::vector<int>& blockSizes)
{
  int largest = 1;
  for (int size : blockSizes)
    largest = std::max(largest, size);
  return largest;
}

void Renderer::FillOutputs(int frames)
{
  // Noise (or silence) in every output, so a plugin that leaves samples alone shows up.
  for (int c = 0; c < outputCount; ++c)
    for (int i = 0; i < frames; ++i) {
      float value = 0.0f;
      if (noiseFill) {
        // A xorshift generator whose state carries over between pieces; Run does not reset it. The
        // signed value is scaled by 1 / 2^31 into -1 to 1, so a state of 0x40000000 becomes 0.5.
        noiseState ^= noiseState << 13;
        noiseState ^= noiseState >> 17;
        noiseState ^= noiseState << 5;
        value = float(int32_t(noiseState)) * (1.0f / 2147483648.0f);
      }
      if (doublePrecision)
        doubleOutputs[c][i] = value;
      else
        floatOutputs[c][i] = value;
    }
  for (int c = 0; c < inputCount; ++c) {
    // Cleared again for every piece, so anything the plugin wrote into its inputs does not come
    // back to it.
    std::fill(floatInputs[c], floatInputs[c] + frames, 0.0f);
    std::fill(doubleInputs[c], doubleInputs[c] + frames, 0.0);
  }
}

void Renderer::ProcessPiece(Plugin& plugin, int frames)
{
  AEffect* effect = plugin.Effect();
  FillOutputs(frames);
  ++processCalls;
  if (doublePrecision)
    effect->processDoubleReplacing(effect, doubleInputs.data(), doubleOutputs.data(), frames);
  else if (effect->processReplacing && (effect->flags & effFlagsCanReplacing))
    effect->processReplacing(effect, floatInputs.data(), floatOutputs.data(), frames);
  else {
    // The accumulating call adds to what is there: start from silence.
    for (int c = 0; c < outputCount; ++c)
      std::fill(floatOutputs[c], floatOutputs[c] + frames, 0.0f);
    effect->process(effect, floatInputs.data(), floatOutputs.data(), frames);
  }
}

bool Renderer::Run(Plugin& plugin, const std::vector<TimelineEvent>& sortedEvents, const RenderSettings& settings,
                   const RenderSink& sink, std::string* error)
{
  AEffect* effect = plugin.Effect();
  if (settings.blockSizes.empty())
    return Fail(error, "no block sizes given");
  for (int size : settings.blockSizes)
    if (size < 0 || size > kMaxBlockFrames)
      return Fail(error, "block size " + std::to_string(size) + " is out of range");
  // Single zeros are allowed and give process calls without frames, but a list of only zeros would
  // never move position forward.
  if (*std::max_element(settings.blockSizes.begin(), settings.blockSizes.end()) < 1)
    return Fail(error, "block sizes must include one above 0");
  doublePrecision = settings.doublePrecision;
  noiseFill = settings.noiseFill;
  processCalls = 0;
  // These checks come before Resume, so returning here needs no matching Suspend.
  if (doublePrecision && (!(effect->flags & effFlagsCanDoubleReplacing) || !effect->processDoubleReplacing))
    return Fail(error, "the plugin does not offer 64-bit processing");
  if (!doublePrecision && !(effect->processReplacing && (effect->flags & effFlagsCanReplacing)) && !effect->process)
    return Fail(error, "the plugin offers no 32-bit process call");
  if (effect->numInputs > kMaxChannels || effect->numOutputs > kMaxChannels)
    return Fail(error, "the plugin announces too many channels");

  const int maxFrames = LargestBlock(settings.blockSizes);
  const int inputs = effect->numInputs, outputs = effect->numOutputs;
  // Both sample types are allocated whatever the precision, since FillOutputs clears both input
  // sets and the loop fills both views.
  floatBuffers.assign(size_t(inputs + outputs), std::vector<float>(size_t(maxFrames)));
  doubleBuffers.assign(size_t(inputs + outputs), std::vector<double>(size_t(maxFrames)));
  // Pointer arrays keep one slot even without channels: hosts never pass null arrays.
  floatInputs.assign(size_t(std::max(inputs, 1)), nullptr);
  floatOutputs.assign(size_t(std::max(outputs, 1)), nullptr);
  doubleInputs.assign(size_t(std::max(inputs, 1)), nullptr);
  doubleOutputs.assign(size_t(std::max(outputs, 1)), nullptr);
  for (int c = 0; c < inputs + outputs; ++c) {
    // Inputs come first: with 2 inputs and 2 outputs, c = 3 is output 1.
    const size_t slot = size_t(c < inputs ? c : c - inputs);
    (c < inputs ? floatInputs : floatOutputs)[slot] = floatBuffers[size_t(c)].data();
    (c < inputs ? doubleInputs : doubleOutputs)[slot] = doubleBuffers[size_t(c)].data();
  }
  inputCount = inputs;
  outputCount = outputs;

  // Event records live in pools indexed like the timeline, so every record
  // stays untouched until the process call that follows its delivery.
  std::vector<const TimelineEvent*> midi, parameters;
  for (const TimelineEvent& event : sortedEvents)
    (event.kind == TimelineEvent::Parameter ? parameters : midi).push_back(&event);
  // Sized in full now, because a pool that grew later would move records the list already points
  // to. Both pools are indexed by midiNext, so each event leaves its slot in the other pool
  // unused.
  std::vector<VstMidiEvent> midiPool(midi.size());
  std::vector<VstMidiSysexEvent> sysexPool(midi.size());
  std::vector<char> listBytes(sizeof(VstEvents) + sizeof(VstEvent*) * (midi.size() + 2));
  VstEvents* list = reinterpret_cast<VstEvents*>(listBytes.data());
  // The record declares two entries; the list bytes hold room for all of them.
  VstEvent** slots = list->events;

  HostCallback& host = plugin.Host();
  host.SetProcessLevel(settings.processLevel);
  host.SetSamplePosition(0.0);
  host.SetPlaying(true);
  plugin.SetProcessPrecision(doublePrecision);
  plugin.Resume();

  std::vector<const float*> floatView(static_cast<size_t>(outputs));
  std::vector<const double*> doubleView(static_cast<size_t>(outputs));
  bool ok = true;
  size_t midiNext = 0, parameterNext = 0, cursor = 0;
  for (int64_t position = 0; ok && position < settings.totalFrames;) {
    // The sizes are used in turn and repeat: 64, 0, 100 over 150 frames gives blocks of 64, 0 and
    // 86.
    int64_t blockFrames = settings.blockSizes[cursor++ % settings.blockSizes.size()];
    const int64_t blockEnd = position + std::min(blockFrames, settings.totalFrames - position);
    int64_t pieceStart = position;
    for (;;) {
      // Changes due by the start of the piece go in before its MIDI and audio. The next one left
      // lies after pieceStart, so a cut there leaves at least one frame.
      while (parameterNext < parameters.size() && parameters[parameterNext]->frame <= pieceStart) {
        plugin.SetParameter(parameters[parameterNext]->parameter, parameters[parameterNext]->value);
        ++parameterNext;
      }
      int64_t pieceEnd = blockEnd;
      // A block from 0 to 512 with a change at 100 becomes pieces 0 to 100 and 100 to 512; a note
      // at 300 then gets delta 200.
      if (parameterNext < parameters.size() && parameters[parameterNext]->frame < blockEnd)
        pieceEnd = parameters[parameterNext]->frame;

      int32_t count = 0;
      for (; midiNext < midi.size() && midi[midiNext]->frame < pieceEnd; ++midiNext) {
        const TimelineEvent& source = *midi[midiNext];
        // Offsets count from the piece, not the block. The clamp only matters for events before
        // frame 0, as earlier pieces have taken the others.
        const int32_t delta = int32_t(std::max<int64_t>(0, source.frame - pieceStart));
        if (source.kind == TimelineEvent::Midi) {
          VstMidiEvent& record = midiPool[midiNext];
          std::memset(&record, 0, sizeof record);
          record.type = kVstMidiType;
          record.byteSize = int32_t(sizeof record);
          record.deltaFrames = delta;
          std::memcpy(record.midiData, source.midi, 3);
          slots[count++] = reinterpret_cast<VstEvent*>(&record);
        } else {
          VstMidiSysexEvent& record = sysexPool[midiNext];
          std::memset(&record, 0, sizeof record);
          record.type = kVstSysExType;
          record.byteSize = int32_t(sizeof record);
          record.deltaFrames = delta;
          record.dumpBytes = int32_t(source.sysex.size());
          // Points at the event's own bytes without copying, so sortedEvents must stay alive and
          // unchanged during the render.
          record.sysexDump = reinterpret_cast<char*>(const_cast<uint8_t*>(source.sysex.data()));
          slots[count++] = reinterpret_cast<VstEvent*>(&record);
        }
      }
      if (count > 0) {
        list->numEvents = count;
        list->reserved = 0;
        plugin.Dispatch(effProcessEvents, 0, 0, list);
      }

      const int frames = int(pieceEnd - pieceStart);
      host.SetSamplePosition(double(pieceStart));
      ProcessPiece(plugin, frames);
      for (int c = 0; c < outputs; ++c) {
        floatView[size_t(c)] = floatOutputs[size_t(c)];
        doubleView[size_t(c)] = doubleOutputs[size_t(c)];
      }
      // The array for the unused precision is null. The next piece overwrites the samples, so the
      // sink must use or copy them before it returns.
      if (!sink(doublePrecision ? nullptr : floatView.data(), doublePrecision ? doubleView.data() : nullptr, frames)) {
        ok = false;
        break;
      }
      pieceStart = pieceEnd;
      if (pieceStart >= blockEnd)
        break;
    }
    position = blockEnd;
  }

  // Reached after a failed sink too, so the plugin is suspended and the host state reset before
  // the error is returned.
  plugin.Suspend();
  host.SetPlaying(false);
  host.SetProcessLevel(kVstProcessLevelUser);
  if (!ok)
    return Fail(error, "writing the rendered audio failed");
  return true;
}

}  // namespace hostkit
