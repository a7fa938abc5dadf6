// The process call's timing while a host's GUI thread idles the open editor:
// one thread plays 64-frame blocks at 48 kHz in real time for 10 s (a hit
// every half second), a GUI thread sends effEditIdle and effGetParamDisplay
// for every parameter at 25 Hz; printed are the 99.9th percentile and the
// worst call with the editor open and closed. Then the per-instance cost:
// memory and time of an instance without its editor, and of opening it.
// Plays the built library (Linux: build/linux/Tamblor.so on the X display
// DISPLAY names; Windows: Tamblor.dll beside the program, under Wine), or
// the library given after the options. Runs in real time: opt-in only.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/benchmarks/SendNoteOn.h"
#include "tools/hostkit/Plugin.h"

#if defined(_WIN32)
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>
#else
#include <X11/Xlib.h>
#include <malloc.h>
#endif

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kBlock = 64;
constexpr double kRate = 48000.0;
constexpr int kSeconds = 10;
constexpr int kHitFrames = 24000;
constexpr auto kIdlePeriod = std::chrono::milliseconds(40);
constexpr int kInstances = 8;

// ---- the window system: a parent window for the editor, on the GUI thread ----
#if defined(_WIN32)
LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
  return DefWindowProcA(w, m, wp, lp);
}
struct ParentWindow
{
  HWND hwnd = nullptr;
  ParentWindow()
  {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TamblorBenchParent";
    RegisterClassA(&wc);
    hwnd = CreateWindowExA(0, wc.lpszClassName, "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 560, nullptr,
                           nullptr, wc.hInstance, nullptr);
  }
  ~ParentWindow() { DestroyWindow(hwnd); }
  void* Handle() { return hwnd; }
  void Pump()
  {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  static bool Available() { return true; }
};
long ProcessMemory()
{
  PROCESS_MEMORY_COUNTERS_EX c = {};
  c.cb = sizeof c;
  K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof c);
  // Committed memory: a back buffer counts when it is made, not when first painted.
  return static_cast<long>(c.PagefileUsage);
}
// Wine fills this field with the working set: there, pages count once touched.
const char* kMemoryKind = "committed bytes; the working set under Wine";
#else
struct ParentWindow
{
  Display* display = XOpenDisplay(nullptr);
  Window window = 0;
  ParentWindow()
  {
    if (!display)
      return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 400, 560, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
  }
  ~ParentWindow()
  {
    if (!display)
      return;
    XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  void* Handle() { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }
  void Pump() {}
  static bool Available()
  {
    Display* d = XOpenDisplay(nullptr);
    if (d)
      XCloseDisplay(d);
    return d != nullptr;
  }
};
// The allocator's bytes in use: the resident size keeps what a free gave
// back to the allocator, so a released back buffer would not show.
long ProcessMemory()
{
  const struct mallinfo2 info = mallinfo2();
  return static_cast<long>(info.uordblks + info.hblkhd);
}
const char* kMemoryKind = "heap bytes in use";
#endif

std::unique_ptr<hostkit::Plugin> Start(const std::string& path)
{
  std::string error;
  std::unique_ptr<hostkit::Plugin> plugin = hostkit::Plugin::Load(path, &error);
  if (!plugin) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
    return nullptr;
  }
  plugin->Open();
  plugin->SetSampleRate(kRate);
  plugin->SetBlockSize(kBlock);
  plugin->Resume();
  return plugin;
}

struct Timing
{
  double p999 = 0, worst = 0;  // microseconds
  long idles = 0;
};

// Plays kSeconds of real time while the GUI thread idles (with the editor open or not).
Timing Play(const std::string& path, bool editorOpen)
{
  Timing t;
  std::unique_ptr<hostkit::Plugin> plugin = Start(path);
  if (!plugin)
    return t;
  std::atomic<bool> stop{false}, ready{false};
  std::atomic<long> idles{0};
  std::thread gui([&] {
    ParentWindow parent;
    if (editorOpen)
      plugin->Dispatch(effEditOpen, 0, 0, parent.Handle());
    ready = true;
    auto next = Clock::now();
    while (!stop) {
      parent.Pump();
      plugin->Dispatch(effEditIdle);
      for (int i = 0; i < plugin->ParameterCount(); ++i) {
        char text[256] = {};
        plugin->Dispatch(effGetParamDisplay, i, 0, text);
      }
      ++idles;
      next += kIdlePeriod;
      std::this_thread::sleep_until(next);
    }
    if (editorOpen)
      plugin->Dispatch(effEditClose);
    parent.Pump();
  });
  while (!ready)
    std::this_thread::yield();

  const int blocks = static_cast<int>(kSeconds * kRate / kBlock);
  std::vector<double> micros(static_cast<size_t>(blocks));
  std::vector<float> left(kBlock), right(kBlock);
  float* outputs[2] = {left.data(), right.data()};
  AEffect* effect = plugin->Effect();
  const auto period = std::chrono::duration<double>(kBlock / kRate);
  const auto start = Clock::now();
  for (int b = 0; b < blocks; ++b) {
    std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(period * b));
    const auto before = Clock::now();
    if ((b * kBlock) % kHitFrames < kBlock)
      SendNoteOn(*plugin, 100);
    effect->processReplacing(effect, nullptr, outputs, kBlock);
    micros[static_cast<size_t>(b)] = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
  }
  stop = true;
  gui.join();
  std::sort(micros.begin(), micros.end());
  t.p999 = micros[static_cast<size_t>(blocks * 0.999)];
  t.worst = micros.back();
  t.idles = idles;
  return t;
}

// Memory and time of instances without their editors, then of opening them (GUI = this thread).
void InstanceCost(const std::string& path)
{
  std::unique_ptr<hostkit::Plugin> warm = Start(path);  // the library and its shared images once
  if (!warm)
    return;
  std::vector<std::unique_ptr<hostkit::Plugin>> instances;
  const long memoryBefore = ProcessMemory();
  const auto made = Clock::now();
  for (int i = 0; i < kInstances; ++i)
    instances.push_back(Start(path));
  const double makeMicros = std::chrono::duration<double, std::micro>(Clock::now() - made).count() / kInstances;
  const long memoryMade = ProcessMemory();
  ParentWindow parent;
  const auto opened = Clock::now();
  for (auto& p : instances)
    p->Dispatch(effEditOpen, 0, 0, parent.Handle());
  const double openMicros = std::chrono::duration<double, std::micro>(Clock::now() - opened).count() / kInstances;
  parent.Pump();
  const long memoryOpen = ProcessMemory();
  for (auto& p : instances)
    p->Dispatch(effEditClose);
  parent.Pump();
  const long memoryClosed = ProcessMemory();
  std::printf("instance without editor: %.1f KiB (%s), %.0f us to create\n",
              (memoryMade - memoryBefore) / 1024.0 / kInstances, kMemoryKind, makeMicros);
  std::printf("opening its editor:      %.1f KiB more, %.0f us; closed again: %.1f KiB above the closed instance\n",
              (memoryOpen - memoryMade) / 1024.0 / kInstances, openMicros,
              (memoryClosed - memoryMade) / 1024.0 / kInstances);
}

std::string DefaultLibrary(const char* self)
{
  const std::string program = self;
  const size_t slash = program.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : program.substr(0, slash);
#if defined(_WIN32)
  return folder + "\\Tamblor.dll";
#else
  return folder + "/../linux/Tamblor.so";
#endif
}
}  // namespace

int main(int argc, char** argv)
{
  std::string path = DefaultLibrary(argv[0]);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--", 2) != 0)
      path = argv[i];
  if (!ParentWindow::Available()) {
    std::printf("editor idle benchmark skipped: no X display (make bench starts one)\n");
    return 0;
  }
  std::printf("%s: 64-frame blocks at 48 kHz for %d s, GUI thread at 25 Hz\n", path.c_str(), kSeconds);
  for (const bool open : {false, true}) {
    const Timing t = Play(path, open);
    std::printf("editor %-6s: process 99.9th pct %7.1f us, worst %7.1f us (%ld idle rounds)\n",
                open ? "open" : "closed", t.p999, t.worst, t.idles);
  }
  InstanceCost(path);
  return 0;
}
