// Values and texts handed to controls from another thread while the GUI
// thread paints: no data race, and the last change is never lost.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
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
class RecordingKnob : public IKnobMultiControl
{
public:
  RecordingKnob(IAudioPlugin* plugin, int param) : IKnobMultiControl(plugin, 0, 0, param, IImageStrip())
  {
    bounds = IBounds(0, 0, 50, 50);
  }
  bool Paint(IGraphics*) override
  {
    painted = Value();
    if (afterRead)
      afterRead();
    return true;
  }
  double painted = -1.0;            // GUI thread only
  std::function<void()> afterRead;  // runs inside Paint, once the value is read
};

class RecordingReadout : public ITextControl
{
public:
  RecordingReadout(IAudioPlugin* plugin) : ITextControl(plugin, IBounds(0, 60, 50, 80), ITextStyle(), "0") {}
  bool Paint(IGraphics* graphics) override
  {
    char text[ITextHandover::kCapacity];
    Text(text);
    painted = text;
    if (afterRead)
      afterRead();
    return ITextControl::Paint(graphics);
  }
  std::string painted;              // GUI thread only
  std::function<void()> afterRead;  // runs inside Paint, once the text is read
};

void Tick(IGraphics& editor)
{
  IBounds region;
  if (editor.CollectDirtyRegion(&region))
    editor.PaintRegion(&region);
}

TEST(ControlThreadHandover, PaintingWhileAnotherThreadAppliesValuesLosesNoChange)
{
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
    while (!started)
      std::this_thread::yield();
    // The GUI thread: ticks, and a drag that writes the readout from here too.
    IPointerState left{true, false, false, false, false};
    for (int i = 0; i < 20; ++i) {
      Tick(*editor);
      if (i == 10)
        dragged->PointerDrag(0, 0, 0, -5, &left);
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
    for (int i = 0; i < 3; ++i)
      Tick(*editor);
    EXPECT_EQ(knob->painted, finalValue);
    EXPECT_EQ(readout->painted, expectedText);
  }
}

// The plugin side changes a knob and a readout after their paint has read the
// old value and text but before the paint is over: both must stay dirty, and
// the next tick shows the new ones.
TEST(ControlThreadHandover, AChangeThatLandsDuringAPaintIsPaintedNextTick)
{
  GraphicsTestPlugin plugin;
  MemoryImageEditor* editor = new MemoryImageEditor(&plugin, 100, 100);
  RecordingKnob* knob = new RecordingKnob(&plugin, 0);
  RecordingReadout* readout = new RecordingReadout(&plugin);
  editor->AddControl(knob);
  editor->AddControl(readout);
  plugin.AttachEditor(editor);
  Tick(*editor);
  ASSERT_FALSE(knob->NeedsPaint());
  ASSERT_FALSE(readout->NeedsPaint());

  auto fromThePluginSide = [&](auto change) {
    return [&plugin, change] {
      std::thread pluginSide([&plugin, change] {
        std::lock_guard<IReentrantLock> guard(plugin.plugLock);
        change();
      });
      pluginSide.join();
    };
  };
  knob->afterRead = fromThePluginSide([editor] { editor->ApplyParameterFromPlug(0, 0.75, true); });
  readout->afterRead = fromThePluginSide([readout] { readout->SetText("late"); });
  editor->ApplyParameterFromPlug(0, 0.25, true);
  readout->SetText("early");
  Tick(*editor);
  EXPECT_EQ(knob->painted, 0.25);
  EXPECT_EQ(readout->painted, "early");
  EXPECT_TRUE(knob->NeedsPaint());
  EXPECT_TRUE(readout->NeedsPaint());

  knob->afterRead = nullptr;
  readout->afterRead = nullptr;
  Tick(*editor);
  EXPECT_EQ(knob->painted, 0.75);
  EXPECT_EQ(readout->painted, "late");
  EXPECT_FALSE(knob->NeedsPaint());
  EXPECT_FALSE(readout->NeedsPaint());
}

// A one-way latch: opened by one thread, waited for by another.
class Gate
{
public:
  void Open() { open = true; }
  void Wait() const
  {
    while (!open)
      std::this_thread::yield();
  }

private:
  std::atomic<bool> open{false};
};

// Routes the handover's step hook to the test that is running; set before its
// threads start and cleared after they are joined.
std::function<void(const ITextHandover*, ITextHandover::Step)> onStep;

class TextHandoverSteps : public ::testing::Test
{
protected:
  void Install(std::function<void(const ITextHandover*, ITextHandover::Step)> f)
  {
    onStep = std::move(f);
    ITextHandover::SetStepHook([](const ITextHandover* h, ITextHandover::Step step) { onStep(h, step); });
  }
  void TearDown() override
  {
    ITextHandover::SetStepHook(nullptr);
    onStep = nullptr;
  }
  std::string Read(const ITextHandover& text)
  {
    char out[ITextHandover::kCapacity];
    text.Load(out);
    return out;
  }
  // Longer than half the storage, so that half a copy of one and half of the
  // other is neither.
  const std::string a = std::string(120, 'a'), b = std::string(120, 'b');
};

// A whole write lands while a reader has copied half the old text: the reader
// must notice and read again instead of answering half of each.
TEST_F(TextHandoverSteps, AReadOvertakenHalfwayByAWriteReadsAgain)
{
  ITextHandover text(a.c_str());
  std::atomic<int> overtaken{0};
  Install([&](const ITextHandover* h, ITextHandover::Step step) {
    if (h != &text || step != ITextHandover::Step::kReadHalfDone || overtaken++ > 0)
      return;
    std::thread writer([&] { text.Store(b.c_str()); });
    writer.join();
  });
  const std::string got = Read(text);
  EXPECT_EQ(overtaken.load(), 2);  // the first copy, then the one that was not overtaken
  EXPECT_EQ(got, b);
}

// A reader that arrives while a writer is halfway waits for the whole text.
TEST_F(TextHandoverSteps, AReadDuringAWriteWaitsForTheWholeText)
{
  ITextHandover text(a.c_str());
  Gate writerHalfway, readerWaited;
  Install([&](const ITextHandover* h, ITextHandover::Step step) {
    if (h != &text)
      return;
    if (step == ITextHandover::Step::kWriteHalfDone) {
      writerHalfway.Open();
      readerWaited.Wait();
    }
    if (step == ITextHandover::Step::kReadWaits)
      readerWaited.Open();
  });
  std::thread writer([&] { text.Store(b.c_str()); });
  writerHalfway.Wait();
  const std::string got = Read(text);
  readerWaited.Open();  // a reader that did not wait must not leave the writer stuck
  writer.join();
  EXPECT_EQ(got, b);
}

// A second writer that arrives while the first is halfway waits its turn, so
// the text ends as the second one whole.
TEST_F(TextHandoverSteps, TwoWritersTakeTurns)
{
  ITextHandover text("start");
  Gate firstHalfway, secondWaited;
  std::atomic<bool> firstSeen{false};
  Install([&](const ITextHandover* h, ITextHandover::Step step) {
    if (h != &text)
      return;
    if (step == ITextHandover::Step::kWriteHalfDone && !firstSeen.exchange(true)) {
      firstHalfway.Open();
      secondWaited.Wait();
    }
    if (step == ITextHandover::Step::kWriteWaits)
      secondWaited.Open();
  });
  std::thread first([&] { text.Store(a.c_str()); });
  firstHalfway.Wait();
  std::thread second([&] { text.Store(b.c_str()); });
  second.join();
  secondWaited.Open();  // a second writer that did not wait must not leave the first stuck
  first.join();
  EXPECT_EQ(Read(text), b);
}

}  // namespace
