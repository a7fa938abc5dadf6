// The Linux plugin's editor, as the instrument builds it, answers every
// dialog request with "not available": no answer from a message box, no file,
// no colour, no web page, no menu choice, and nothing it was handed changes.
#include <gtest/gtest.h>

#include <string>

#include "graphics/IArgbColor.h"
#include "graphics/IChoiceMenu.h"
#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "tests/instrument_support/TamblorHarness.h"

namespace {
// Calls the editor's dialog requests directly and checks both the answers and the arguments
// afterwards, then right-clicks the instrument's controls one after another. Each test builds its
// own harness and reaches the editor through EditorOf, so nothing carries over between them.
constexpr int kMessageBoxYesNo = 4;  // MB_YESNO; 0 is no button's answer

IGraphics& EditorOf(TamblorHarness& h)
{
  IGraphics* editor = h.plug->Editor();
  EXPECT_NE(editor, nullptr);
  return *editor;
}
}  // namespace

TEST(DialogsOutsideWindows, EachDialogAnswersNotAvailableAndLeavesItsArgumentsAlone)
{
  TamblorHarness h;
  IGraphics& editor = EditorOf(h);

  EXPECT_EQ(editor.ShowMessage("Clear every binding?", "Velmoran Dromka", kMessageBoxYesNo), 0);

  std::string fileName = "kick.fxp";
  std::string folder = "/home/user/presets/";
  editor.ChooseFile(fileName, 1, folder, "fxp fxb");
  EXPECT_EQ(fileName, "") << "an empty name is how a caller learns that no file was chosen";
  EXPECT_EQ(folder, "/home/user/presets/");
  // The first call emptied the name, so it is filled again inside the argument, before the call
  // runs. An empty result therefore comes from this call, which also covers a null extension list.
  editor.ChooseFile(fileName = "kick.fxp", 0, folder, nullptr);
  EXPECT_EQ(fileName, "");

  // Four different values, so a changed or swapped channel shows up below.
  IArgbColor colour(200, 10, 20, 30);
  EXPECT_FALSE(editor.ChooseColour(&colour, "Lamp colour"));
  EXPECT_EQ(colour.alpha, 200);
  EXPECT_EQ(colour.red, 10);
  EXPECT_EQ(colour.green, 20);
  EXPECT_EQ(colour.blue, 30);

  EXPECT_FALSE(editor.OpenWebAddress("https://example.invalid/", "Velmoran", nullptr, nullptr));
  EXPECT_FALSE(editor.OpenWebAddress("https://example.invalid/", "Velmoran", "Open the manual?", "No connection"));

  // The menu has entries, so the null answer can't be put down to an empty menu.
  IChoiceMenu menu;
  menu.AddEntry("off");
  menu.AddEntry("on");
  IBounds anchor(10, 10, 40, 20);
  EXPECT_EQ(editor.ShowChoiceMenu(&menu, &anchor), nullptr);
  EXPECT_EQ(menu.chosenIndex, -1);
}

TEST(DialogsOutsideWindows, NoControlOfTheInstrumentOffersAPromptAndRightClicksKeepGesturesBalanced)
{
  TamblorHarness h;
  IGraphics& editor = EditorOf(h);
  // With no controls the loop would check nothing and still pass.
  ASSERT_GT(editor.ControlCount(), 0);
  IPointerState right;
  right.right = true;
  for (int i = 0; i < editor.ControlCount(); ++i) {
    IControl* control = editor.Control(i);
    EXPECT_TRUE(control->PromptDisabled()) << "control " << i;
    const IBounds& r = control->Bounds();
    // The middle of the control: edges 237 and 287 give 262. The editor routes the click by
    // position, not by index.
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    editor.RoutePointerDown(x, y, &right);
    editor.RoutePointerUp(x, y, &right);
    // The counts run on over the whole loop, so checking after each click names the first control
    // that leaves a gesture open.
    EXPECT_EQ(h.Host().beginEditCount, h.Host().endEditCount) << "control " << i;
  }
}
