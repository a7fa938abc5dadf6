/*
 * These tests follow parameter values from the plugin to the controls of an attached editor.
 * ProbeControl logs each value it is handed, so the tests can compare the exact sequence after
 * attaching, refreshing and recalling a preset. Controls are added before AttachEditor, which
 * pushes the current values to them and passes ownership of the editor to the plugin.
 */
#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "tests/support/RecordingPlugin.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A control that keeps every value the plugin side hands it.
class ProbeControl : public IControl
{
public:
  ProbeControl(IAudioPlugin* plugin, int paramIndex, std::vector<double>* seen)
      : IControl(plugin, IBounds(0, 0, 10, 10), paramIndex), seen(seen)
  {}
  bool Paint(IGraphics* /*graphics*/) override { return true; }
  void ApplyPlugValue(double v) override
  {
    // Logged before forwarding, so the list holds the value as handed over, whatever the base
    // class then does with it.
    seen->push_back(v);
    IControl::ApplyPlugValue(v);
  }

private:
  // Not owned. In these tests the vector is destroyed before the plugin that deletes the controls,
  // so a destructor added here must not use it.
  std::vector<double>* seen;
};

struct Instrument : RecordingPlugin
{
  Instrument() : RecordingPlugin(TamblorConfig()) { SetupTamblorParameters(*this); }
};

}  // namespace

TEST(EditorAttachment, AttachShowsNormalizedValuesAndMakesTheBackBuffer)
{
  Instrument plugin;
  plugin.Parameter(kTune)->SetValue(6.0);  // normalized 0.75
  std::vector<double> tuneSeen;
  std::vector<double> levelSeen;
  IGraphics* editor = new IGraphics(&plugin, 336, 511, 25);
  editor->AddControl(new ProbeControl(&plugin, kTune, &tuneSeen));
  editor->AddControl(new ProbeControl(&plugin, kLevel, &levelSeen));

  plugin.AttachEditor(editor);
  EXPECT_EQ(plugin.Editor(), editor);
  EXPECT_NE(editor->BackBuffer(), nullptr);
  // The range -12..12 maps 6 to (6 + 12) / 24 = 0.75. The list has one entry, so attaching
  // delivers the value exactly once.
  EXPECT_EQ(tuneSeen, std::vector<double>{0.75});
  EXPECT_EQ(levelSeen, std::vector<double>{0.5});

  // Refreshing hands over plain values; the editor normalizes them itself.
  plugin.Parameter(kTune)->SetValue(-12.0);
  plugin.RefreshParamControls();
  EXPECT_EQ(tuneSeen, (std::vector<double>{0.75, 0.0}));

  plugin.AttachEditor(nullptr);
  EXPECT_EQ(plugin.Editor(), editor) << "a null editor changes nothing";
  // The plugin deletes the editor (and with it the controls); ASan reports a leak otherwise.
}

TEST(EditorAttachment, RecallRefreshesTheEditor)
{
  Instrument plugin;
  AddTamblorInitPreset(plugin);
  std::vector<double> seen;
  IGraphics* editor = new IGraphics(&plugin, 100, 100, 25);
  editor->AddControl(new ProbeControl(&plugin, kFine, &seen));
  plugin.AttachEditor(editor);
  plugin.Parameter(kFine)->SetValue(100.0);
  // Drops the value logged on attaching, so what remains comes from the recall alone.
  seen.clear();
  ASSERT_TRUE(plugin.RecallPreset(0));
  EXPECT_EQ(seen, std::vector<double>{0.5}) << "Fine 0 of -100..100";
}
