#pragma once
#include <string>
#include <vector>

#include "core/IAudioPlugin.h"

// A plugin that records what the editor tells it. Parameters: 0 a double
// 0..1 (step 0.0001, label "ms"), 1 a bool, 2 an int -12..12, 3 an enum with
// the texts "sine" and "square".
class GraphicsTestPlugin : public IAudioPlugin
{
public:
  GraphicsTestPlugin();

  void HostBeginEdit(int index) override;
  void HostAutomate(int index, double normalized) override;
  void HostEndEdit(int index) override;
  void HostPresetsChanged() override {}
  int HostSamplePosition() override { return 0; }
  double HostTempo() override { return 120.0; }
  void HostTimeSignature(int* n, int* d) override
  {
    *n = 4;
    *d = 4;
  }
  void HostTransport(ITransportInfo*) override {}
  void EditorResized(int width, int height) override;
  bool SendMidiToHost(IMidiEvent*) override { return false; }

  // "begin 0", "automate 0 0.25", "end 0", "resized 10 20" in call order.
  std::vector<std::string> calls;
};
