// Values and texts handed to controls from another thread while the GUI
// thread paints: no data race, and the last change is never lost.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "graphics/IKnobMultiControl.h"
#include "graphics/ITextControl.h"
#include "graphics/ITextHandover.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "tests/graphics_support/MemoryImageEditor.h"

namespace {

// Remembers what its last paint showed.
class RecordingKnob : public IKnobMultiControl {
public:
  RecordingKnob(IAudioPlugin* plugin, int param) : IKnobMultiControl(plugin, 0, 0, param, IImageStrip()) {
    bounds = IBounds(0, 0, 50, 50);
  }
  bool Paint(IGraphics*) override {
    painted = Value();
    return true;
  }
  double painted = -1.0;  // GUI thread only
};

class RecordingReadout : public ITextControl {
public:
  RecordingReadout(IAudioPlugin* plugin) : ITextControl(plugin, IBounds(0, 60, 50, 80), ITextStyle(), "0") {}
  bool Paint(IGraphics* graphics) override {
    char text[ITextHandover::kCapacity];
    Text(text);
    painted = text;
    return ITextControl::Paint(graphics);
  }
  std::string painted;  // GUI thread only
};

void Tick(IGraphics& editor) {
  IBounds region;
  if (editor.CollectDirtyRegion(&region)) editor.PaintRegion(&region);
}

TEST(ControlThreadHandover, PaintingWhileAnotherThreadAppliesValuesLosesNoChange) {
  GraphicsTestPlugin plugin;
  MemoryImageEditor* editor = new MemoryImageEditor(&plugin, 100, 100);
  RecordingKnob* knob = new RecordingKnob(&plugin, 0);
  RecordingKnob* dragged = new RecordingKnob(&plugin, 2);
  RecordingReadout* readout = new RecordingReadout(&plugin);
  dragged->SetValueReadout(readout);
  editor->AddControl(knob);
  editor->AddControl(dragged);
  editor->AddControl(readout);
  plugin.AttachEditor(editor);

  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> started{false};
    const double finalValue = (round % 7) / 7.0;
    char finalText[32];
    std::snprintf(finalText, sizeof finalText, "%d", round);
    // The plugin side: automation and a MIDI-learn readout text, under plugLock.
    std::thread pluginSide([&] {
      started = true;
      for (int i = 0; i < 50; ++i) {
        std::lock_guard<IReentrantLock> guard(plugin.plugLock);
        editor->ApplyParameterFromPlug(0, (i % 10) / 10.0, true);
        readout->SetText(i % 2 ? "x" : "y");
      }
      std::lock_guard<IReentrantLock> guard(plugin.plugLock);
      editor->ApplyParameterFromPlug(0, finalValue, true);
      readout->SetText(finalText);
    });
    while (!started) std::this_thread::yield();
    // The GUI thread: ticks, and a drag that writes the readout from here too.
    IPointerState left{true, false, false, false, false};
    for (int i = 0; i < 20; ++i) {
      Tick(*editor);
      if (i == 10) dragged->PointerDrag(0, 0, 0, -5, &left);
    }
    pluginSide.join();
    // Whatever the last paint showed (and whichever writer came last), a
    // stale picture must still be dirty.
    char current[ITextHandover::kCapacity];
    readout->Text(current);
    const std::string expectedText = current;
    if (knob->painted != finalValue) {
      EXPECT_TRUE(knob->NeedsPaint()) << round;
    }
    if (readout->painted != expectedText) {
      EXPECT_TRUE(readout->NeedsPaint()) << round;
    }
    for (int i = 0; i < 3; ++i) Tick(*editor);
    EXPECT_EQ(knob->painted, finalValue);
    EXPECT_EQ(readout->painted, expectedText);
  }
}

TEST(ControlThreadHandover, ConcurrentWritersNeverTearTheText) {
  ITextHandover text("start");
  const std::string a(100, 'a'), b(60, 'b');
  std::atomic<int> running{2};
  auto writer = [&](const std::string& s) {
    for (int i = 0; i < 2000; ++i) text.Store(s.c_str());
    --running;
  };
  std::thread w1(writer, a), w2(writer, b);
  int loads = 0;
  while (running > 0 || loads == 0) {
    char out[ITextHandover::kCapacity];
    text.Load(out);
    const std::string got(out);
    ASSERT_TRUE(got == a || got == b || got == "start") << got;
    ++loads;
  }
  w1.join();
  w2.join();
}

}  // namespace
