// A process that has never learnt anything has no controller bindings. This
// program runs alone and touches the table only through the instrument, so
// it sees the table exactly as a host's process starts with it.
#include <gtest/gtest.h>

#include "instrument/ControllerBindings.h"
#include "tests/instrument_support/TamblorHarness.h"

TEST(MidiLearnInAFreshProcess, NoControllerMovesAnythingBeforeOneIsLearnt)
{
  for (int i = 0; i < kBoundParameterCount; ++i)
    EXPECT_EQ(controllerBindings[i].load(), -1) << "parameter " << i;

  TamblorHarness h;
  double before[Tamblor::kParameterCount];
  for (int i = 0; i < Tamblor::kParameterCount; ++i)
    before[i] = h.plug->Parameter(i)->Value();
  for (int cc = 0; cc < 128; ++cc)
    h.Controller(cc, 127);  // bank select (0) included
  for (int i = 0; i < Tamblor::kParameterCount; ++i)
    EXPECT_EQ(h.plug->Parameter(i)->Value(), before[i]) << "parameter " << i;
  EXPECT_EQ(h.Host().automateCount, 0);
}
