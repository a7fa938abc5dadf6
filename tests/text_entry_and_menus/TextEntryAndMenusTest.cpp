// The editor's text-entry box, popup menus and dialogs under Wine. Modal
// menus and dialogs are answered from inside their own modal loops.
#include "tests/editor_window_messages/EditorWindowFixture.h"

#include <cstring>

#include "core/IParameter.h"
#include "tests/support/WindowPlace.h"

namespace {

// Reads the box back through the window itself, so the tests check what the user would see. The
// buffer takes at most 63 characters and a terminator; longer text would come back cut.
std::string BoxText(HWND box)
{
  char text[64] = {};
  GetWindowTextA(box, text, sizeof text);
  return text;
}

// Posts one WM_CHAR for each byte and pumps until they are handled, so every character passes the
// box's own filter. Setting the text directly would go round that filter.
void Type(HWND box, const char* text)
{
  // Without the unsigned cast a byte such as 0xE9 would be sign-extended where char is signed, and
  // the box would receive a huge character code.
  for (const char* c = text; *c != '\0'; ++c)
    PostMessageA(box, WM_CHAR, static_cast<unsigned char>(*c), 0);
  PumpPosted();
}

}  // namespace

class TextEntryTest : public EditorWindowTest
{
protected:
  void SetUp() override
  {
    EditorWindowTest::SetUp();
    w = Open();
  }
  // Opens a box over a control bound to parameter index, prefilled with nothing.
  HWND OpenBox(IControl* control, int paramIndex)
  {
    // The box covers 40 x 16 pixels from the control's top left corner; a click anywhere else in
    // the editor is beside it.
    IBounds rect(control->Bounds().left, control->Bounds().top, control->Bounds().left + 40,
                 control->Bounds().top + 16);
    // A negative index means no parameter, which makes this a free-text box.
    IParameter* param = paramIndex >= 0 ? plugin->Parameter(paramIndex) : nullptr;
    editor->OpenTextEntry(control, control->TextStyle(), &rect, "", param);
    // Answers whichever box is open, so while one is already up the caller gets that one and not a
    // new one.
    return editor->EntryWindow();
  }
  // A committed or cancelled box goes away on a later timer tick, so the tests have to pump
  // messages before they look at the results.
  bool BoxClosed()
  {
    return PumpUntil([this] { return editor->EntryWindow() == nullptr; });
  }
  HWND w = nullptr;
};

TEST_F(TextEntryTest, ContinuousBoxKeepsDigitsAndDropsLetters)
{
  HWND box = OpenBox(knob, kLevelParam);
  ASSERT_NE(box, nullptr);
  Type(box, "12x");
  EXPECT_EQ(BoxText(box), "12");
  // The characters are appended to "12". The filter judges them one at a time and not the number
  // as a whole, so a minus sign in the middle is kept while the accented letter is dropped.
  Type(box, "-.5\xE9");
  EXPECT_EQ(BoxText(box), "12-.5");
}

TEST_F(TextEntryTest, IntegerBoxRefusesThePoint)
{
  HWND box = OpenBox(tuneKnob, kTuneParam);
  ASSERT_NE(box, nullptr);
  // Only the point is refused; the digits on both sides of it join up as 15, not 1 or 2.
  Type(box, "1.5");
  EXPECT_EQ(BoxText(box), "15");
}

TEST_F(TextEntryTest, ReturnCommitsOnTheNextTick)
{
  HWND box = OpenBox(knob, kLevelParam);
  Type(box, "0.25");
  // Sent, not posted: pumping could run a timer tick before the check.
  SendMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
  // Return only marks the box for commit. The window and the knob's old 0.5 must both still be
  // there until the tick does the work.
  EXPECT_EQ(editor->EntryState(), EntryCommit);
  EXPECT_NE(editor->EntryWindow(), nullptr);  // not before the tick
  EXPECT_DOUBLE_EQ(knob->Value(), 0.5);
  ASSERT_TRUE(BoxClosed());
  EXPECT_FALSE(IsWindow(box));
  EXPECT_DOUBLE_EQ(knob->Value(), 0.25);
  EXPECT_DOUBLE_EQ(plugin->Parameter(kLevelParam)->Value(), 0.25);
  // A typed value reaches the host as one complete gesture, with a single automation between begin
  // and end.
  EXPECT_EQ(plugin->events, (std::vector<std::string>{"begin 0", "automate 0", "end 0"}));
  EXPECT_EQ(editor->EntryState(), EntryIdle);
}

TEST_F(TextEntryTest, TypedIntegerIsClampedAndNormalised)
{
  HWND box = OpenBox(tuneKnob, kTuneParam);
  // 30 lies above the parameter's range, so it is clamped to 12, the maximum, which the knob holds
  // as 1.0.
  Type(box, "30");
  PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(BoxClosed());
  EXPECT_DOUBLE_EQ(tuneKnob->Value(), 1.0);
  EXPECT_DOUBLE_EQ(plugin->Parameter(kTuneParam)->Value(), 12.0);
}

TEST_F(TextEntryTest, SwitchTextMatchingNoDisplayTextCommitsZero)
{
  // The parameter and the control both start at on, so the zeros checked below can only come from
  // the commit.
  plugin->Parameter(kSwitchParam)->SetValue(1.0);
  toggle->ApplyPlugValue(1.0);
  HWND box = OpenBox(toggle, kSwitchParam);
  Type(box, "1");  // a number, not the text "on"
  PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(BoxClosed());
  EXPECT_DOUBLE_EQ(toggle->Value(), 0.0);
  EXPECT_DOUBLE_EQ(plugin->Parameter(kSwitchParam)->Value(), 0.0);
}

TEST_F(TextEntryTest, ClickBesideTheBoxCommitsAndIsConsumed)
{
  HWND box = OpenBox(knob, kLevelParam);
  Type(box, "0.75");
  // The point lies over the recorder, well away from the box on the knob. Had the press been
  // passed on, the recorder would have logged it before the release.
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(160, 310));
  PostMessageA(w, WM_LBUTTONUP, 0, Point(160, 310));
  ASSERT_TRUE(BoxClosed());
  EXPECT_DOUBLE_EQ(knob->Value(), 0.75);
  // The press only committed; the release still reached the control below.
  EXPECT_EQ(recorder->events, std::vector<std::string>{"up @160,310 "});
}

TEST_F(TextEntryTest, MovingTheFocusAwayCancels)
{
  HWND box = OpenBox(knob, kLevelParam);
  Type(box, "0.75");
  // SetFocus delivers the loss of focus before it returns, so the state can be checked without
  // pumping.
  SetFocus(frame);
  EXPECT_EQ(editor->EntryState(), EntryCancel);
  ASSERT_TRUE(BoxClosed());
  EXPECT_DOUBLE_EQ(knob->Value(), 0.5);
  EXPECT_TRUE(plugin->events.empty());
  EXPECT_EQ(GetFocus(), frame);  // the focus stays where the user put it
}

TEST_F(TextEntryTest, WheelCancelsAndIsConsumed)
{
  HWND box = OpenBox(knob, kLevelParam);
  Type(box, "0.75");
  RECT outer;
  GetWindowRect(w, &outer);
  // Wheel messages carry screen coordinates, unlike button messages, hence the window's own corner
  // is added. The 120 in the high word is one wheel notch.
  SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), Point(outer.left + 160, outer.top + 310));
  EXPECT_EQ(editor->EntryState(), EntryCancel);
  ASSERT_TRUE(BoxClosed());
  EXPECT_DOUBLE_EQ(knob->Value(), 0.5);
  EXPECT_TRUE(recorder->events.empty());
}

TEST_F(TextEntryTest, BoxWithoutParameterHandsItsTextToTheControl)
{
  // With no parameter bound nothing is filtered: letters, the space and the point all arrive at
  // the control as typed.
  HWND box = OpenBox(recorder, -1);
  Type(box, "Kick 1.");
  PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
  // The carriage return must neither end up in the text nor commit a second time, so exactly one
  // entry is expected.
  PostMessageA(box, WM_CHAR, '\r', 0);  // what translating the Return key adds
  ASSERT_TRUE(BoxClosed());
  EXPECT_EQ(recorder->entryTexts, std::vector<std::string>{"Kick 1."});
  EXPECT_EQ(GetFocus(), w);  // keys belong to the editor again
}

TEST_F(TextEntryTest, AbortClosesWithoutCommitting)
{
  HWND box = OpenBox(knob, kLevelParam);
  Type(box, "0.9");
  editor->AbortTextEntry();
  ASSERT_TRUE(BoxClosed());
  EXPECT_DOUBLE_EQ(knob->Value(), 0.5);
}

TEST_F(TextEntryTest, OnlyOneBoxAtATime)
{
  HWND first = OpenBox(knob, kLevelParam);
  ASSERT_NE(first, nullptr);
  // The second request is for another control, yet it leaves the first box in place.
  EXPECT_EQ(OpenBox(tuneKnob, kTuneParam), first);
  IBounds rect(0, 0, 10, 10);
  // Closing the editor takes the box with it at once; nothing is pumped before the checks.
  editor->CloseEditorWindow();
  EXPECT_EQ(editor->EntryWindow(), nullptr);
  EXPECT_EQ(editor->EntryState(), EntryIdle);
  Open();
  // The window is open again and the rectangle is valid, so the refusal comes from the missing
  // control and style, not from a closed editor.
  editor->OpenTextEntry(nullptr, nullptr, &rect, "", nullptr);
  EXPECT_EQ(editor->EntryWindow(), nullptr);
}

TEST_F(TextEntryTest, ResizingClosesTheBoxOfTheDeletedControl)
{
  HWND box = OpenBox(knob, kLevelParam);
  ASSERT_NE(box, nullptr);
  Type(box, "0.75");
  // The box was opened for a knob that is about to be deleted. It has to be gone before this call
  // returns, or a later tick could commit to a control that no longer exists.
  editor->SetEditorSize(kWidth + 10, kHeight + 20);  // deletes every control
  EXPECT_EQ(editor->EntryWindow(), nullptr);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(editor->EntryState(), EntryIdle);
  NextTicks(2);  // ticks with nothing left to commit to
  EXPECT_TRUE(plugin->events.empty());
}

TEST_F(TextEntryTest, CloseWhileTheBoxHasJustRegainedTheFocusClosesTheEditor)
{
  HWND box = OpenBox(knob, kLevelParam);
  // Leaving the box marks it for cancelling and coming back replaces that with the focused state,
  // so the close below arrives before any tick has settled the box.
  SetFocus(frame);
  SetFocus(box);
  ASSERT_EQ(editor->EntryState(), EntryFocused);
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_FALSE(editor->HasWindow());
  EXPECT_EQ(editor->EntryWindow(), nullptr);
  EXPECT_EQ(editor->EntryState(), EntryIdle);
  // The count of window class users must return to zero on this path too.
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 0);

  // Opened again: the editor's whole size at the parent's corner.
  HWND again = static_cast<HWND>(editor->OpenEditorWindow(inner));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(PlaceInParent(again, inner), (WindowPlace{0, 0, kWidth, kHeight}));
}

TEST_F(TextEntryTest, EditorRepaintsAroundTheBoxAtMostEveryOtherTick)
{
  HWND box = OpenBox(knob, kLevelParam);
  ASSERT_NE(box, nullptr);
  // Lets the painting caused by opening the box finish, so that the cleared list below records
  // only the knob's repaints.
  NextTicks(2);
  editor->presented.clear();
  // The expected rhythm is paint, settle, paint: the first change is presented on one tick, the
  // next tick only returns the state to idle, and the second change is presented after that.
  tuneKnob->ApplyTypedValue(0.9);
  ASSERT_TRUE(PumpUntil([this] { return editor->EntryState() == EntryPainted; }));
  ASSERT_EQ(editor->presented.size(), 1u);
  EXPECT_EQ(editor->presented[0], tuneKnob->Bounds());

  tuneKnob->ApplyTypedValue(0.1);  // dirty again at once, yet the next tick only settles
  ASSERT_TRUE(PumpUntil([this] { return editor->EntryState() == EntryIdle; }));
  EXPECT_EQ(editor->presented.size(), 1u);
  ASSERT_TRUE(PumpUntil([this] { return editor->presented.size() == 2u; }));
}

TEST_F(TextEntryTest, BoxColoursComeFromTheControlStyle)
{
  ITextStyle style;
  // The components all differ, so a mix-up of red and blue or of text and background would show.
  style.entryBackground = IArgbColor(255, 10, 20, 30);
  style.entryForeground = IArgbColor(255, 200, 210, 220);
  recorder->SetTextStyle(style);
  HWND box = OpenBox(recorder, -1);
  HDC dc = GetDC(box);
  // Windows sends this message to the parent when an edit control is about to draw. Sending it by
  // hand with a device context of our own lets the test read back what the handler set there.
  const LRESULT brush = SendMessageA(w, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box));
  EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH)));
  EXPECT_EQ(GetBkColor(dc), RGB(10, 20, 30));
  EXPECT_EQ(GetTextColor(dc), RGB(200, 210, 220));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  ReleaseDC(box, dc);
}

// ---- choice menus ----

class ChoiceMenuTest : public EditorWindowTest
{
protected:
  void SetUp() override
  {
    EditorWindowTest::SetUp();
    w = Open();
  }
  IChoiceMenu* Show(IChoiceMenu* menu, const std::vector<WPARAM>& keys, std::string* ninth = nullptr)
  {
    // ShowChoiceMenu does not return while the menu is up, so the keys have to come from a
    // responder set up beforehand. "#32768" is the system's window class for popup menus.
    ModalResponder responder("#32768", [keys, ninth](HWND popup) {
      if (ninth != nullptr) {
        HMENU shown = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
        char text[64] = {};
        // Positions count from zero, so 8 is the ninth entry.
        GetMenuStringA(shown, 8, text, sizeof text, MF_BYPOSITION);
        *ninth = text;
      }
      PostKeys(popup, keys);
    });
    IBounds anchor(20, 20, 70, 70);
    return editor->ShowChoiceMenu(menu, &anchor);
  }
  HWND w = nullptr;
};

TEST_F(ChoiceMenuTest, NumberedEntriesAndAChoiceInTheTopMenu)
{
  IChoiceMenu menu;
  // Two digits are asked for, so the ninth of ten entries is padded to "09: ".
  menu.numbering = 2;
  for (int i = 1; i <= 10; ++i)
    menu.AddEntry(("entry " + std::to_string(i)).c_str());
  std::string ninth;
  // The first Down highlights entry 0 and the second entry 1, so Return chooses index 1.
  IChoiceMenu* chosen = Show(&menu, {VK_DOWN, VK_DOWN, VK_RETURN}, &ninth);
  EXPECT_EQ(ninth, "09: entry 9");
  EXPECT_EQ(chosen, &menu);
  EXPECT_EQ(menu.chosenIndex, 1);
}

TEST_F(ChoiceMenuTest, FirstEntryCanBeChosen)
{
  IChoiceMenu menu;
  menu.AddEntry("off");
  menu.AddEntry("on", ChoiceChecked);
  EXPECT_EQ(Show(&menu, {VK_DOWN, VK_RETURN}), &menu);
  // Index 0 is a real choice and must not be confused with -1, which stands for none.
  EXPECT_EQ(menu.chosenIndex, 0);
}

// A separator, bare or holding a submenu that is never shown, shifts no
// later choice.
TEST_F(ChoiceMenuTest, ThirdEntryOfASubmenuAnswersTheSubmenu)
{
  for (bool submenuOnSeparator : {false, true}) {
    SCOPED_TRACE(submenuOnSeparator ? "separator holds a submenu" : "bare separator");
    IChoiceMenu menu;
    menu.AddEntry("first");
    IChoiceEntry& separator = menu.AddEntry("", ChoiceSeparator);
    IChoiceMenu* hidden = nullptr;
    if (submenuOnSeparator) {
      // The separator owns this menu after the reset; the raw pointer is kept only to check it
      // afterwards and is valid as long as the top menu lives.
      hidden = new IChoiceMenu;
      separator.submenu.reset(hidden);
      hidden->AddEntry("hidden 1");
      hidden->AddEntry("hidden 2");
    }
    IChoiceEntry& more = menu.AddEntry("more");
    more.submenu.reset(new IChoiceMenu);
    IChoiceMenu* sub = more.submenu.get();
    sub->AddEntry("a");
    sub->AddEntry("b");
    sub->AddEntry("c");
    // Down twice: the separator is skipped, so "more" is highlighted.
    IChoiceMenu* chosen = Show(&menu, {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN});
    // The answer is the menu that holds the chosen entry. Right opens the submenu on "a" and two
    // Downs reach "c", index 2, while the top menu keeps -1.
    EXPECT_EQ(chosen, sub);
    EXPECT_EQ(sub->chosenIndex, 2);
    EXPECT_EQ(menu.chosenIndex, -1);
    if (hidden) {
      EXPECT_EQ(hidden->chosenIndex, -1);
    }
  }
}

TEST_F(ChoiceMenuTest, EscapeAnswersNullAndChangesNothing)
{
  IChoiceMenu menu;
  menu.AddEntry("a");
  menu.AddEntry("b");
  // Down highlights an entry first, which shows that a highlight alone is not taken as a choice.
  EXPECT_EQ(Show(&menu, {VK_DOWN, VK_ESCAPE}), nullptr);
  EXPECT_EQ(menu.chosenIndex, -1);
}

TEST_F(ChoiceMenuTest, MenuForgetsThePointerCapture)
{
  // The press captures the knob and no release is ever posted, so the capture can only be dropped
  // by showing the menu, even though it is dismissed without a choice.
  PostMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, Point(45, 45));
  PumpPosted();
  ASSERT_EQ(editor->CapturedControl(), knobIndex);
  IChoiceMenu menu;
  menu.AddEntry("a");
  EXPECT_EQ(Show(&menu, {VK_ESCAPE}), nullptr);
  EXPECT_EQ(editor->CapturedControl(), -1);
}

// ---- message boxes and dialogs ----

namespace {

// Presses a button of the dialog and remembers what the dialog showed.
struct DialogAnswer
{
  int button;
  std::string title;
  HWND owner = nullptr;
  // Counts the dialogs answered, which lets a test prove that no second one followed.
  int shown = 0;
};

// The returned function keeps the pointer, so the answer must outlive the responder that uses it.
std::function<void(HWND)> Press(DialogAnswer* answer)
{
  return [answer](HWND dialog) {
    char title[128] = {};
    GetWindowTextA(dialog, title, sizeof title);
    answer->title = title;
    answer->owner = GetWindow(dialog, GW_OWNER);
    ++answer->shown;
    // Posted and not sent, so the dialog handles the click in its own modal loop after this
    // function has returned.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(answer->button, BN_CLICKED), 0);
  };
}

}  // namespace

TEST_F(EditorWindowTest, MessageBoxBelongsToTheHostsTopLevelWindow)
{
  Open();
  EXPECT_EQ(editor->FindMainWindow(), host);
  DialogAnswer answer{IDNO, ""};
  int result;
  {
    // "#32770" is the system's window class for dialogs, shared by message boxes and the common
    // dialogs. The block ends the responder before the results are checked.
    ModalResponder responder("#32770", Press(&answer));
    result = editor->ShowMessage("Really?", "Tamblor question", MB_YESNO);
  }
  EXPECT_EQ(result, IDNO);
  EXPECT_EQ(answer.title, "Tamblor question");
  EXPECT_EQ(answer.owner, host);
}

TEST_F(EditorWindowTest, MainWindowStaysKnownAfterTheEditorCloses)
{
  Open();
  EXPECT_EQ(editor->FindMainWindow(), host);
  editor->CloseEditorWindow();
  EXPECT_EQ(editor->FindMainWindow(), host);  // cached
}

TEST_F(EditorWindowTest, DeclinedWebAddressOpensNothingAndShowsNoError)
{
  Open();
  DialogAnswer answer{IDNO, ""};
  bool opened;
  {
    ModalResponder responder("#32770", Press(&answer));
    opened = editor->OpenWebAddress("http://localhost/", "Visit", "Open the page?", "No connection");
  }
  EXPECT_FALSE(opened);
  EXPECT_EQ(answer.shown, 1);  // every dialog is answered: no error box followed
  EXPECT_EQ(answer.title, "Visit");
}

TEST_F(EditorWindowTest, ColourChooserShowsThePromptAndKeepsAlpha)
{
  // The Windows colour dialog knows no alpha, so the 128 has to be carried over from the colour
  // passed in.
  IArgbColor colour(128, 10, 200, 30);
  EXPECT_FALSE(editor->ChooseColour(&colour, "Pick"));  // no window
  Open();
  DialogAnswer ok{IDOK, ""};
  bool chosen;
  {
    ModalResponder responder("#32770", Press(&ok));
    chosen = editor->ChooseColour(&colour, "Lamp colour");
  }
  EXPECT_TRUE(chosen);
  EXPECT_EQ(ok.title, "Lamp colour");
  EXPECT_EQ(colour, IArgbColor(128, 10, 200, 30));  // confirmed unchanged

  DialogAnswer cancel{IDCANCEL, ""};
  {
    ModalResponder responder("#32770", Press(&cancel));
    // A null prompt is accepted; the dialog still appears and is cancelled.
    chosen = editor->ChooseColour(&colour, nullptr);
  }
  EXPECT_FALSE(chosen);
  EXPECT_EQ(cancel.shown, 1);
}

TEST_F(EditorWindowTest, FileChooserRefusesWhatItsBuffersCannotHold)
{
  // A refusal shows itself by an emptied file name. No responder is set up in this test, so a
  // dialog that did open would have nobody to answer it.
  std::string file = "kick.wav", folder = "C:\\";
  editor->ChooseFile(file, 0, folder, "wav");
  EXPECT_EQ(file, "");  // no window
  Open();
  file = std::string(256, 'k');
  editor->ChooseFile(file, 0, folder, "wav aif");
  EXPECT_EQ(file, "");
  file = "kick.wav";
  editor->ChooseFile(file, 0, folder, "waveformfileextension");  // 21 characters
  EXPECT_EQ(file, "");
  file = "kick.wav";
  // The file name and the extension are acceptable here, so only the long folder can be the reason
  // for the refusal.
  folder = "C:\\" + std::string(300, 'f');
  editor->ChooseFile(file, 1, folder, "wav");
  EXPECT_EQ(file, "");
}

TEST_F(EditorWindowTest, SaveChooserAddsTheDefaultExtensionAndReportsTheFolder)
{
  Open();
  char temp[MAX_PATH] = {};
  GetTempPathA(sizeof temp, temp);
  // The name has no extension; the first of the listed ones, "wav", is added on saving.
  std::string file = std::string(temp) + "tamblor-kick";
  std::string folder;
  DialogAnswer save{IDOK, ""};
  {
    ModalResponder responder("#32770", Press(&save));
    editor->ChooseFile(file, 1, folder, "wav aif");
  }
  EXPECT_EQ(save.shown, 1);
  EXPECT_EQ(file, std::string(temp) + "tamblor-kick.wav");
  // The folder went in empty and comes back as the one saved to, with its closing backslash as
  // GetTempPathA gives it.
  EXPECT_EQ(folder, temp);

  std::string unchanged = "kick.wav", start;
  DialogAnswer cancel{IDCANCEL, ""};
  {
    ModalResponder responder("#32770", Press(&cancel));
    editor->ChooseFile(unchanged, 0, start, "wav");
  }
  // Cancelling leaves the name as it was, whereas a refusal empties it.
  EXPECT_EQ(unchanged, "kick.wav");
  std::string desktop;
  editor->GetDesktopFolder(desktop);
  EXPECT_EQ(start, desktop);  // an empty folder starts at the desktop
}

TEST_F(EditorWindowTest, FoldersEndWithABackslash)
{
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  // The local string hides the fixture's member of the same name for the rest of this test.
  std::string plugin, hostFolder, desktop;
  editor->GetPluginFolder(plugin);
  editor->GetHostFolder(hostFolder);
  ASSERT_FALSE(plugin.empty());
  EXPECT_EQ(plugin.back(), '\\');
  // Finding the folder at position 0 makes it a prefix of the program's path. The next check finds
  // no further backslash after it, so it is the whole folder and not a parent of it.
  EXPECT_EQ(std::string(path).rfind(plugin, 0), 0u);
  EXPECT_EQ(std::strchr(path + plugin.size(), '\\'), nullptr);
  EXPECT_EQ(hostFolder, plugin);  // the test program is both here
  editor->GetDesktopFolder(desktop);
  ASSERT_FALSE(desktop.empty());
  // The desktop folder is the exception: it comes without a closing backslash, so callers must add
  // one before appending a name.
  EXPECT_NE(desktop.back(), '\\');
  EXPECT_NE(GetFileAttributesA(desktop.c_str()), INVALID_FILE_ATTRIBUTES);
}
