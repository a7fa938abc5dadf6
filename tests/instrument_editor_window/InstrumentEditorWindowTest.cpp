// The instrument's editor in a real window under Wine, driven with window
// messages as a user's mouse would: knob drags reach the host framed by edit
// requests, switches and the pad work, MIDI learn binds from the screen, and
// what the window shows is what the controls hold.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "graphics/IControl.h"
#include "graphics/IGraphics.h"
#include "graphics/IKnobMultiControl.h"
#include "graphics/ITextControl.h"
#include "graphics/RasterBitmap.h"
#include "instrument/ControllerBindings.h"
#include "win/IGraphicsWin.h"
#include "tests/instrument_support/TamblorHarness.h"
#include "tests/support/PaintHold.h"
#include "tests/support/WindowPlace.h"

namespace {
// Positions in the editor's control list, used with Editor()->Control, and not parameter numbers.
constexpr int kLevelKnob = 1;
constexpr int kTuneKnob = 3;

LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
  return DefWindowProcA(w, m, wp, lp);
}

// The window class is registered once and then reused. Tests also create child windows of this
// class by name, which works because the suite's setup has already called this.
HWND MakeParent()
{
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TamblorTestParent";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "TamblorTestParent", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 400, 560, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Lets the window's timer fire and paint.
void Pump(int milliseconds)
{
  // Taking the difference as a signed number keeps the loop right when the tick count wraps past
  // zero.
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  while (static_cast<int>(end - GetTickCount()) > 0) {
    MSG msg;
    // Drains the messages of all windows on this thread before sleeping, so a timer tick waits
    // about 5 ms at most.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
}

// Pumps until the window's timer has painted every control (at least one
// tick, at most a few seconds on a loaded machine).
void PumpUntilPainted(IGraphics* editor)
{
  const DWORD start = GetTickCount();
  Pump(50);
  // On timeout it returns without reporting anything, leaving the caller's own check to fail.
  while (GetTickCount() - start < 5000) {
    bool dirty = false;
    for (int c = 0; c < editor->ControlCount(); ++c)
      dirty = dirty || editor->Control(c)->NeedsPaint() || editor->Control(c)->RepaintAgain();
    if (!dirty)
      return;
    Pump(20);
  }
}

// Client coordinates, as the button and move messages expect. The wheel message takes screen
// coordinates instead.
LPARAM At(int x, int y)
{
  return MAKELPARAM(x, y);
}

// Each test gets its own plugin instance with the editor already open and painted inside the
// shared parent. Tests that reopen the editor must store the new handle in window, because the
// mouse and pixel helpers act on it.
class InstrumentEditorWindow : public ::testing::Test
{
protected:
  // One host window for the whole program: closing a top-level window costs
  // seconds under Wine without a window manager.
  static void SetUpTestSuite() { parent = MakeParent(); }
  static void TearDownTestSuite() { DestroyWindow(parent); }

  void SetUp() override
  {
    // The bindings are global and outlive the harness, so they are reset on both sides of a test
    // to keep one from affecting the next.
    ResetControllerBindings();
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, parent), 1);
    window = static_cast<HWND>(h.plug->Editor()->GetNativeWindow());
    ASSERT_NE(window, nullptr);
    PumpUntilPainted(h.plug->Editor());
  }
  void TearDown() override
  {
    h.Dispatch(effEditClose);
    ResetControllerBindings();
  }

  // SendMessage to a window of the same thread runs its procedure directly, so the effect on
  // parameters can be checked at once. Painting still needs a pump.
  void Press(int x, int y, WPARAM keys = MK_LBUTTON) { SendMessageA(window, WM_LBUTTONDOWN, keys, At(x, y)); }
  void Move(int x, int y, WPARAM keys = MK_LBUTTON) { SendMessageA(window, WM_MOUSEMOVE, keys, At(x, y)); }
  void Release(int x, int y) { SendMessageA(window, WM_LBUTTONUP, 0, At(x, y)); }
  // A negative dy drags upwards, which raises the value. The way is split in two moves, so the
  // host may see more than one automate within the gesture.
  void Drag(int x, int y, int dy, WPARAM keys = MK_LBUTTON)
  {
    Press(x, y, keys);
    Move(x, y + dy / 2, keys);
    Move(x, y + dy, keys);
    Release(x, y + dy);
  }
  std::string Readout()
  {
    char text[ITextHandover::kCapacity];
    h.plug->ValueReadout()->Text(text);
    return text;
  }
  // The window's pixels, read back through its device context.
  std::vector<uint32_t> WindowPixels(const IBounds& r)
  {
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r.Width();
    // A negative height makes the bitmap top-down, so row 0 is the top row, as the index
    // arithmetic in KnobFrameShown expects.
    info.bmiHeader.biHeight = -r.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, r.Width(), r.Height(), source, r.left, r.top, SRCCOPY);
    // GDI may batch its calls, so the copy has to be flushed before the bits are read directly.
    GdiFlush();
    const uint32_t* p = static_cast<const uint32_t*>(bits);
    // Rows of 32-bit pixels carry no padding, so the block is contiguous. It is copied here
    // because deleting the bitmap frees the bits.
    std::vector<uint32_t> out(p, p + r.Width() * r.Height());
    // A bitmap must not be deleted while selected, so the former one goes back in first.
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return out;
  }
  // Fraction of the knob frame's opaque pixels that the window shows exactly.
  double KnobFrameShown(int control, int frame)
  {
    // The cast is unchecked: the index must be that of a knob.
    auto* knob = static_cast<IKnobMultiControl*>(h.plug->Editor()->Control(control));
    const IBounds b = knob->Bounds();
    RasterBitmap* strip = knob->Strip().bitmap;
    const std::vector<uint32_t> shown = WindowPixels(b);
    int opaque = 0, same = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        // The frames are stacked vertically, so frame 30 starts 30 control heights down. Rows
        // advance by RowPixels, the strip's own stride, not by the control's width.
        const uint32_t src = strip->Pixels()[(frame * b.Height() + y) * strip->RowPixels() + x];
        // Pixels that are not fully opaque blend with the background and cannot be matched
        // exactly.
        if ((src >> 24) != 0xFF)
          continue;
        ++opaque;
        // The top byte is masked off so that only the colour is compared.
        same += (shown[static_cast<size_t>(y * b.Width() + x)] & 0xFFFFFF) == (src & 0xFFFFFF);
      }
    // A frame without opaque pixels counts as not shown, which also avoids dividing by zero.
    return opaque ? static_cast<double>(same) / opaque : 0.0;
  }
  // Averages bits 16 to 23 of the pixels, the red channel. The bounds must not be empty, since
  // their area is the divisor.
  double MeanRed(const IBounds& r)
  {
    double sum = 0;
    for (uint32_t p : WindowPixels(r))
      sum += (p >> 16) & 0xFF;
    return sum / (r.Width() * r.Height());
  }

  TamblorHarness h{48000, 512};
  static HWND parent;
  HWND window = nullptr;
};
HWND InstrumentEditorWindow::parent = nullptr;
}  // namespace

TEST_F(InstrumentEditorWindow, TheWindowIsAChildOfTheHostsWithTheEditorsSize)
{
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  EXPECT_STREQ(name, "IAudioPluginWndClass");
  EXPECT_EQ(GetParent(window), parent);
  // The client area is measured and has to agree with the rectangle the plugin reports to the host
  // through effEditGetRect.
  RECT rc;
  GetClientRect(window, &rc);
  EXPECT_EQ(rc.right - rc.left, 336);
  EXPECT_EQ(rc.bottom - rc.top, 511);
  ERect* rect = nullptr;
  ASSERT_EQ(h.Dispatch(effEditGetRect, 0, 0, &rect), 1);
  EXPECT_EQ(rect->bottom, 511);
  EXPECT_EQ(rect->right, 336);
}

TEST_F(InstrumentEditorWindow, AKnobDragOfFiftyPixelsGainsAQuarterFramedByEdits)
{
  // Fifty pixels up from the default 0.5 gives 0.75, so the whole range takes 200 pixels.
  Drag(262, 200, -50);
  EXPECT_DOUBLE_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.75);
  EXPECT_EQ(h.Host().beginEditCount, 1);
  EXPECT_EQ(h.Host().endEditCount, 1);
  // Automates may be several, so only the two ends of the record are fixed: begin first, end last.
  EXPECT_EQ(h.Host().sequence[0], 'b');
  EXPECT_EQ(h.Host().sequence[h.Host().sequenceLength - 1], 'e');
  EXPECT_EQ(h.Host().lastAutomateIndex, Tamblor::kLevel);
  EXPECT_FLOAT_EQ(h.Host().lastAutomateValue, 0.75f);
  // The space stays at the end although this parameter has no label.
  EXPECT_EQ(Readout(), "0.7500 ");

  Drag(262, 200, -50, MK_LBUTTON | MK_SHIFT);  // fine mode: a tenth
  // The same 50 pixels now add 0.025 to 0.75.
  EXPECT_NEAR(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.775, 1e-12);
}

TEST_F(InstrumentEditorWindow, TheWindowShowsTheKnobFrameOfItsValue)
{
  EXPECT_GT(KnobFrameShown(kLevelKnob, 30), 0.99);  // 0.5 shows frame 31 of 60
  // From 0.5 this asks for a full range more, so the value stops at the maximum, shown by index
  // 59, the last of the 60 frames.
  Drag(262, 200, -200);                             // to the top
  PumpUntilPainted(h.plug->Editor());
  EXPECT_GT(KnobFrameShown(kLevelKnob, 59), 0.99);
  // The former frame must no longer match, which shows that the window was really repainted.
  EXPECT_LT(KnobFrameShown(kLevelKnob, 30), 0.9);
}

TEST_F(InstrumentEditorWindow, ASwitchPressTogglesAndShowsInTheReadout)
{
  // MIDI Tune starts off, so one press turns it on.
  Press(160, 110);
  Release(160, 110);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kMidiTune)->Value(), 1.0);
  EXPECT_EQ(Readout(), "on ");
}

TEST_F(InstrumentEditorWindow, ThePadStartsAHitHeardInTheNextBlockAndLightsTheLamp)
{
  const IBounds lamp(161, 366, 175, 379);
  // Taken before the press as the baseline for the brightness check at the end.
  const double dark = MeanRed(lamp);
  Press(150, 420);
  Release(150, 420);
  std::vector<double> left(512), right(512);
  // No pump comes between press and process call, so the hit must already be waiting when the
  // press returns, and it starts on the block's first sample.
  h.Process64(512, left.data(), right.data());
  EXPECT_NE(left[0], 0.0);
  // The lamp changes on screen only after the editor's timer has run and painted.
  PumpUntilPainted(h.plug->Editor());
  EXPECT_GT(MeanRed(lamp), dark + 30.0);
}

TEST_F(InstrumentEditorWindow, APressOnTheLampStartsNothing)
{
  // The point lies inside the lamp's bounds of the test above, 161 to 175 across and 366 to 379
  // down.
  Press(168, 372);
  Release(168, 372);
  std::vector<double> left(512), right(512);
  h.Process64(512, left.data(), right.data());
  for (double s : left)
    ASSERT_EQ(s, 0.0);
}

TEST_F(InstrumentEditorWindow, LearnThenAKnobThenAControllerBindsIt)
{
  Press(250, 387);  // LEARN
  Release(250, 387);
  EXPECT_EQ(h.plug->LearnMode(), 1);
  // In learn mode, moving a knob marks it as the target of the next controller message.
  Drag(74, 110, -10);  // TUNE
  // This message both binds controller 20 and sets the knob: 127 is the top of the range, so Tune
  // reads 12 semitones.
  h.Controller(20, 127);
  EXPECT_EQ(controllerBindings[Tamblor::kTune].load(), 20);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), 12.0);
  PumpUntilPainted(h.plug->Editor());
  EXPECT_GT(KnobFrameShown(kTuneKnob, 59), 0.99);

  Press(273, 387);  // CLEAR: learning stops, the LEARN key goes dark
  Release(273, 387);
  EXPECT_EQ(h.plug->LearnMode(), 0);
  // The key is a control of its own, so its value is checked apart from the plugin's learn state.
  EXPECT_EQ(h.plug->Editor()->Control(h.plug->LearnControl())->Value(), 0.0);
  // After CLEAR this message must undo the binding without acting through it. If it still reached
  // the knob, a value of 0 would pull Tune down to -12.
  h.Controller(20, 0);
  EXPECT_EQ(controllerBindings[Tamblor::kTune].load(), -1);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), 12.0);
}

TEST_F(InstrumentEditorWindow, DoubleClickRestoresTheDefaultAndTheWheelNudges)
{
  // Moves the value to 1.0 first, so that the return to 0.5 is visible.
  Drag(262, 200, -100);
  SendMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(262, 200));
  Release(262, 200);
  EXPECT_DOUBLE_EQ(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.5);

  RECT rc;
  GetWindowRect(window, &rc);
  // The window's origin is added because wheel messages carry screen coordinates. A notch is 120,
  // so 240 is two notches of 0.01 each.
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 240), MAKELPARAM(rc.left + 262, rc.top + 200));
  EXPECT_NEAR(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.52, 1e-12);
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 60), MAKELPARAM(rc.left + 262, rc.top + 200));
  EXPECT_NEAR(h.plug->Parameter(Tamblor::kLevel)->Value(), 0.52, 1e-12);  // half a notch is none
}

// The host's record of edit requests: each automate inside one begin / end,
// nothing nested, nothing left open.
bool Balanced(const RecordedHost& host)
{
  // Walks the record with one flag. For "bae" the begin opens, the automate leaves the state alone
  // and the end closes. A second begin, or an automate outside a gesture, fails at once.
  bool open = false;
  for (int i = 0; i < host.sequenceLength; ++i) {
    const char c = host.sequence[i];
    const bool wantsOpen = c != 'b';  // an automate or end needs a gesture, a begin none
    if (wantsOpen != open)
      return false;
    if (c != 'a')
      open = !open;
  }
  return !open;
}

TEST_F(InstrumentEditorWindow, EveryEditTheHostSeesIsBalanced)
{
  // A double click on LEVEL as Windows delivers it: press, release, double click, release.
  Press(262, 200);
  Release(262, 200);
  SendMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, At(262, 200));
  Release(262, 200);
  // The first press and release change nothing and give "be". The double click resets the value
  // within a gesture of its own, "bae", and the last release adds nothing.
  EXPECT_STREQ(h.Host().sequence, "bebae");

  // A TUNE drag whose capture another window takes.
  const double tune = h.plug->Parameter(Tamblor::kTune)->Value();
  Press(74, 110);
  Move(74, 100);
  // The step below means something only if the drag really holds the mouse capture.
  ASSERT_EQ(GetCapture(), window);
  HWND other = CreateWindowExA(0, "TamblorTestParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  // Windows tells the editor's window of the loss before this call returns, so no pump is needed
  // before the check.
  SetCapture(other);
  EXPECT_STREQ(h.Host().sequence, "bebaebae");  // ended at once
  const double dragged = h.plug->Parameter(Tamblor::kTune)->Value();
  EXPECT_NE(dragged, tune);
  // The gesture is over, so further movement and the late release must neither change Tune nor add
  // to the record.
  Move(74, 60);
  Release(74, 60);
  ReleaseCapture();
  DestroyWindow(other);
  EXPECT_EQ(h.plug->Parameter(Tamblor::kTune)->Value(), dragged);

  RECT rc;
  GetWindowRect(window, &rc);
  SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(rc.left + 262, rc.top + 200));
  // One notch is a whole gesture: begin, automate, end.
  EXPECT_STREQ(h.Host().sequence, "bebaebaebae");
  EXPECT_TRUE(Balanced(h.Host()));
  EXPECT_EQ(h.Host().beginEditCount, h.Host().endEditCount);
}

TEST_F(InstrumentEditorWindow, ReopeningWithoutCloseAndManyOpenCloseCycles)
{
  // A second open must replace the window: the old handle is dead and the new one lives.
  ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, parent), 1);
  HWND again = static_cast<HWND>(h.plug->Editor()->GetNativeWindow());
  EXPECT_TRUE(IsWindow(again));
  EXPECT_FALSE(IsWindow(window));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(h.Dispatch(effEditClose), 1);
    EXPECT_EQ(h.Dispatch(effEditOpen, 0, 0, parent), 1);
    Pump(50);
  }
  // The cycles destroyed the window that SetUp stored, so the pixel helper needs the current
  // handle.
  window = static_cast<HWND>(h.plug->Editor()->GetNativeWindow());
  PumpUntilPainted(h.plug->Editor());
  EXPECT_GT(KnobFrameShown(kLevelKnob, 30), 0.99);
}

TEST_F(InstrumentEditorWindow, AfterTheHostDestroysItsFrameTheEditorOpensAgainWhole)
{
  // SetUp opened the editor in the shared parent, so it is closed before opening in a frame that
  // can be destroyed.
  ASSERT_EQ(h.Dispatch(effEditClose), 1);
  HWND frame = CreateWindowExA(0, "TamblorTestParent", "", WS_CHILD | WS_VISIBLE, 4, 6, 380, 530, parent, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, frame), 1);
  HWND first = static_cast<HWND>(h.plug->Editor()->GetNativeWindow());
  // Destroying a window destroys its children too, so the editor loses its window without being
  // asked. It must notice and report a null handle.
  DestroyWindow(frame);  // no effEditClose first
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(h.plug->Editor()->GetNativeWindow(), nullptr);
  EXPECT_EQ(h.Dispatch(effEditClose), 1);  // late, and nothing left to close

  ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, parent), 1);
  window = static_cast<HWND>(h.plug->Editor()->GetNativeWindow());
  ASSERT_NE(window, nullptr);
  // The new window sits at the parent's origin at full size, with nothing kept from the frame
  // placed at 4, 6.
  EXPECT_EQ(PlaceInParent(window, parent), (WindowPlace{0, 0, 336, 511}));
  PumpUntilPainted(h.plug->Editor());
  EXPECT_GT(KnobFrameShown(kLevelKnob, 30), 0.99);
  // One user means that the destroyed window gave up its share of the window class exactly once.
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 1);
}

TEST_F(InstrumentEditorWindow, TwoInstancesEditorsOpenAtOnce)
{
  // A separate plugin with its own top-level parent, so the two editors share only what is global
  // to the process.
  TamblorHarness second;
  HWND otherParent = MakeParent();
  ASSERT_EQ(second.Dispatch(effEditOpen, 0, 0, otherParent), 1);
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 2);  // one registration, two users
  PumpUntilPainted(second.plug->Editor());
  EXPECT_GT(KnobFrameShown(kLevelKnob, 30), 0.99);  // the first still shows its knobs
  second.Dispatch(effEditClose);
  EXPECT_EQ(IGraphicsWin::WindowClassUsers(), 1);
  WNDCLASSA info;
  // Closing the second editor must not unregister the class, since the first one's window still
  // uses it.
  EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "IAudioPluginWndClass", &info));
  DestroyWindow(otherParent);
}

// The audio thread never waits on the editor: with effEditOpen held in the
// middle of its first paint, a process call on another thread completes.
TEST_F(InstrumentEditorWindow, AProcessCallCompletesWhileAnOpenIsHeldInItsFirstPaint)
{
  // The editor is closed first so that the open below has a first paint to be held in.
  ASSERT_EQ(h.Dispatch(effEditClose), 1);
  // Declared outside the block because hold is gone when the result is checked.
  bool audioWaited = false;
  {
    PaintHold hold;
    std::thread audio([&] {
      // If no paint arrives the thread gives up, and the Painted check below reports it.
      if (!hold.AwaitPaint())
        return;
      double left[64], right[64];
      // Runs while the opening thread is stopped inside its paint. Release comes only afterwards,
      // so the open goes on once the process call has returned.
      h.Process64(64, left, right);
      hold.Release();
    });
    ASSERT_EQ(h.Dispatch(effEditOpen, 0, 0, parent), 1);  // paints, held, on this (the window's) thread
    // Joined before hold is read and destroyed, because the audio thread uses it until its last
    // step.
    audio.join();
    EXPECT_TRUE(hold.Painted()) << "effEditOpen painted nothing";
    audioWaited = hold.audioWaited;
  }
  EXPECT_FALSE(audioWaited) << "the process call waited for plugLock held by the opening editor";
  window = static_cast<HWND>(h.plug->Editor()->GetNativeWindow());
}
