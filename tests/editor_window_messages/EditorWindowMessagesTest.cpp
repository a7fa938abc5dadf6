// The editor's native window under Wine: class registration, the repaint
// timer, mouse, wheel and key messages, resizing, pointer hiding and images
// from the module's resources.
#include "tests/editor_window_messages/EditorWindowFixture.h"

#include "graphics/RasterBitmap.h"
#include "tests/support/WindowPlace.h"

#include <memory>

namespace {

// The class is looked up under the executable's own module handle, the one the editors are given
// with SetModuleHandle. The filled structure is thrown away: whether the lookup succeeds is the
// whole answer.
bool ClassRegistered()
{
  WNDCLASSA info;
  return GetClassInfoA(GetModuleHandleA(nullptr), "IAudioPluginWndClass", &info) != 0;
}

}  // namespace

// The window class is shared and counted by its users. The count goes 0, 2, 1, 0 here, and the
// class has to outlive the first close because the other editor's window still uses it; Windows
// does not unregister a class that has windows.
TEST_F(EditorWindowTest, TwoEditorsShareOneClassRegistration)
{
  TestPlugin second;
  // The editor is attached to its plugin right after it is made, and this test never deletes it
  // itself.
  IGraphicsWin* other = new IGraphicsWin(&second, 100, 100, 25);
  other->SetModuleHandle(GetModuleHandleA(nullptr));
  second.AttachEditor(other);

  ASSERT_EQ(IGraphicsWin::WindowClassUsers(), 0);
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(other->OpenEditorWindow(frame), nullptr);
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 2);
  char name[64] = {};
  GetClassNameA(static_cast<HWND>(editor->GetNativeWindow()), name, sizeof name);
  EXPECT_STREQ(name, "IAudioPluginWndClass");
  EXPECT_EQ(GetParent(static_cast<HWND>(editor->GetNativeWindow())), inner);

  editor->CloseEditorWindow();
  EXPECT_FALSE(editor->HasWindow());
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 1);
  EXPECT_TRUE(ClassRegistered());
  other->CloseEditorWindow();
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 0);
  EXPECT_FALSE(ClassRegistered());
}

TEST_F(EditorWindowTest, FailedCreationLeavesTheCountUnchanged)
{
  // Creating a window and destroying it at once yields a handle that no longer names a window.
  // Used as a parent it makes the editor's own window creation fail, after which neither a user
  // count nor a registered class may be left behind.
  HWND destroyed = CreateWindowExA(0, "TamblorTestHost", "", WS_CHILD, 0, 0, 10, 10, inner, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
  DestroyWindow(destroyed);
  EXPECT_EQ(editor->OpenEditorWindow(destroyed), nullptr);
  EXPECT_FALSE(editor->HasWindow());
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 0);
  EXPECT_FALSE(ClassRegistered());
}

TEST_F(EditorWindowTest, OpeningPaintsEverythingThenIdleTicksPaintNothing)
{
  HWND w = static_cast<HWND>(editor->OpenEditorWindow(inner));
  ASSERT_NE(w, nullptr);
  NextTicks(2);
  // The largest single paint is taken, not the sum, so several partial paints that add up to the
  // editor's area would not pass. One rectangle has to cover all 336 x 511 = 171696 pixels.
  long whole = 0;
  for (const IBounds& b : editor->presented)
    whole = std::max(whole, static_cast<long>(b.Width()) * b.Height());
  EXPECT_EQ(whole, static_cast<long>(kWidth) * kHeight);

  // From here only new paints count. With no control changed, six more ticks have to leave the
  // list empty.
  editor->presented.clear();
  NextTicks(6);
  EXPECT_EQ(editor->presented.size(), 0u);
  EXPECT_EQ(editor->PresentedPixels(), 0);
}

TEST_F(EditorWindowTest, KnobDragRepaintsOnlyTheKnobAndItsReadout)
{
  HWND w = Open();
  NextTicks(2);
  editor->presented.clear();

  // The knob starts at 0.5 and gains 0.005 for each pixel upwards, so going from y 45 to y 20
  // gives 0.5 + 25 * 0.005 = 0.625.
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(45, 45));
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(45, 20));  // 25 pixels up: +0.125
  PumpPosted();
  EXPECT_NEAR(knob->Value(), 0.625, 1e-9);
  NextTicks(1);
  // This has to be an ASSERT: front() on an empty vector below is undefined behaviour.
  ASSERT_GE(editor->presented.size(), 1u);
  // Both changed controls are presented in one paint, whose rectangle is the smallest one around
  // the two.
  const IBounds expected = knob->Bounds().Union(readout->Bounds());
  EXPECT_EQ(editor->presented.front(), expected);
  // In the loop below, an intersection equal to b means that b lies wholly inside the expected
  // rectangle. Smaller paints are accepted, while one that sticks out by a pixel fails.
  NextTicks(3);
  // The readout gets one more paint for its new text; nothing else is painted.
  for (const IBounds& b : editor->presented)
    EXPECT_TRUE(expected.Intersection(b) == b);
  // These numbers are recorded and printed for comparison only; no limit is checked on them.
  RecordProperty("presented_pixels_after_one_knob_step", static_cast<int>(editor->PresentedPixels()));
  RecordProperty("whole_editor_pixels", kWidth * kHeight);
  std::printf("one knob step presented %ld pixels in %zu paints (whole editor %d)\n", editor->PresentedPixels(),
              editor->presented.size(), kWidth * kHeight);
  PostMessageA(w, WM_LBUTTONUP, 0, Point(45, 20));
  PumpPosted();
}

TEST_F(EditorWindowTest, DragUsesWindowCoordinatesWhileTheHostMovesTheWindow)
{
  HWND w = Open();
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(45, 45));
  PumpPosted();
  EXPECT_EQ(GetCapture(), w);
  // The host moves between the press and the move, as it may in the middle of a drag. The mouse
  // point stays in window coordinates, so the knob still gains just 0.125; a drag measured on the
  // screen would add the host's own movement. The two zero sizes are ignored because of
  // SWP_NOSIZE.
  SetWindowPos(host, nullptr, 140, 130, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(45, 20));
  PumpPosted();
  EXPECT_NEAR(knob->Value(), 0.625, 1e-9);

  // Released far outside the editor: still the captured knob's release.
  PostMessageA(w, WM_LBUTTONUP, 0, Point(-300, 900));
  PumpPosted();
  EXPECT_EQ(GetCapture(), nullptr);
  // One move gives one "automate". The release adds only "end", so its distant point does not
  // change the value.
  const std::vector<std::string> expected = {"begin 0", "automate 0", "end 0"};
  EXPECT_EQ(plugin->events, expected);
  EXPECT_EQ(editor->CapturedControl(), -1);
}

TEST_F(EditorWindowTest, MovesWithoutCaptureAreNoDrags)
{
  HWND w = Open();
  // The message claims that the left button is held, but no press came before it. A drag depends
  // on the capture taken at a press, not on the button flag.
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(45, 20));
  PumpPosted();
  EXPECT_DOUBLE_EQ(knob->Value(), 0.5);
  EXPECT_TRUE(plugin->events.empty());
}

TEST_F(EditorWindowTest, ButtonsReachTheControlWithTheirState)
{
  HWND w = Open();
  // The drag reports its distance from the press: 165 - 160 = 5 and 300 - 310 = -10. The release
  // at 600,700 lies outside the editor and still reaches the recorder, which holds the capture.
  // The letters come from the flags of each message, so the move shows L and C although the middle
  // button began the drag.
  PostMessageA(w, WM_MBUTTONDOWN, MK_MBUTTON | MK_SHIFT, Point(160, 310));
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, Point(165, 300));
  PostMessageA(w, WM_MBUTTONUP, 0, Point(600, 700));
  PostMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, Point(170, 320));
  PostMessageA(w, WM_RBUTTONUP, 0, Point(170, 320));
  PumpPosted();
  const std::vector<std::string> expected = {"down @160,310 S", "drag 5 -10 @165,300 LC", "up @600,700 ",
                                             "down @170,320 R", "up @170,320 "};
  EXPECT_EQ(recorder->events, expected);
}

TEST_F(EditorWindowTest, DoubleClickRestoresTheKnobOrCapturesAsAPress)
{
  HWND w = Open();
  // Moving the knob off 0.5 makes the restored value visible. The list is cleared so that it holds
  // only what the mouse messages below cause.
  knob->ApplyTypedValue(0.9);
  plugin->events.clear();
  // What Windows sends for a double click: press, release, double click, release.
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(45, 45));
  PostMessageA(w, WM_LBUTTONUP, 0, Point(45, 45));
  PostMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(45, 45));
  PumpPosted();
  EXPECT_DOUBLE_EQ(knob->Value(), 0.5);  // the value it had when attached
  // Checked before the last release arrives: the restoring double click is already complete and
  // holds no capture.
  EXPECT_EQ(GetCapture(), nullptr);
  PostMessageA(w, WM_LBUTTONUP, 0, Point(45, 45));
  PumpPosted();
  // The double click is one whole gesture; the release after it ends nothing.
  const std::vector<std::string> expected = {"begin 0", "end 0", "begin 0", "automate 0", "end 0"};
  EXPECT_EQ(plugin->events, expected);
  EXPECT_EQ(GestureFault(plugin->events), "");

  // With this setting the recorder gets the double click as an ordinary press, capture included,
  // so it needs a release to end it.
  recorder->SetDoubleClickAsPress(true);
  PostMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, Point(160, 310));
  PumpPosted();
  EXPECT_EQ(GetCapture(), w);
  EXPECT_EQ(recorder->events, std::vector<std::string>{"down @160,310 L"});
  PostMessageA(w, WM_LBUTTONUP, 0, Point(160, 310));
  PumpPosted();
  EXPECT_EQ(GetCapture(), nullptr);
}

// Another window takes the mouse in the middle of a knob drag. Each thief
// really calls SetCapture (or releases it, as switching applications does).
TEST_F(EditorWindowTest, ALostCaptureEndsTheDragAtOnce)
{
  struct Thief
  {
    const char* name;
    // Called with the window that holds the editor. It has to take the mouse away before it
    // returns, because the checks after it pump no messages.
    std::function<void(HWND editorFrame)> take;
  };
  const Thief thieves[] = {
      {"another window",
       [](HWND editorFrame) {
         // This window is a sibling of the editor's frame, not a child of it. It gives the mouse
         // up again before it is destroyed, so nothing holds the capture afterwards.
         HWND other = CreateWindowExA(0, "TamblorTestHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                      GetParent(editorFrame), nullptr, GetModuleHandleA(nullptr), nullptr);
         SetCapture(other);
         ReleaseCapture();
         DestroyWindow(other);
       }},
      {"the host's frame", [](HWND editorFrame) { SetCapture(editorFrame); }},
      {"released by the system", [](HWND) { ReleaseCapture(); }},
  };
  HWND w = Open();
  POINT over = {160, 310};  // the recorder, away from the knob
  // Wheel messages and SetCursorPos both use screen coordinates, while the recorder's position is
  // known in window coordinates.
  ClientToScreen(w, &over);
  for (const Thief& thief : thieves) {
    SCOPED_TRACE(thief.name);
    plugin->events.clear();
    recorder->events.clear();
    // Read anew on each pass, because the knob keeps the value the previous thief left: each drag
    // of 10 pixels adds about 0.05 to it.
    const double before = knob->Value();
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(45, 45));
    PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(45, 35));
    PumpPosted();
    ASSERT_EQ(GetCapture(), w);
    ASSERT_EQ(plugin->events, (std::vector<std::string>{"begin 0", "automate 0"}));

    // Windows tells the losing window about the change during the call itself. The "end" must
    // therefore be in the list already, without any pumping.
    thief.take(inner);
    EXPECT_NE(GetCapture(), w);
    EXPECT_EQ(plugin->events, (std::vector<std::string>{"begin 0", "automate 0", "end 0"}));
    EXPECT_EQ(editor->CapturedControl(), -1);
    const double dragged = knob->Value();
    EXPECT_NE(dragged, before);

    // Later moves, wheel turns and keys no longer go to the knob.
    PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(45, 20));
    // The high word of 120 is one notch. The point lies over the recorder, so a wheel turn that
    // still went to the knob would show as a changed value.
    PostMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), Point(over.x, over.y));
    PumpPosted();
    // A key message carries no position, so the real pointer has to be over the recorder before
    // the key is sent. 'A' arrives there as key code 15.
    SetCursorPos(over.x, over.y);
    SendMessageA(w, WM_KEYDOWN, 'A', 0);
    PostMessageA(w, WM_LBUTTONUP, 0, Point(45, 20));
    PumpPosted();
    EXPECT_EQ(knob->Value(), dragged);
    const std::vector<std::string> toRecorder = {"wheel 1 @160,310 ", "key 15 @160,310"};
    EXPECT_EQ(recorder->events, toRecorder);
    EXPECT_EQ(plugin->events, (std::vector<std::string>{"begin 0", "automate 0", "end 0"}));
    // The host's frame still holds the mouse after its case; the next pass should start with no
    // capture.
    ReleaseCapture();
  }
}

TEST_F(EditorWindowTest, TheHostDestroyingItsFrameMidDragEndsTheGesture)
{
  HWND w = Open();
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(45, 45));
  PostMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(45, 35));
  PumpPosted();
  ASSERT_EQ(GetCapture(), w);
  // Destroying a window destroys its children too, the editor's window among them. All of this
  // happens inside the call, so the gesture has to be closed when it returns.
  DestroyWindow(inner);
  EXPECT_EQ(plugin->events, (std::vector<std::string>{"begin 0", "automate 0", "end 0"}));
  EXPECT_EQ(editor->CapturedControl(), -1);
}

TEST_F(EditorWindowTest, ClosingMidDragEndsTheGesture)
{
  HWND w = Open();
  PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(45, 45));
  PumpPosted();
  ASSERT_EQ(GetCapture(), w);
  editor->CloseEditorWindow();
  // The mouse never moved, so no "automate" stands between the two events.
  EXPECT_EQ(plugin->events, (std::vector<std::string>{"begin 0", "end 0"}));
}

TEST_F(EditorWindowTest, WheelCountsNotchesAtWindowPositions)
{
  HWND w = Open();
  RECT outer;
  GetWindowRect(w, &outer);
  // The position in a wheel message is in screen coordinates, unlike that of the button messages,
  // hence the window's corner is added.
  const LPARAM at = Point(outer.left + 160, outer.top + 310);
  // Half a notch is delivered as 0 and not carried over: together with the next -240 it would make
  // -180 and count as -1, not -2. The cast to WORD stores -240 as 65296 in the high word, which is
  // read back as a signed number.
  PostMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), at);
  PostMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-240)), at);
  PostMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, 360), Point(outer.left + 45, outer.top + 45));
  PumpPosted();
  const std::vector<std::string> expected = {"wheel 0 @160,310 ", "wheel -2 @160,310 S"};
  EXPECT_EQ(recorder->events, expected);
  EXPECT_NEAR(knob->Value(), 0.53, 1e-9);                                                   // three notches of 0.01
  EXPECT_EQ(plugin->events, (std::vector<std::string>{"begin 0", "automate 0", "end 0"}));  // a gesture of its own
}

TEST_F(EditorWindowTest, KeysGoToTheControlUnderThePointerOrToTheHost)
{
  HWND w = Open();
  POINT p = {160, 310};
  ClientToScreen(w, &p);
  SetCursorPos(p.x, p.y);
  // The recorder takes this one key and refuses others. '7' therefore reaches it as code 12 and
  // then travels on to the host, while F1 has no code and never gets to the recorder.
  recorder->takenKey = KeyLetterA;
  PostMessageA(w, WM_KEYDOWN, 'A', 0);
  PostMessageA(w, WM_KEYDOWN, '7', 0);
  PostMessageA(w, WM_KEYDOWN, VK_F1, 0);
  PumpPosted();
  const std::vector<std::string> expected = {"key 15 @160,310", "key 12 @160,310"};
  EXPECT_EQ(recorder->events, expected);
  // The letter was taken; the digit (refused) and F1 (untranslated) go to the top-level window.
  EXPECT_EQ(HostKeys(), (std::vector<WPARAM>{'7', VK_F1}));
}

TEST_F(EditorWindowTest, KeysOverTheBackgroundGoToTheHost)
{
  HWND w = Open();
  // No control lies at this point. Space does have a key code, so it is the missing control that
  // sends it to the host, not a failed translation.
  POINT p = {300, 480};
  ClientToScreen(w, &p);
  SetCursorPos(p.x, p.y);
  PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
  PumpPosted();
  EXPECT_EQ(HostKeys(), std::vector<WPARAM>{VK_SPACE});
}

TEST_F(EditorWindowTest, ResizeGrowsTheWindowAndItsChildFrames)
{
  HWND w = Open();
  auto size = [](HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
  };
  // Asking for the size the editor already has must do nothing: the plugin is not told about a
  // resize.
  editor->SetEditorSize(kWidth, kHeight);
  EXPECT_TRUE(plugin->resizes.empty());
  EXPECT_EQ(editor->ControlCount(), 6);  // nothing rebuilt

  // The child frames grow by the difference and keep their margins instead of taking the editor's
  // size. With 10 and 20 added, inner goes from 440x560 to 450x580 and frame from 480x580 to
  // 490x600.
  editor->SetEditorSize(kWidth + 10, kHeight + 20);
  EXPECT_EQ(plugin->resizes, std::vector<std::string>{"346x531"});
  EXPECT_EQ(size(w), "346x531");
  EXPECT_EQ(size(inner), "450x580");
  EXPECT_EQ(size(frame), "490x600");
  EXPECT_EQ(size(host), "520x620");  // top-level: not a child frame
}

TEST_F(EditorWindowTest, ResizeLeavesTheHostFramesAloneForOtherInterfaces)
{
  HWND w = Open();
  // This value alone makes the difference to the previous test: the editor's window still grows,
  // but inner keeps its width of 440.
  plugin->api = 1;
  editor->SetEditorSize(kWidth + 10, kHeight + 20);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.right - r.left, kWidth + 10);
  GetWindowRect(inner, &r);
  EXPECT_EQ(r.right - r.left, 440);
}

TEST_F(EditorWindowTest, ReopenWithoutCloseKeepsPlaceAndSize)
{
  // A parent with a border and a caption: its client area starts inside them.
  HWND framed = CreateWindowExA(0, "TamblorTestHost", "", WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, 3, 4, 460,
                                560, frame, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(framed, nullptr);
  HWND first = static_cast<HWND>(editor->OpenEditorWindow(framed));
  ASSERT_NE(first, nullptr);
  // Place and size both differ from what a fresh editor gets (its corner and 336 x 511), so the
  // second window can match them only by taking them over from the first.
  SetWindowPos(first, nullptr, 11, 13, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
  HWND second = static_cast<HWND>(editor->OpenEditorWindow(framed));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 1);
  // The place counts from the parent's client area. Measured from its outer corner, the border and
  // caption would be added, and the window would drift at each reopening.
  EXPECT_EQ(PlaceInParent(second, framed), (WindowPlace{11, 13, 200, 150}));
  editor->CloseEditorWindow();
  DestroyWindow(framed);
}

TEST_F(EditorWindowTest, CloseMessageClosesTheEditor)
{
  HWND w = Open();
  // SendMessageA returns only after the message is handled, so the window must be gone by the next
  // line.
  SendMessageA(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(editor->HasWindow());
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 0);
}

// The host tears its window down without effEditClose: the editor's own
// window, or the frame around it with a text box open.
TEST_F(EditorWindowTest, AWindowTheHostDestroysIsForgotten)
{
  for (bool destroyTheFrame : {false, true}) {
    SCOPED_TRACE(destroyTheFrame ? "host frame destroyed, box open" : "editor window destroyed");
    HWND hostFrame = CreateWindowExA(0, "TamblorTestHost", "", WS_CHILD | WS_VISIBLE, 2, 3, 400, 540, frame, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
    HWND w = static_cast<HWND>(editor->OpenEditorWindow(hostFrame));
    ASSERT_NE(w, nullptr);
    if (destroyTheFrame) {
      IBounds rect(20, 20, 60, 36);
      editor->OpenTextEntry(knob, knob->TextStyle(), &rect, "", plugin->Parameter(kLevelParam));
      ASSERT_NE(editor->EntryWindow(), nullptr);
    }
    // In the second case the editor's window and the open text box go down as descendants of the
    // frame, without any call to the editor.
    DestroyWindow(destroyTheFrame ? hostFrame : w);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(editor->HasWindow());
    EXPECT_EQ(editor->GetNativeWindow(), nullptr);
    EXPECT_EQ(editor->EntryWindow(), nullptr);
    EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 0);

    // Opened in a new parent: the editor's whole size at its corner, all painted.
    editor->presented.clear();
    // Neither the place nor the parent of the destroyed window may carry over to this opening. The
    // paints were cleared just before, so earlier ones cannot count towards the full area.
    HWND again = static_cast<HWND>(editor->OpenEditorWindow(inner));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(PlaceInParent(again, inner), (WindowPlace{0, 0, kWidth, kHeight}));
    EXPECT_TRUE(PumpUntil([this] { return editor->PresentedPixels() >= static_cast<long>(kWidth) * kHeight; }));
    EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 1);
    editor->CloseEditorWindow();
    EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 0);
    EXPECT_FALSE(ClassRegistered());
    // In the other case the frame is already gone and its handle no longer valid.
    if (!destroyTheFrame)
      DestroyWindow(hostFrame);
  }
}

TEST_F(EditorWindowTest, EditorDestroyedOnAnotherThreadHandsItsWindowBack)
{
  HWND w = Open();
  // Windows lets only the thread that created a window destroy it, so this delete cannot remove
  // the window itself. The join makes sure the editor is completely gone before the messages below
  // are sent.
  std::thread([this] { delete plugin; }).join();  // effClose from a host's worker thread
  // The object is deleted, so the fixture must not be left with a pointer to it.
  plugin = nullptr;
  // Until its own thread destroys it, what reaches the window reaches no editor.
  SendMessageA(w, WM_TIMER, 2, 0);
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, Point(45, 45));
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, Point(45, 20));
  // Together these two calls force a paint message right away, while the window exists but its
  // editor does not.
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  // The window's own thread does the destroying, and it gets to that only by running its message
  // loop.
  EXPECT_TRUE(PumpUntil([w] { return !IsWindow(w); }));
  // Destroyed on its own thread, which gave the class up there too (another
  // thread cannot unregister a class whose window still exists).
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 0);
  EXPECT_FALSE(ClassRegistered());
}

TEST_F(EditorWindowTest, HiddenPointerComesBackWhereItWasHidden)
{
  SetCursorPos(100, 120);
  editor->HidePointer();
  SetCursorPos(300, 310);
  editor->HidePointer();  // already hidden: the first position stays
  // Showing puts the pointer back at 100,120 and ends the hidden state, which is why the second
  // call further down moves nothing.
  editor->ShowPointer();
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 120);
  SetCursorPos(50, 50);
  editor->ShowPointer();  // not hidden: nothing moves
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 50);
}

TEST_F(EditorWindowTest, ImagesComeFromPngResourcesByIdOnly)
{
  // The caller owns the returned bitmap. Of the name only the ending counts, in either case of
  // letters; the folder and file name match nothing.
  std::unique_ptr<RasterBitmap> background(editor->LoadImageResource(102, "whatever/name.PNG"));
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->Width(), 336);
  EXPECT_EQ(background->Height(), 511);
  // The name is the background's, but the identifier decides: a height of 3000, not 511, shows
  // that the other image was loaded.
  std::unique_ptr<RasterBitmap> knobStrip(editor->LoadImageResource(101, "resources/img/background.png"));
  ASSERT_NE(knobStrip, nullptr);
  EXPECT_EQ(knobStrip->Height(), 3000);

  // The identifier is the one that loaded above; the ending alone makes this fail.
  EXPECT_EQ(editor->LoadImageResource(102, "resources/img/background.bmp"), nullptr);
  EXPECT_EQ(editor->LoadImageResource(999, "missing.png"), nullptr);
  EXPECT_EQ(editor->LoadImageResource(901, "tiny.png"), nullptr);    // 7 bytes
  EXPECT_EQ(editor->LoadImageResource(902, "notpng.png"), nullptr);  // not a PNG
}

// An editor never opened holds no back buffer (a DIB section and a DC): it
// is made on open, kept while open and released on close.
TEST_F(EditorWindowTest, TheBackBufferLivesOnlyWhileTheWindowIsOpen)
{
  EXPECT_EQ(editor->BackBuffer(), nullptr);
  Open();
  EXPECT_NE(editor->BackBuffer(), nullptr);
  editor->CloseEditorWindow();
  EXPECT_EQ(editor->BackBuffer(), nullptr);
  editor->presented.clear();
  ASSERT_NE(editor->OpenEditorWindow(inner), nullptr);  // opened again: painted whole from a new buffer
  EXPECT_TRUE(PumpUntil([this] { return editor->PresentedPixels() >= static_cast<long>(kWidth) * kHeight; }));
}

namespace {
// The entry box's font as the box is destroyed, and whether it was still a font then.
HWND watchedBox = nullptr;
// These are globals because a hook procedure gets no pointer of the caller's choosing.
HGDIOBJ boxFontAtDestroy = nullptr;
DWORD boxFontTypeAtDestroy = 0;
HHOOK destroyHook = nullptr;
// A WH_CALLWNDPROC hook runs before the window procedure sees the message, so the box can still
// answer WM_GETFONT here. That inner SendMessageA passes through this hook too, but as another
// message, so it does not recurse. GetObjectType gives 0 for a handle that is no longer an object.
LRESULT CALLBACK SeeDestroy(int code, WPARAM wParam, LPARAM lParam)
{
  const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && sent->message == WM_DESTROY && sent->hwnd == watchedBox) {
    boxFontAtDestroy = reinterpret_cast<HGDIOBJ>(SendMessageA(watchedBox, WM_GETFONT, 0, 0));
    boxFontTypeAtDestroy = GetObjectType(boxFontAtDestroy);
  }
  return CallNextHookEx(destroyHook, code, wParam, lParam);
}
}  // namespace

// Closed with a text box open, the box goes before its font, and the font goes too.
TEST_F(EditorWindowTest, AnEntryBoxClosedWithTheWindowIsDestroyedBeforeItsFont)
{
  Open();
  IBounds rect(20, 20, 60, 36);
  editor->OpenTextEntry(knob, knob->TextStyle(), &rect, "", plugin->Parameter(kLevelParam));
  watchedBox = editor->EntryWindow();
  ASSERT_NE(watchedBox, nullptr);
  // Cleared first, so that a destruction the hook never saw leaves a null font and fails below.
  boxFontAtDestroy = nullptr;
  boxFontTypeAtDestroy = 0;
  // No module is needed for a procedure in this process that watches only the current thread,
  // which is the one that owns the box.
  destroyHook = SetWindowsHookExA(WH_CALLWNDPROC, &SeeDestroy, nullptr, GetCurrentThreadId());
  editor->CloseEditorWindow();
  UnhookWindowsHookEx(destroyHook);
  EXPECT_FALSE(IsWindow(watchedBox));
  ASSERT_NE(boxFontAtDestroy, nullptr);
  // The two type checks fix the order: still a font when the box was being destroyed, and no
  // object any more once closing has finished.
  EXPECT_EQ(boxFontTypeAtDestroy, static_cast<DWORD>(OBJ_FONT)) << "the box's font was deleted before the box";
  EXPECT_EQ(GetObjectType(boxFontAtDestroy), 0u) << "the font outlived the box";
}
