// Which control takes a pointer or key event, capture between press and
// release, and the begin / end edit framing the plugin hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/IControl.h"
#include "tests/graphics_support/GraphicsTestPlugin.h"
#include "tests/graphics_support/MemoryImageEditor.h"

namespace {

// Logs every handler call as "<name>:<event>".
class ProbeControl : public IControl
{
public:
  ProbeControl(IAudioPlugin* plugin, const char* probeName, IBounds b, int param, std::vector<std::string>* sink)
      : IControl(plugin, b, param), name(probeName), log(sink)
  {}
  void PointerDown(int x, int y, const IPointerState*) override { Log("down", x, y); }
  void PointerUp(int x, int y, const IPointerState*) override { Log("up", x, y); }
  void PointerDrag(int x, int y, int dx, int dy, const IPointerState*) override
  {
    // One drag makes two log entries, the position and then the movement, so expected lists need
    // both.
    Log("drag", x, y);
    log->push_back(name + ":delta " + std::to_string(dx) + "," + std::to_string(dy));
  }
  void DoubleClick(int x, int y, const IPointerState*) override { Log("double", x, y); }
  // The answer comes from answerKeys, so a test can let the control refuse a key; the key is
  // logged either way.
  bool KeyPress(int, int, int key) override
  {
    log->push_back(name + ":key " + std::to_string(key));
    return answerKeys;
  }
  void PointerHover(int x, int y, const IPointerState*) override { Log("hover", x, y); }
  void PointerLeave() override { log->push_back(name + ":leave"); }
  bool Paint(IGraphics*) override { return true; }
  void Log(const char* what, int x, int y)
  {
    log->push_back(name + ":" + what + " " + std::to_string(x) + "," + std::to_string(y));
  }

  std::string name;
  std::vector<std::string>* log;
  bool answerKeys = true;
};

class Routing : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The order of adding fixes the indices that FindControlAt, CapturedControl and HoverControl
    // answer: 0 background, 1 knob, 2 overlap. Adding a control in front of these would shift the
    // numbers throughout the tests. The background has parameter -1, so pressing it begins no
    // edit.
    background = Add("bg", IBounds(0, 0, 100, 100), -1);
    knob = Add("knob", IBounds(10, 10, 30, 30), 0);
    overlap = Add("over", IBounds(20, 20, 40, 40), 2);  // added later: on top of the knob
  }
  ProbeControl* Add(const char* name, IBounds b, int param)
  {
    ProbeControl* c = new ProbeControl(&plugin, name, b, param, &log);
    editor.AddControl(c);
    return c;
  }
  // Handler calls and plugin calls merged in order.
  std::vector<std::string> Events()
  {
    // Plugin calls are appended after all handler entries, whatever the real timing was. Expected
    // lists therefore end with their begin and end entries, and a test that cares when an edit
    // ended has to look at plugin.calls at that moment.
    std::vector<std::string> all = log;
    all.insert(all.end(), plugin.calls.begin(), plugin.calls.end());
    return all;
  }

  GraphicsTestPlugin plugin;
  MemoryImageEditor editor{&plugin, 100, 100};
  // The controls keep a pointer to this vector, and it is destroyed before the editor declared
  // above it, so a probe must not log from a destructor.
  std::vector<std::string> log;
  IPointerState left{true, false, false, false, false};
  ProbeControl* background = nullptr;
  ProbeControl* knob = nullptr;
  ProbeControl* overlap = nullptr;
};

TEST_F(Routing, FindControlAtPrefersTheLastAddedAndSkipsHiddenAndDimmed)
{
  // The point 15,15 lies in the knob alone, while 25,25 lies in both the knob and the overlap,
  // where the later one wins.
  EXPECT_EQ(editor.FindControlAt(15, 15, false), 1);
  EXPECT_EQ(editor.FindControlAt(25, 25, false), 2);
  EXPECT_EQ(editor.FindControlAt(30, 30, false), 2);  // right/bottom exclusive for the knob
  EXPECT_EQ(editor.FindControlAt(50, 50, false), 0);  // bare background
  // The background spans 0 to 100 and its right edge is exclusive, so x = 100 is already outside
  // and the answer is -1.
  EXPECT_EQ(editor.FindControlAt(100, 50, false), -1);
  EXPECT_EQ(editor.FindControlAt(-1, 0, false), -1);

  overlap->SetHidden(true);
  EXPECT_EQ(editor.FindControlAt(25, 25, false), 1);
  overlap->SetHidden(false);
  overlap->SetDimmed(true);
  EXPECT_EQ(editor.FindControlAt(25, 25, false), 1);
  // The last argument lets dimmed controls be found, but only those that have asked for it with
  // SetHoverWhileDimmed. The overlap has not done so yet, so the knob beneath it still answers.
  EXPECT_EQ(editor.FindControlAt(25, 25, true), 1);
  overlap->SetHoverWhileDimmed(true);
  EXPECT_EQ(editor.FindControlAt(25, 25, true), 2);
  EXPECT_EQ(editor.FindControlAt(25, 25, false), 1);
}

TEST_F(Routing, PressDragReleaseFramesTheEditAndKeepsTheCapture)
{
  editor.RoutePointerDown(15, 15, &left);
  EXPECT_EQ(editor.CapturedControl(), 1);
  editor.RoutePointerDrag(15, 15, &left);  // same pixel: nothing
  editor.RoutePointerDrag(16, 12, &left);
  editor.RoutePointerDrag(90, 90, &left);  // over the background, still the knob
  editor.RoutePointerUp(200, -5, &left);   // outside the editor: still the knob
  EXPECT_EQ(editor.CapturedControl(), -1);
  editor.RoutePointerDrag(20, 20, &left);  // no capture: nothing
  // Each delta is measured from the previous event, not from the press: 16-15 and 12-15 give 1,-3,
  // then 90-16 and 90-12 give 74,78. The drag on the same pixel leaves no entry at all.
  const std::vector<std::string> expected = {
      "knob:down 15,15",  "knob:drag 16,12", "knob:delta 1,-3", "knob:drag 90,90",
      "knob:delta 74,78", "knob:up 200,-5",  "begin 0",         "end 0"};
  EXPECT_EQ(Events(), expected);
}

TEST_F(Routing, BackgroundPressCapturesButTellsThePluginNothing)
{
  editor.RoutePointerDown(50, 50, &left);
  // Index 0 is a real capture; only -1 means none, so a test for "greater than zero" would lose
  // the background.
  EXPECT_EQ(editor.CapturedControl(), 0);
  editor.RoutePointerUp(15, 15, &left);  // released over the knob: goes to the background
  EXPECT_EQ(log, (std::vector<std::string>{"bg:down 50,50", "bg:up 15,15"}));
  EXPECT_TRUE(plugin.calls.empty());
}

TEST_F(Routing, EventsOutsideEveryControlAreIgnored)
{
  editor.RoutePointerDown(150, 150, &left);
  EXPECT_EQ(editor.CapturedControl(), -1);
  editor.RoutePointerUp(150, 150, &left);
  EXPECT_FALSE(editor.RouteDoubleClick(150, 150, &left));
  EXPECT_FALSE(editor.RouteKeyPress(150, 150, KeySpace));
  EXPECT_TRUE(Events().empty());
}

TEST_F(Routing, DoubleClickIsAPressOnlyWhenTheControlAsksForIt)
{
  EXPECT_FALSE(editor.RouteDoubleClick(15, 15, &left));
  EXPECT_EQ(editor.CapturedControl(), -1);
  // With this set the control gets PointerDown in place of DoubleClick. That is why the list below
  // holds a single "double" entry, from the first call, followed by the "down" of the second.
  knob->SetDoubleClickAsPress(true);
  EXPECT_TRUE(editor.RouteDoubleClick(15, 15, &left));
  EXPECT_EQ(editor.CapturedControl(), 1);
  editor.RoutePointerUp(15, 15, &left);
  // Taken as a press it begins a gesture, and the release that follows ends it.
  const std::vector<std::string> expected = {"knob:double 15,15", "knob:down 15,15", "knob:up 15,15", "begin 0",
                                             "end 0"};
  EXPECT_EQ(Events(), expected);
}

TEST_F(Routing, AReleaseWithoutAPressEndsNoEdit)
{
  editor.RoutePointerDown(15, 15, &left);
  editor.RoutePointerUp(15, 15, &left);
  editor.RouteDoubleClick(15, 15, &left);  // not a press: the release after it has nothing to end
  editor.RoutePointerUp(15, 15, &left);
  // Two releases reached the knob but just one edit was begun, so there is one end. An unmatched
  // "end" would break the pairing the plugin relies on.
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"begin 0", "end 0"}));
}

TEST_F(Routing, ALostCaptureReleasesTheControlAndEndsItsEditAtOnce)
{
  editor.RoutePointerDown(15, 15, &left);
  editor.RoutePointerDrag(12, 11, &left);
  // The control is sent a release at the last known pointer position, 12,11 from the drag, since
  // losing the capture brings no coordinates of its own.
  editor.RouteCaptureLost();
  EXPECT_EQ(editor.CapturedControl(), -1);
  // Checked before any further event, because Events() could not show that the end came at once
  // and not with the late release.
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"begin 0", "end 0"}));
  // What follows goes to the control under the pointer, and the late release ends nothing.
  EXPECT_EQ(editor.FindControlAt(35, 35, false), 2);
  EXPECT_TRUE(editor.RouteKeyPress(35, 35, KeySpace));
  // With no capture left, the release goes to whatever lies under 12,11, which is the knob again.
  // It hears a second "up", but the plugin hears no second "end".
  editor.RoutePointerUp(12, 11, &left);
  editor.RouteCaptureLost();  // nothing captured: nothing happens
  const std::vector<std::string> expected = {"knob:down 15,15", "knob:drag 12,11", "knob:delta -3,-4", "knob:up 12,11",
                                             "over:key 0",      "knob:up 12,11",   "begin 0",          "end 0"};
  EXPECT_EQ(Events(), expected);
}

TEST_F(Routing, NewPressOrDoubleClickClearsAnOldCapture)
{
  editor.RoutePointerDown(15, 15, &left);
  editor.RoutePointerDown(35, 35, &left);  // release never arrived
  EXPECT_EQ(editor.CapturedControl(), 2);
  // The background does not take double clicks as presses, so the old capture is dropped and no
  // new one replaces it.
  editor.RouteDoubleClick(50, 50, &left);
  EXPECT_EQ(editor.CapturedControl(), -1);
}

TEST_F(Routing, KeysGoToControlsAboveTheBackgroundOnly)
{
  EXPECT_FALSE(editor.RouteKeyPress(50, 50, KeyUp));  // background: not even asked
  EXPECT_TRUE(editor.RouteKeyPress(15, 15, KeyLetterA + 2));
  knob->answerKeys = false;
  EXPECT_FALSE(editor.RouteKeyPress(15, 15, KeyDigit0));
  // The refused key is in the log too: a false answer changes what RouteKeyPress returns, not
  // whether the control is asked. The numbers also pin the key codes: 17 is KeyLetterA + 2, so
  // KeyLetterA is 15, and KeyDigit0 is 5.
  EXPECT_EQ(log, (std::vector<std::string>{"knob:key 17", "knob:key 5"}));
}

TEST_F(Routing, HoverIsOffUntilEnabledThenTracksAndLeaves)
{
  EXPECT_FALSE(editor.RouteHover(15, 15, &left));
  EXPECT_TRUE(log.empty());
  editor.SetHoverEnabled(true);
  EXPECT_TRUE(editor.RouteHover(15, 15, &left));
  EXPECT_TRUE(editor.RouteHover(16, 16, &left));  // same control: no leave
  EXPECT_TRUE(editor.RouteHover(35, 35, &left));  // to another: the old one leaves
  EXPECT_EQ(editor.HoverControl(), 2);
  editor.RouteLeave();
  EXPECT_EQ(editor.HoverControl(), -1);
  // On a change of control the new one hears its hover before the old one hears the leave.
  // RouteLeave then tells all three controls in index order, not just the hovered one, so the knob
  // is told twice.
  const std::vector<std::string> expected = {"knob:hover 15,15", "knob:hover 16,16", "over:hover 35,35", "knob:leave",
                                             "bg:leave",         "knob:leave",       "over:leave"};
  EXPECT_EQ(log, expected);
}

TEST(RoutingEmpty, NoControlsMeansNothingIsFound)
{
  GraphicsTestPlugin plugin;
  MemoryImageEditor editor(&plugin, 10, 10);
  IPointerState state;
  EXPECT_EQ(editor.FindControlAt(1, 1, false), -1);
  // The lookup finds -1 here, which must not be used as an index into the empty list of controls.
  editor.RoutePointerDown(1, 1, &state);
  EXPECT_EQ(editor.CapturedControl(), -1);
}

}  // namespace
