// The repaint cycle: which region a tick collects, which controls a paint
// reaches, and how repaintAgain keeps plugin-side changes visible.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/IControl.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "tests/graphics_support/MemoryImageEditor.h"

namespace {

// Counts paint calls instead of drawing, so the tests can drive the repaint cycle on an in-memory
// editor and see which controls were reached. A test changes or marks controls, then calls Tick,
// or runs its two halves by hand to slip a change between collecting and painting. Results are
// read from the paint counts, the dirty flags and the list of presented regions. Controls start
// dirty, so several tests spend their first ticks settling them before the change they are about.
class CountingControl : public IControl
{
public:
  CountingControl(IAudioPlugin* plugin, IBounds b, int param = -1) : IControl(plugin, b, param) {}
  bool Paint(IGraphics*) override
  {
    ++paints;
    return true;
  }
  int paints = 0;
};

class DirtyCycle : public ::testing::Test
{
protected:
  CountingControl* Add(IBounds b, int param = -1)
  {
    CountingControl* c = new CountingControl(&plugin, b, param);
    editor.AddControl(c);
    return c;
  }
  // One timer tick of the window: collect, then paint what was collected.
  bool Tick()
  {
    IBounds region;
    if (!editor.CollectDirtyRegion(&region))
      return false;
    editor.PaintRegion(&region);
    return true;
  }

  // Declared before the editor because the editor is built with its address; members are destroyed
  // in reverse, so the plugin also outlives the editor.
  GraphicsTestPlugin plugin;
  MemoryImageEditor editor{&plugin, 100, 100};
};

TEST_F(DirtyCycle, NoControlsPaintsAndPresentsNothing)
{
  const IBounds r(0, 0, 10, 10);
  EXPECT_TRUE(editor.PaintRegion(&r));
  EXPECT_TRUE(editor.presented.empty());
}

TEST_F(DirtyCycle, RegionIsTheUnionOfDirtyControlsAndATickWithNothingDirtyPaintsNothing)
{
  CountingControl* a = Add(IBounds(10, 10, 20, 20));
  CountingControl* b = Add(IBounds(50, 40, 60, 70));
  CountingControl* c = Add(IBounds(80, 80, 90, 90));
  ASSERT_TRUE(Tick());  // new controls start dirty
  EXPECT_EQ(editor.presented.back(), IBounds(10, 10, 90, 90));

  a->MarkDirty(false);
  b->MarkDirty(false);
  IBounds region;
  EXPECT_TRUE(editor.CollectDirtyRegion(&region));
  // The smallest box around both: left and top 10 from a, right 60 and bottom 70 from b. The empty
  // space between them is included.
  EXPECT_EQ(region, IBounds(10, 10, 60, 70));
  editor.PaintRegion(&region);
  EXPECT_EQ(c->paints, 1);  // outside the region: not painted again
  EXPECT_FALSE(c->IsDirty());

  const size_t presents = editor.presented.size();
  const int paints = a->paints + b->paints + c->paints;
  EXPECT_FALSE(Tick());
  EXPECT_EQ(editor.presented.size(), presents);
  EXPECT_EQ(a->paints + b->paints + c->paints, paints);
}

TEST_F(DirtyCycle, EveryControlIsMarkedPaintedHiddenAndOutsideOnesToo)
{
  CountingControl* hidden = Add(IBounds(0, 0, 10, 10));
  CountingControl* far = Add(IBounds(90, 90, 95, 95));
  hidden->SetHidden(true);  // raises repaintAgain as well
  const IBounds region(0, 0, 20, 20);
  editor.PaintRegion(&region);
  EXPECT_EQ(hidden->paints, 0);
  EXPECT_EQ(far->paints, 0);
  EXPECT_TRUE(hidden->IsDirty());  // repaintAgain: one more cycle
  EXPECT_FALSE(far->IsDirty());
  // No new change is made in between, so this second pass uses up the extra cycle and the hidden
  // control ends clean.
  editor.PaintRegion(&region);
  EXPECT_FALSE(hidden->IsDirty());
  // Both calls presented although neither painted a control, unlike the editor without controls,
  // which presents nothing.
  EXPECT_EQ(editor.presented.size(), 2u);
}

TEST_F(DirtyCycle, ControlTouchingTheRegionsRightEdgeIsStillPainted)
{
  CountingControl* touching = Add(IBounds(20, 0, 30, 10));
  CountingControl* below = Add(IBounds(0, 20, 10, 30));
  CountingControl* beyond = Add(IBounds(21, 0, 30, 10));
  // The comparison includes the edge: a left or top of 20 still meets a right or bottom of 20,
  // while 21 is one pixel too far.
  const IBounds region(0, 0, 20, 20);
  editor.PaintRegion(&region);
  EXPECT_EQ(touching->paints, 1);
  EXPECT_EQ(below->paints, 1);
  EXPECT_EQ(beyond->paints, 0);
}

TEST_F(DirtyCycle, PluginValueStaysDirtyForExactlyOneMoreCycle)
{
  CountingControl* knob = Add(IBounds(0, 0, 10, 10), 0);
  Tick();
  knob->ApplyPlugValue(0.3);  // first value: adopted as default, nothing marked
  EXPECT_FALSE(knob->IsDirty());
  EXPECT_FALSE(knob->RepaintAgain());
  knob->ApplyPlugValue(0.6);
  EXPECT_TRUE(knob->IsDirty());
  EXPECT_TRUE(Tick());
  EXPECT_TRUE(Tick());  // the extra cycle
  EXPECT_FALSE(Tick());
  // One paint from the first tick and two for the value 0.6.
  EXPECT_EQ(knob->paints, 3);
  knob->ApplyPlugValue(0.6);  // equal value: nothing
  EXPECT_FALSE(Tick());
}

TEST_F(DirtyCycle, ValueArrivingBetweenCollectAndPaintIsPaintedNextTick)
{
  CountingControl* lamp = Add(IBounds(0, 0, 10, 10));
  // The first value is adopted without marking anything, so it is spent here. Otherwise the 0.0
  // below would be the first one and the collection would find nothing.
  lamp->ApplyPlugValue(1.0);
  Tick();
  Tick();
  IBounds region;
  lamp->ApplyPlugValue(0.0);
  ASSERT_TRUE(editor.CollectDirtyRegion(&region));
  lamp->ApplyPlugValue(1.0);  // lands after the collection
  editor.PaintRegion(&region);
  EXPECT_TRUE(lamp->IsDirty());
  EXPECT_TRUE(Tick());
}

TEST_F(DirtyCycle, MarkAllDirtyRepaintsTheWholeEditor)
{
  Add(IBounds(0, 0, 100, 100));
  Add(IBounds(5, 5, 10, 10));
  Tick();
  // Adding a control asks for one paint only, with no extra cycle as after a plugin value.
  EXPECT_FALSE(Tick());
  editor.MarkAllDirty();
  EXPECT_TRUE(Tick());
  EXPECT_EQ(editor.presented.back(), IBounds(0, 0, 100, 100));
}

}  // namespace
