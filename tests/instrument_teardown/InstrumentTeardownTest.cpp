// Closing an instance: the editor and its controls go while the instrument
// they show (the voice, the lamp counters) is still whole.
#include <gtest/gtest.h>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "instrument/Tamblor.h"
#include "tests/instrument_support/TamblorHarness.h"

namespace {
// A control that, as it is destroyed, notes whether its plugin is still the
// instrument: once the instrument's destructor has finished, its members (the
// voice, the lamp counters) are gone and the object is only a plugin base.
class TeardownProbe : public IControl
{
public:
  TeardownProbe(IAudioPlugin* plugin, bool* instrumentWhole)
      : IControl(plugin, IBounds(0, 0, 1, 1)), instrumentWhole(instrumentWhole)
  {}
  ~TeardownProbe() override { *instrumentWhole = dynamic_cast<const Tamblor*>(Plugin()) != nullptr; }
  bool Paint(IGraphics*) override { return true; }

private:
  bool* instrumentWhole;
};
}  // namespace

TEST(InstrumentTeardown, EffCloseDestroysTheControlsBeforeTheInstrument)
{
  bool instrumentWhole = false;
  {
    TamblorHarness h;
    IGraphics* editor = h.plug->Editor();
    ASSERT_NE(editor, nullptr);
    editor->AddControl(new TeardownProbe(h.plug, &instrumentWhole));
  }  // effClose
  EXPECT_TRUE(instrumentWhole) << "a control outlived the instrument it shows";
}
