// Automation from one thread, audio from another and the editor's painting
// and gestures on a third, at the same time: no deadlock, no crash, no NaN,
// and afterwards every control shows its parameter's value.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "tests/instrument_support/TamblorHarness.h"
#include "tests/support/LockWaitWatch.h"

TEST(ThreadsAsHostsUseThem, AutomationAudioAndEditorTogether)
{
  TamblorHarness h(48000, 256);
  IGraphics* editor = h.plug->Editor();
  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};

  std::thread audio([&] {
    std::vector<double> l(256), r(256);
    for (int block = 0; block < 4000; ++block) {
      if (block % 16 == 0)
        h.NoteOn(block % 256);
      h.Process64(256, l.data(), r.data());
      for (double s : l)
        if (!std::isfinite(s))
          finite = false;
    }
    stop = true;
  });
  std::thread automation([&] {
    for (int i = 0; !stop; ++i) {
      h.SetParameter(i % 9, static_cast<float>((i % 100) / 100.0));
      h.Controller(20 + i % 3, i % 128);
    }
  });

  // This thread plays the editor's: gestures, dirty collection and painting.
  const IPointerState left{true, false, false, false, false};
  const IBounds whole(0, 0, editor->Width(), editor->Height());
  for (int i = 0; !stop; ++i) {
    editor->RoutePointerDown(262, 200, &left);
    editor->RoutePointerDrag(262, 200 - i % 40, &left);
    editor->RoutePointerUp(262, 200 - i % 40, &left);
    editor->RoutePointerDown(150, 420, &left);  // the pad
    editor->RoutePointerUp(150, 420, &left);
    IBounds dirty;
    if (editor->CollectDirtyRegion(&dirty))
      editor->PaintRegion(&dirty);
    if (i % 50 == 0)
      editor->PaintRegion(&whole);
  }
  audio.join();
  automation.join();
  EXPECT_TRUE(finite);

  for (int c = 0; c < editor->ControlCount(); ++c) {
    IControl* control = editor->Control(c);
    if (control->ParamIndex() < 0)
      continue;
    // The control's position must give the parameter's value (stepped
    // parameters keep the host's unrounded position in the control).
    IParameter shown = *h.plug->Parameter(control->ParamIndex());
    shown.AssignNormalized(control->Value());
    EXPECT_EQ(shown.Value(), h.plug->Parameter(control->ParamIndex())->Value()) << "control " << c;
  }
}

// The narrow case the stress above finds only now and then, forced: the
// editor thread has moved a knob and waits for plugLock to hand the value to
// the parameter, and automation of that parameter gets in first. When the
// gesture's value lands, the knob must show it again, not the automation's.
TEST(ThreadsAsHostsUseThem, AutomationBetweenAGestureAndItsLockLeavesTheKnobOnTheParameter)
{
  TamblorHarness h(48000, 256);
  IGraphics* editor = h.plug->Editor();
  IControl* knob = editor->Control(1);  // LEVEL
  ASSERT_EQ(knob->ParamIndex(), Tamblor::kLevel);
  const IPointerState left{true, false, false, false, false};
  editor->RoutePointerDown(262, 200, &left);

  LockWaitWatch watch(&h.plug->plugLock);
  h.plug->plugLock.Lock();
  std::atomic<bool> dragged{false};
  std::thread gui([&] {
    editor->RoutePointerDrag(262, 190, &left);  // 10 px up: 0.55
    dragged = true;
  });
  const bool waited = watch.UntilWaiting([&] { return dragged.load(); });
  const double movedByTheGesture = knob->Value();
  h.SetParameter(Tamblor::kLevel, 0.9f);  // the automation, while the gesture waits
  h.plug->plugLock.Unlock();
  gui.join();
  editor->RoutePointerUp(262, 190, &left);

  ASSERT_TRUE(waited);
  EXPECT_DOUBLE_EQ(movedByTheGesture, 0.55);  // the knob had moved before the wait
  EXPECT_DOUBLE_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.55);
  EXPECT_DOUBLE_EQ(knob->Value(), 0.55);
}
