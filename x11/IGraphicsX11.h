#pragma once
// The editor's native side on Linux: a child of the X window the host hands
// to effEditOpen, painted from the back buffer, with the Windows window's
// mouse, wheel, double-click and key rules mapped to X events.
//
// Threads and locks: each open window has a private X connection, so the
// host's own connection and its threads are never touched. editorLock guards
// the window, every request on its connection, and the editor's input and
// painting state; the core's painting re-enters it through PresentRegion.
// Lock order: editorLock, then plugLock. Event handlers take plugLock only for
// the moment they move a parameter (through the core); nothing that holds
// plugLock ever takes editorLock (the audio thread reaches the controls
// through their atomics only), so the audio thread never waits on the editor.
//
// Events are handled and the window repainted (25 frames a second) on the
// host's GUI thread from effEditIdle. While no idle call comes, a timer thread
// of the editor repaints (exposures and changed controls) and leaves input
// queued for the next idle call: it never calls the host. Only when the host
// has sent no idle call for a whole second (a host that never idles) does the
// timer handle that input itself. Even then the host hears of it from its own
// next call into the plugin (IHostNoticeQueue::PluginThread), never from the
// timer, so no lock of ours is held and no thread of ours calls the host.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "graphics/IGraphics.h"
#include "x11/X11IdleClock.h"

class RasterBitmap;
struct X11EditorWindow;

class IGraphicsX11 : public IGraphics
{
public:
  // Loads image id (named name) for LoadImageResource; null for none.
  using ImageSource = RasterBitmap* (*)(int id, const char* name);

  // Plugin constructor.
  IGraphicsX11(IAudioPlugin* plugin, int width, int height, int frameRate);
  // Plugin destructor: closes the window if open.
  ~IGraphicsX11() override;

  // Plugin constructor, before any image is loaded.
  void SetImageSource(ImageSource source) { imageSource = source; }
  // While no window is open: the clock the timer and the idle calls read
  // (tests drive the timer through one of their own); null for the steady clock.
  void SetIdleClock(X11IdleClock* clock) { idleClock = clock ? clock : &steadyClock; }
  // Any thread: the open window's X connection as a file descriptor, -1 when
  // none (a test breaks it to play a server that went away).
  int ConnectionDescriptor();
  // Any thread: the lock painting holds; a test reading the back buffer takes it.
  std::recursive_mutex& EditorLock() { return editorLock; }
  // Construction thread or under editorLock. The window's back buffer is made
  // when it opens and goes when it closes: an editor never opened holds none.
  void CreateBackBuffer() override;

  // ---- IGraphics window operations (GUI thread unless noted) ----
  bool PresentRegion(const IBounds* region) override;
  void SetEditorSize(int width, int height) override;
  bool HasWindow() override;
  // parent is the host's X window id, passed as a pointer-sized value.
  void* OpenEditorWindow(void* parent) override;
  void CloseEditorWindow() override;
  // The editor's X window id as a pointer-sized value, or null.
  void* GetNativeWindow() override;
  RasterBitmap* LoadImageResource(int id, const char* name) override;
  // GUI thread, without plugLock (effEditIdle): handles the window's events
  // and repaints what changed, at most once a frame.
  void HostIdle() override;
  // Control thread, without plugLock, before the plugin is destroyed: the window and its timer go.
  void PluginClosing() override;
  // GUI thread, before OpenEditorWindow: windows opened afterwards start no timer thread.
  void SetHostDrivesIdle(bool drives) override { hostDrivesIdle = drives; }
  // GUI thread: the open window's X connection, or -1.
  int EventDescriptor() override;

  // Any thread. Whether the open window is painted through MIT-SHM.
  bool UsesSharedMemory();
  // Any thread. Ticks in which the timer thread looked after the window (it
  // does while the host sends no idle).
  long TimerFrames() const { return timerFrames.load(); }
  // Any thread. Input events the timer thread handled itself (the host sent no idle for a second).
  long TimerInputEvents() const { return timerInputEvents.load(); }

private:
  friend struct IGraphicsX11Events;  // the X event handlers (Xlib stays out of this header)

  void RunTimer();
  // Timer thread: one tick; answers whether the window is still open.
  bool TimerTick();
  void StopTimer();
  X11IdleClock::Duration FramePeriod() const;
  // Under editorLock: handles every pending event, then paints.
  void Pump(bool frameDue);
  void HandlePendingEvents();
  // Under editorLock: only the exposures and the window's end; input stays queued.
  void HandleExposures();
  void PaintPending(bool frameDue);
  // Under editorLock: a connection that broke is let go of; answers whether a window is open.
  bool WindowStillUsable();
  // The host destroyed our window (or its parent): forget it, end any gesture.
  void ForgetWindow();
  void DestroyWindowLocked();

  ImageSource imageSource = nullptr;
  std::recursive_mutex editorLock;
  std::unique_ptr<X11EditorWindow> window;
  X11IdleClock steadyClock;
  X11IdleClock* idleClock = &steadyClock;

  bool hostDrivesIdle = false;
  std::thread timer;
  // Guards timerStop and the timer's wait; taken alone, never with another lock.
  std::mutex timerLock;
  std::condition_variable timerWake;
  bool timerStop = false;
  std::atomic<long> timerFrames{0};
  std::atomic<long> timerInputEvents{0};
  bool handlingOnTimer = false;  // under editorLock
  std::atomic<X11IdleClock::Duration::rep> lastHostIdle{0};
  X11IdleClock::TimePoint lastFrame;
};
