#pragma once
// A small plugin with an editor in a host-like window tree, for the editor
// window tests under Wine: top-level host window > frame > inner frame > editor.
#include <windows.h>
#undef DrawText

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/IAudioPlugin.h"
#include "graphics/IControl.h"
#include "graphics/IKnobMultiControl.h"
#include "graphics/ISwitchControl.h"
#include "graphics/ITextControl.h"
#include "instrument/EditorImages.h"
#include "win/IGraphicsWin.h"

// Parameters of the test plugin.
enum
{
  kLevelParam = 0,
  kTuneParam = 1,
  kSwitchParam = 2,
  kTestParamCount = 3
};

class TestPlugin : public IAudioPlugin
{
public:
  static IAudioPluginConfig Config()
  {
    IAudioPluginConfig c;
    c.parameterCount = kTestParamCount;
    c.presetCount = 1;
    c.channelLayouts = "0-2";
    c.effectName = "window test";
    return c;
  }
  TestPlugin() : IAudioPlugin(Config())
  {
    Parameter(kLevelParam)->SetupDouble("Level", 0.5, 0.0, 1.0, 0.01, "");
    Parameter(kTuneParam)->SetupInt("Tune", 0, -12, 12, "");
    Parameter(kSwitchParam)->SetupBool("Long", false, "");
  }
  void HostBeginEdit(int index) override { events.push_back("begin " + std::to_string(index)); }
  void HostAutomate(int index, double) override { events.push_back("automate " + std::to_string(index)); }
  void HostEndEdit(int index) override { events.push_back("end " + std::to_string(index)); }
  void HostPresetsChanged() override {}
  int HostSamplePosition() override { return 0; }
  double HostTempo() override { return 120.0; }
  void HostTimeSignature(int* n, int* d) override
  {
    *n = 4;
    *d = 4;
  }
  void HostTransport(ITransportInfo*) override {}
  void EditorResized(int w, int h) override { resizes.push_back(std::to_string(w) + "x" + std::to_string(h)); }
  bool SendMidiToHost(IMidiEvent*) override { return false; }
  int PluginApi() override { return api; }

  int api = 0;
  std::vector<std::string> events;
  std::vector<std::string> resizes;
};

// Empty when the recorded host requests keep the gesture rule: every automate
// lies inside exactly one begin / end of its parameter, and every begin ends;
// otherwise the first request that breaks it.
inline std::string GestureFault(const std::vector<std::string>& events)
{
  std::map<std::string, bool> open;  // by parameter
  for (const std::string& e : events) {
    const size_t space = e.find(' ');
    const std::string kind = e.substr(0, space), param = e.substr(space + 1);
    if (kind == "begin") {
      if (open[param])
        return e + " inside an open gesture";
      open[param] = true;
    } else if (kind == "end") {
      if (!open[param])
        return e + " without a begin";
      open[param] = false;
    } else if (kind == "automate" && !open[param]) {
      return e + " outside a gesture";
    }
  }
  for (const auto& p : open) {
    if (p.second)
      return "begin " + p.first + " never ended";
  }
  return "";
}

// An editor that counts what it presents to the window.
class CountingEditor : public IGraphicsWin
{
public:
  using IGraphicsWin::IGraphicsWin;
  bool PresentRegion(const IBounds* region) override
  {
    presented.push_back(*region);
    return IGraphicsWin::PresentRegion(region);
  }
  long PresentedPixels() const
  {
    long n = 0;
    for (const IBounds& b : presented)
      n += static_cast<long>(b.Width()) * b.Height();
    return n;
  }
  std::vector<IBounds> presented;
};

// A control that records what reaches it.
class RecordingControl : public IControl
{
public:
  RecordingControl(IAudioPlugin* plugin, const IBounds& bounds, int paramIndex = -1)
      : IControl(plugin, bounds, paramIndex)
  {}
  void PointerDown(int x, int y, const IPointerState* s) override { Note("down", x, y, s); }
  void PointerUp(int x, int y, const IPointerState* s) override { Note("up", x, y, s); }
  void PointerDrag(int x, int y, int dx, int dy, const IPointerState* s) override
  {
    Note("drag " + std::to_string(dx) + " " + std::to_string(dy), x, y, s);
  }
  void DoubleClick(int x, int y, const IPointerState* s) override { Note("double", x, y, s); }
  void WheelTurn(int x, int y, const IPointerState* s, int notches) override
  {
    Note("wheel " + std::to_string(notches), x, y, s);
  }
  bool KeyPress(int x, int y, int key) override
  {
    Note("key " + std::to_string(key), x, y, nullptr);
    return key == takenKey;
  }
  void ApplyEntryText(const char* text) override { entryTexts.push_back(text); }
  bool Paint(IGraphics*) override { return true; }

  void Note(const std::string& what, int x, int y, const IPointerState* s)
  {
    std::string line = what + " @" + std::to_string(x) + "," + std::to_string(y);
    if (s != nullptr)
      line += std::string(" ") + (s->left ? "L" : "") + (s->right ? "R" : "") + (s->shift ? "S" : "") +
              (s->ctrl ? "C" : "");
    events.push_back(line);
  }
  int takenKey = -100;
  std::vector<std::string> events;
  std::vector<std::string> entryTexts;
};

// Keys that reached the host's top-level window.
inline std::vector<WPARAM>& HostKeys()
{
  static std::vector<WPARAM> keys;
  return keys;
}

inline LRESULT CALLBACK TestHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_KEYDOWN)
    HostKeys().push_back(wParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline void RegisterHostClass()
{
  static bool done = false;
  if (done)
    return;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = TestHostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "TamblorTestHost";
  RegisterClassA(&wc);
  done = true;
}

// One top-level window for the whole program: without a window manager Wine
// waits two seconds for every top-level window it unmaps.
inline HWND SharedHostWindow()
{
  static HWND host = nullptr;
  if (host == nullptr) {
    RegisterHostClass();
    host = CreateWindowExA(0, "TamblorTestHost", "host", WS_POPUP | WS_VISIBLE, 40, 30, 520, 620, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  }
  return host;
}

// Runs the GUI thread's messages for a while.
inline void Pump(int milliseconds)
{
  const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const DWORD now = GetTickCount();
    if (static_cast<int>(end - now) <= 0)
      return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
  }
}

// Pumps until done() holds or about two seconds pass; answers done().
inline bool PumpUntil(const std::function<bool()>& done)
{
  for (int i = 0; i < 200 && !done(); ++i)
    Pump(10);
  return done();
}

// Messages already posted are handled, no timer tick needed.
inline void PumpPosted()
{
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

inline LPARAM Point(int x, int y)
{
  return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(static_cast<short>(y)));
}

// The timer ticks of one window that the GUI thread has taken from its queue.
struct TickCount
{
  static inline HWND window = nullptr;
  static inline int taken = 0;
  static LRESULT CALLBACK See(int code, WPARAM removal, LPARAM message)
  {
    const MSG* msg = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && removal == PM_REMOVE && msg->message == WM_TIMER && msg->hwnd == window)
      ++taken;
    return CallNextHookEx(nullptr, code, removal, message);
  }
};

class EditorWindowTest : public ::testing::Test
{
protected:
  static constexpr int kWidth = 336;
  static constexpr int kHeight = 511;

  void SetUp() override
  {
    tickHook = SetWindowsHookExA(WH_GETMESSAGE, &TickCount::See, nullptr, GetCurrentThreadId());
    RegisterHostClass();
    HostKeys().clear();
    host = SharedHostWindow();
    SetWindowPos(host, nullptr, 40, 30, 520, 620, SWP_NOZORDER | SWP_NOACTIVATE);
    frame = CreateWindowExA(0, "TamblorTestHost", "", WS_CHILD | WS_VISIBLE, 5, 5, 480, 580, host, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    inner = CreateWindowExA(0, "TamblorTestHost", "", WS_CHILD | WS_VISIBLE, 7, 9, 440, 560, frame, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(inner, nullptr);

    plugin = new TestPlugin;
    editor = new CountingEditor(plugin, kWidth, kHeight, 25);
    editor->SetModuleHandle(GetModuleHandleA(nullptr));
    editor->SetBackdrop(kBackgroundImage, EditorImageName(kBackgroundImage));
    const IImageStrip knobStrip = editor->LoadImageStrip(kKnobImage, EditorImageName(kKnobImage), 60, false);
    knob = new IKnobMultiControl(plugin, 20, 20, kLevelParam, knobStrip);
    knobIndex = editor->AddControl(knob);
    tuneKnob = new IKnobMultiControl(plugin, 100, 20, kTuneParam, knobStrip);
    editor->AddControl(tuneKnob);
    const IImageStrip switchStrip = editor->LoadImageStrip(kSwitchImage, EditorImageName(kSwitchImage), 2, false);
    toggle = new ISwitchControl(plugin, 200, 20, kSwitchParam, switchStrip);
    editor->AddControl(toggle);
    ITextStyle style;
    readout = new ITextControl(plugin, IBounds(20, 100, 120, 120), style, "0");
    editor->AddControl(readout);
    knob->SetValueReadout(readout);
    recorder = new RecordingControl(plugin, IBounds(150, 300, 250, 400));
    editor->AddControl(recorder);
    plugin->AttachEditor(editor);
  }

  void TearDown() override
  {
    UnhookWindowsHookEx(tickHook);
    delete plugin;  // deletes the editor, which closes its window (null when a test deleted it)
    DestroyWindow(frame);
    PumpPosted();
  }

  HWND Open()
  {
    HWND w = static_cast<HWND>(editor->OpenEditorWindow(inner));
    NextTicks(2);  // first paints
    editor->presented.clear();
    plugin->events.clear();
    return w;
  }

  // Handles the window's next `ticks` timer ticks, however late they come on
  // a loaded machine: a count of ticks taken, not a guess of their time.
  void NextTicks(int ticks)
  {
    TickCount::window = static_cast<HWND>(editor->GetNativeWindow());
    ASSERT_NE(TickCount::window, nullptr);
    const int target = TickCount::taken + ticks;
    for (PumpPosted(); TickCount::taken < target; PumpPosted()) {
      // A safety net only: a timer that never fires fails instead of hanging.
      ASSERT_NE(MsgWaitForMultipleObjects(0, nullptr, FALSE, 5000, QS_ALLINPUT), WAIT_TIMEOUT) << "no tick in 5 s";
    }
  }

  TestPlugin* plugin = nullptr;
  CountingEditor* editor = nullptr;
  IKnobMultiControl* knob = nullptr;
  IKnobMultiControl* tuneKnob = nullptr;
  ISwitchControl* toggle = nullptr;
  ITextControl* readout = nullptr;
  RecordingControl* recorder = nullptr;
  int knobIndex = -1;
  HWND host = nullptr;
  HWND frame = nullptr;
  HHOOK tickHook = nullptr;
  HWND inner = nullptr;
};

// A visible top-level window of this process with that class. Tests of other
// programs share the Wine desktop and may show menus and dialogs of their own.
struct OwnWindowSearch
{
  const char* windowClass;
  HWND found;
};

inline BOOL CALLBACK MatchOwnWindow(HWND candidate, LPARAM param)
{
  OwnWindowSearch* search = reinterpret_cast<OwnWindowSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(candidate, &process);
  char name[64] = {};
  GetClassNameA(candidate, name, sizeof name);
  if (process != GetCurrentProcessId() || std::strcmp(name, search->windowClass) != 0 || !IsWindowVisible(candidate)) {
    return TRUE;
  }
  search->found = candidate;
  return FALSE;
}

inline HWND FindOwnTopLevelWindow(const char* windowClass)
{
  OwnWindowSearch search = {windowClass, nullptr};
  EnumWindows(MatchOwnWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Answers the modal menus ("#32768") or dialogs and message boxes ("#32770")
// that the GUI thread opens while the responder lives, on the GUI thread and
// at a moment the window itself announces: a dialog once its WM_INITDIALOG is
// done (what `act` posts waits in the queue for the dialog's modal loop), a
// menu when its modal loop first goes idle (WM_ENTERIDLE to the owner). `act`
// runs once for each new window. No helper thread and no waiting for a
// window to show up.
class ModalResponder
{
public:
  ModalResponder(const char* windowClass, std::function<void(HWND)> act) : windowClass(windowClass), act(std::move(act))
  {
    current = this;
    hook = SetWindowsHookExA(WH_CALLWNDPROCRET, &SeeMessage, nullptr, GetCurrentThreadId());
  }
  ~ModalResponder()
  {
    UnhookWindowsHookEx(hook);
    current = nullptr;
  }
  ModalResponder(const ModalResponder&) = delete;
  ModalResponder& operator=(const ModalResponder&) = delete;

private:
  static LRESULT CALLBACK SeeMessage(int code, WPARAM wParam, LPARAM lParam)
  {
    const CWPRETSTRUCT* handled = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && current != nullptr) {
      if (handled->message == WM_INITDIALOG && !(GetWindowLongA(handled->hwnd, GWL_STYLE) & WS_CHILD)) {
        current->Answer(handled->hwnd);
      } else if (handled->message == WM_ENTERIDLE && handled->wParam == MSGF_MENU) {
        // The loop may name no window; the popup is then this process's own.
        current->Answer(FindOwnTopLevelWindow(current->windowClass));
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  void Answer(HWND window)
  {
    char name[64] = {};
    if (window == nullptr || !GetClassNameA(window, name, sizeof name) || std::strcmp(name, windowClass) != 0)
      return;
    for (HWND seen : answered) {
      if (seen == window)
        return;
    }
    answered.push_back(window);
    act(window);
  }

  static inline ModalResponder* current = nullptr;
  const char* windowClass;
  std::function<void(HWND)> act;
  HHOOK hook = nullptr;
  std::vector<HWND> answered;
};

// Queues the keys for the window in order; a modal loop takes them one by one.
inline void PostKeys(HWND target, const std::vector<WPARAM>& keys)
{
  for (WPARAM key : keys) {
    PostMessageA(target, WM_KEYDOWN, key, 0);
    PostMessageA(target, WM_KEYUP, key, 0xC0000000);
  }
}
