#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/hostkit/ClapPlugin.h"
#include "tools/hostkit/ClapPortBuffers.h"
#include "tools/hostkit/Renderer.h"
#include "tools/hostkit/TempoMap.h"
#include "tools/hostkit/Timeline.h"

namespace hostkit {

// How MIDI notes of the timeline reach a CLAP plugin.
enum class ClapNoteDialect
{
  Preferred,  // the note port's preferred dialect
  Clap,       // note-on/off as CLAP note events (velocity / 127)
  Midi,       // as raw MIDI events
};

struct ClapRenderSettings
{
  RenderSettings base;  // processLevel: offline selects the render extension's offline mode when there is one
  ClapNoteDialect notes = ClapNoteDialect::Preferred;
  const TempoMap* tempo = nullptr;  // null: 120 BPM
};

// Drives an initialised, inactive CLAP plugin through a whole render:
// activate at the sample rate with the block sizes as bounds, then on an audio
// thread of its own start_processing, one process call per block with the
// timeline's events inside it at their frames (notes, MIDI, parameter values
// in plain units), stop_processing; then deactivate. Main thread.
class ClapRenderer
{
public:
  bool Run(ClapPlugin& plugin, double sampleRate, const std::vector<TimelineEvent>& sortedEvents,
           const ClapRenderSettings& settings, const RenderSink& sink, std::string* error);
  int64_t ProcessCalls() const { return processCalls; }
  // Events the plugin pushed during the render, and the first rule they broke.
  const ClapOutputEvents& OutputEvents() const { return output; }

private:
  bool RunBlocks(ClapPlugin& plugin, const std::vector<TimelineEvent>& events, const ClapRenderSettings& settings,
                 bool clapNotes, const RenderSink& sink, std::string* error);

  ClapOutputEvents output;
  int64_t processCalls = 0;
};

// The plain value a normalized 0..1 value means for a parameter: its range, whole numbers when stepped.
double ClapPlainValue(const clap_param_info& info, double normalized);

}  // namespace hostkit
