// The host hears of edits, automation and the wish for MIDI only once the
// thread that raised them has released plugLock: a host that hands a
// notification to another thread and waits there for a call into the
// plugin must never deadlock, and within one gesture the host still sees
// begin, automation, end in that order.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graphics/IGraphics.h"
#include "instrument/ControllerBindings.h"
#include "tests/instrument_support/TamblorHarness.h"
#include "tests/support/LockWaitWatch.h"

namespace {
const IPointerState kLeft{true, false, false, false, false};
constexpr int kLevelX = 262, kLevelY = 200;  // the LEVEL knob
constexpr int kLearnedCc = 21;

void DragLevel(IGraphics* editor)
{
  editor->RoutePointerDown(kLevelX, kLevelY, &kLeft);
  editor->RoutePointerDrag(kLevelX, kLevelY - 10, &kLeft);
  editor->RoutePointerDrag(kLevelX, kLevelY - 20, &kLeft);
  editor->RoutePointerUp(kLevelX, kLevelY - 20, &kLeft);
}

struct Case
{
  const char* name;
  // What the host does; the notices it raises must reach the host.
  std::function<void(TamblorHarness&)> act;
  const char* sequence;  // the edit requests the host sees, in order
  int wantMidi;
};

// A learned controller, delivered and played as the audio thread does.
void PlayLearnedController(TamblorHarness& h)
{
  std::vector<double> l(64), r(64);
  h.Controller(kLearnedCc, 100);
  h.Process64(64, l.data(), r.data());
}
}  // namespace

// Every notification reaches the host, none of them while plugLock is held,
// also when the caller itself holds plugLock around the editor's work (as a
// host's idle call into the editor does).
TEST(HostNotices, NoNotificationReachesTheHostWhilePlugLockIsHeld)
{
  ResetControllerBindings();
  controllerBindings[Tamblor::kLevel].store(kLearnedCc);
  const Case cases[] = {
      {"a drag", [](TamblorHarness& h) { DragLevel(h.plug->Editor()); }, "baae", 0},
      {"a drag inside the caller's plugLock",
       [](TamblorHarness& h) {
         std::lock_guard<IReentrantLock> hold(h.plug->plugLock);
         DragLevel(h.plug->Editor());
       },
       "baae", 0},
      {"a learned controller and a block", &PlayLearnedController, "a", 1},
      {"a block",
       [](TamblorHarness& h) {
         std::vector<double> l(64), r(64);
         h.Process64(64, l.data(), r.data());
         h.Process64(64, l.data(), r.data());
       },
       "", 2},
  };
  for (const Case& c : cases) {
    TamblorHarness h(48000, 64);
    c.act(h);
    const RecordedHost host = h.Host();
    EXPECT_EQ(host.noticesUnderLock, 0) << c.name;
    EXPECT_STREQ(host.sequence, c.sequence) << c.name;
    EXPECT_EQ(host.wantMidiCount, c.wantMidi) << c.name;
  }
  ResetControllerBindings();
}

namespace {
// A host that forwards audioMasterAutomate to its GUI thread and waits there
// for the parameter's display text. If the thread that automates still held
// plugLock, the GUI thread would wait for it for ever; the watch sees that
// wait instead and lets the automating thread go on, so the test fails
// rather than hangs.
class ForwardingHost
{
public:
  explicit ForwardingHost(TamblorHarness& h) : h(h), watch(&h.plug->plugLock), gui([this] { Serve(); })
  {
    TamblorHarness::SetAutomateHook(&ForwardingHost::Forward, this);
  }
  ~ForwardingHost()
  {
    TamblorHarness::SetAutomateHook(nullptr, nullptr);
    {
      std::lock_guard<std::mutex> hold(lock);
      stop = true;
    }
    wake.notify_all();
    gui.join();
  }

  int Forwarded() const { return forwarded.load(); }
  int Answered() const { return answered.load(); }
  bool GuiWaitedForPlugLock() const { return watch.Waits() > 0; }
  std::string LastText()
  {
    std::lock_guard<std::mutex> hold(lock);
    return text;
  }
  std::thread::id AutomatingThread()
  {
    std::lock_guard<std::mutex> hold(lock);
    return automatingThread;
  }

private:
  static void Forward(void* self, int index, float) { static_cast<ForwardingHost*>(self)->Hand(index); }

  void Hand(int index)
  {
    ++forwarded;
    const int wanted = answered.load() + 1;
    {
      std::lock_guard<std::mutex> hold(lock);
      request = index;
      automatingThread = std::this_thread::get_id();
    }
    wake.notify_all();
    // Until the GUI thread answers, or it waits for plugLock (a deadlock).
    watch.UntilWaiting([&] { return answered.load() >= wanted; });
  }

  void Serve()
  {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      wake.wait(hold, [&] { return stop || request >= 0; });
      if (stop)
        return;
      const int index = request;
      request = -1;
      hold.unlock();
      char display[64] = {};
      h.Dispatch(effGetParamDisplay, index, 0, display);
      hold.lock();
      text = display;
      ++answered;
    }
  }

  TamblorHarness& h;
  LockWaitWatch watch;
  std::mutex lock;
  std::condition_variable wake;
  int request = -1;
  bool stop = false;
  std::string text;
  std::thread::id automatingThread;
  std::atomic<int> forwarded{0};
  std::atomic<int> answered{0};
  std::thread gui;
};
}  // namespace

TEST(HostNotices, AHostThatForwardsAutomationAndWaitsForADisplayNeverDeadlocks)
{
  ResetControllerBindings();
  controllerBindings[Tamblor::kLevel].store(kLearnedCc);
  const struct
  {
    const char* name;
    void (*act)(TamblorHarness&);
    const char* display;
  } cases[] = {
      {"a drag on the editor's thread", [](TamblorHarness& h) { DragLevel(h.plug->Editor()); }, "0.6000"},
      {"a learned controller on the audio thread", &PlayLearnedController, "0.7874"},
  };
  for (const auto& c : cases) {
    TamblorHarness h(48000, 64);
    std::thread::id actor;
    {
      ForwardingHost host(h);
      std::thread player([&] { c.act(h); });
      actor = player.get_id();
      player.join();
      EXPECT_FALSE(host.GuiWaitedForPlugLock()) << c.name;
      EXPECT_GE(host.Forwarded(), 1) << c.name;
      EXPECT_EQ(host.Answered(), host.Forwarded()) << c.name;
      EXPECT_EQ(host.AutomatingThread(), actor) << c.name << ": sent by the thread that raised it";
      EXPECT_EQ(host.LastText(), c.display) << c.name;
    }
  }
  ResetControllerBindings();
}
