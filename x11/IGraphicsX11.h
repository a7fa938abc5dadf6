#pragma once
// The editor's native side on Linux: a child of the X window the host hands
// to effEditOpen, painted from the back buffer, with the Windows window's
// mouse, wheel, double-click and key rules mapped to X events.
//
// Threads: each open window has a private X connection, used only under the
// editor's window lock, so the host's own connection and its threads are
// never touched. Events are handled and the window repainted (25 frames a
// second) on the host's GUI thread from effEditIdle; while no idle call comes,
// a timer thread of the editor does the same under plugLock, so that
// parameters still change under the lock the host's calls take.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "graphics/IGraphics.h"

class RasterBitmap;
struct X11EditorWindow;

class IGraphicsX11 : public IGraphics {
public:
  // Loads image id (named name) for LoadImageResource; null for none.
  using ImageSource = RasterBitmap* (*)(int id, const char* name);

  // Plugin constructor.
  IGraphicsX11(IAudioPlugin* plugin, int width, int height, int frameRate);
  // Plugin destructor: closes the window if open.
  ~IGraphicsX11() override;

  // Plugin constructor, before any image is loaded.
  void SetImageSource(ImageSource source) { imageSource = source; }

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
  // GUI thread under plugLock (effEditIdle): handles the window's events and
  // repaints what changed, at most once a frame.
  void HostIdle() override;
  // Control thread, before the plugin is destroyed: the window and its timer go.
  void PluginClosing() override;
  // GUI thread, before OpenEditorWindow: windows opened afterwards start no timer thread.
  void SetHostDrivesIdle(bool drives) override { hostDrivesIdle = drives; }
  // GUI thread: the open window's X connection, or -1.
  int EventDescriptor() override;

  // Any thread. Whether the open window is painted through MIT-SHM.
  bool UsesSharedMemory();
  // Any thread. Ticks the timer thread has run so far (it runs while the host sends no idle).
  long TimerFrames() const { return timerFrames.load(); }

private:
  friend struct IGraphicsX11Events;  // the X event handlers (Xlib stays out of this header)

  void RunTimer();
  bool TakePlugLockUnlessStopping();
  void StopTimer();
  // Under windowLock: handles every pending event, then paints.
  void Pump(bool frameDue);
  void HandlePendingEvents();
  void PaintPending(bool frameDue);
  // The host destroyed our window (or its parent): forget it, end any gesture.
  void ForgetWindow();
  void DestroyWindowLocked();

  ImageSource imageSource = nullptr;
  // Guards window and every request on its connection; the core's painting
  // re-enters it through PresentRegion.
  std::recursive_mutex windowLock;
  std::unique_ptr<X11EditorWindow> window;

  bool hostDrivesIdle = false;
  std::thread timer;
  std::mutex timerLock;
  std::condition_variable timerWake;
  bool timerStop = false;
  std::atomic<long> timerFrames{0};
  std::atomic<std::chrono::steady_clock::rep> lastHostIdle{0};
  std::chrono::steady_clock::time_point lastFrame;
};
