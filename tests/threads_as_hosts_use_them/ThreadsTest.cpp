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

TEST(ThreadsAsHostsUseThem, AutomationAudioAndEditorTogether)
{
  TamblorHarness h(48000, 256);
  IGraphics* editor = h.plug->Editor();
  std::atomic<bool> stop{false};
  std::atomic<bool> finite{true};

  std::thread audio([&] {
    std::vector<double> l(256), r(256);
    for (int block = 0; block < 4000; ++block)
    {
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
    for (int i = 0; !stop; ++i)
    {
      h.SetParameter(i % 9, static_cast<float>((i % 100) / 100.0));
      h.Controller(20 + i % 3, i % 128);
    }
  });

  // This thread plays the editor's: gestures, dirty collection and painting.
  const IPointerState left{true, false, false, false, false};
  const IBounds whole(0, 0, editor->Width(), editor->Height());
  for (int i = 0; !stop; ++i)
  {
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

  for (int c = 0; c < editor->ControlCount(); ++c)
  {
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
