// The editor inside the host's window: embedded only, fixed size. On Linux a
// host that offers timers (and descriptors) drives the editor from its own
// main loop, and the editor then keeps no thread of its own. Every call here
// is the host's main thread. The editor's window work runs without plugLock
// (the editor takes it only for the moments it reads or moves values), so the
// audio thread plays on meanwhile; the host is only called with plugLock free.

#include <cstdint>
#include <cstring>

#include "clap/ClapCalls.h"
#include "clap/IAudioPluginClap.h"

namespace {
#if defined(_WIN32)
const char* const kWindowApi = CLAP_WINDOW_API_WIN32;
#else
const char* const kWindowApi = CLAP_WINDOW_API_X11;
#endif
// The editor's own frame rate: 25 frames a second.
constexpr uint32_t kIdlePeriodMs = 40;

// A null api or a floating window is refused, so only embedding through this platform's own window
// system passes.
bool IsOurApi(const char* api, bool floating)
{
  return api && !floating && std::strcmp(api, kWindowApi) == 0;
}

void* ParentOf(const clap_window& window)
{
#if defined(_WIN32)
  return window.win32;
#else
  // An X11 window is a number, not an address; it only travels in the pointer and must never be
  // dereferenced.
  return reinterpret_cast<void*>(static_cast<uintptr_t>(window.x11));
#endif
}
}  // namespace

// Opens no window yet: it settles who drives the idle calls, and GuiSetParent opens the window
// later. A second create is refused until GuiDestroy has run.
bool IAudioPluginClap::GuiCreate(const char* api, bool floating)
{
  IEditor* editor = Editor();
  if (!editor || guiCreated || !IsOurApi(api, floating))
    return false;
  guiCreated = true;
#if !defined(_WIN32)
  // Both timer functions must be there before one is registered, so a running timer can be taken
  // back in UnregisterEditorSources. The host writes the new timer's id into editorTimer, which
  // OnTimer compares against.
  hostDrivesEditor = hostTimers && hostTimers->register_timer && hostTimers->unregister_timer &&
                     hostTimers->register_timer(host, kIdlePeriodMs, &editorTimer);
  // Without a timer the id is set to the invalid one, whatever a refused registration left in it,
  // so nothing is unregistered later.
  if (!hostDrivesEditor)
    editorTimer = CLAP_INVALID_ID;
  // Must be told before GuiSetParent opens the window, since the editor's way of idling depends on
  // it.
  editor->SetHostDrivesIdle(hostDrivesEditor);
#endif
  return true;
}

// Needs a successful GuiCreate first. It may be called again with another parent, and the
// descriptor registration then follows the editor's new one.
bool IAudioPluginClap::GuiSetParent(const clap_window* window)
{
  IEditor* editor = Editor();
  if (!editor || !guiCreated || !window || !window->api || std::strcmp(window->api, kWindowApi) != 0)
    return false;
  const bool opened = editor->OpenEditorWindow(ParentOf(*window)) != nullptr;
  // Stays -1 when the window did not open, so the block below also drops a registration left from
  // an earlier parent.
  int descriptor = -1;
  if (opened) {
    EditorOpened();
    descriptor = editor->EventDescriptor();
  }
  // Descriptors are used only when the host's timer already drives the editor. If the editor had 7
  // registered and now reports 9, 7 is taken back and 9 registered; if it reports 7 again, nothing
  // changes.
  if (hostDrivesEditor && hostDescriptors && descriptor != editorDescriptor) {
    if (editorDescriptor >= 0 && hostDescriptors->unregister_fd)
      hostDescriptors->unregister_fd(host, editorDescriptor);
    // Cleared before the new registration, so a refusal leaves -1 and the timer alone drives the
    // editor.
    editorDescriptor = -1;
    if (descriptor >= 0 && hostDescriptors->register_fd &&
        hostDescriptors->register_fd(host, descriptor, CLAP_POSIX_FD_READ))
      editorDescriptor = descriptor;
  }
  return opened;
}

// Both ids are reset whether or not the host was called, so running this twice unregisters nothing
// twice.
void IAudioPluginClap::UnregisterEditorSources()
{
  if (editorDescriptor >= 0 && hostDescriptors && hostDescriptors->unregister_fd)
    hostDescriptors->unregister_fd(host, editorDescriptor);
  editorDescriptor = -1;
  if (editorTimer != CLAP_INVALID_ID && hostTimers && hostTimers->unregister_timer)
    hostTimers->unregister_timer(host, editorTimer);
  editorTimer = CLAP_INVALID_ID;
}

// Undoes GuiCreate and GuiSetParent, and does nothing when no editor was created. It also runs
// when no parent was ever set, so the closing calls can come without a window having been opened.
void IAudioPluginClap::GuiDestroy()
{
  if (!guiCreated)
    return;
  // The host stops calling us first, then the window goes.
  UnregisterEditorSources();
  if (IEditor* editor = Editor()) {
    EditorClosing();
    editor->CloseEditorWindow();
    // After the window is closed, the editor goes back to its state before GuiCreate; the next
    // create decides again who drives it.
    editor->SetHostDrivesIdle(false);
  }
  hostDrivesEditor = false;
  guiCreated = false;
}

// Timer ticks and descriptor events both end here, so the editor does the same work whichever
// wakes it.
void IAudioPluginClap::GuiIdle()
{
  IEditor* editor = Editor();
  if (!editor || !guiCreated)
    return;
  editor->HostIdle();
}

// The functions behind the three tables below. Calls that create, destroy, attach or idle the
// editor go through GuardedMain, so host requests they raise go out afterwards; the queries only
// look at the instance.
struct ClapGuiCalls
{
  static bool CLAP_ABI IsApiSupported(const clap_plugin* plugin, const char* api, bool floating)
  {
    return IAudioPluginClap::FromRecord(plugin) && IsOurApi(api, floating);
  }
  static bool CLAP_ABI PreferredApi(const clap_plugin* plugin, const char** api, bool* floating)
  {
    if (!IAudioPluginClap::FromRecord(plugin) || !api || !floating)
      return false;
    *api = kWindowApi;
    *floating = false;
    return true;
  }
  static bool CLAP_ABI Create(const clap_plugin* plugin, const char* api, bool floating)
  {
    return ClapCalls::GuardedMain(plugin, false, [&](IAudioPluginClap& plug) { return plug.GuiCreate(api, floating); });
  }
  static void CLAP_ABI Destroy(const clap_plugin* plugin)
  {
    // The 0 has no meaning: Guarded needs some result type to return, and void will not do.
    ClapCalls::GuardedMain(plugin, 0, [](IAudioPluginClap& plug) {
      plug.GuiDestroy();
      return 0;
    });
  }
  static bool CLAP_ABI SetScale(const clap_plugin*, double) { return false; }
  static bool CLAP_ABI Size(const clap_plugin* plugin, uint32_t* width, uint32_t* height)
  {
    // Answers only between create and destroy, and writes neither output unless both can be
    // written.
    IAudioPluginClap* plug = IAudioPluginClap::FromRecord(plugin);
    if (!plug || !plug->guiCreated || !plug->Editor() || !width || !height)
      return false;
    *width = static_cast<uint32_t>(plug->Editor()->Width());
    *height = static_cast<uint32_t>(plug->Editor()->Height());
    return true;
  }
  static bool CLAP_ABI CanResize(const clap_plugin*) { return false; }
  static bool CLAP_ABI ResizeHints(const clap_plugin*, clap_gui_resize_hints*) { return false; }
  static bool CLAP_ABI AdjustSize(const clap_plugin*, uint32_t*, uint32_t*) { return false; }
  // Accepts nothing but the present size: with an editor of 600 by 400, 600 by 400 is true and 601
  // by 400 false. Before create, Size fails and so does this.
  static bool CLAP_ABI SetSize(const clap_plugin* plugin, uint32_t width, uint32_t height)
  {
    uint32_t w = 0, h = 0;
    return Size(plugin, &w, &h) && w == width && h == height;
  }
  static bool CLAP_ABI SetParent(const clap_plugin* plugin, const clap_window* window)
  {
    return ClapCalls::GuardedMain(plugin, false, [&](IAudioPluginClap& plug) { return plug.GuiSetParent(window); });
  }
  static bool CLAP_ABI SetTransient(const clap_plugin*, const clap_window*) { return false; }
  static void CLAP_ABI SuggestTitle(const clap_plugin*, const char*) {}
  // The window lives inside the host's; the host shows and hides its own.
  static bool CLAP_ABI Show(const clap_plugin* plugin)
  {
    // Changes nothing; the answer only says whether an editor has been created. Hide shares it.
    IAudioPluginClap* plug = IAudioPluginClap::FromRecord(plugin);
    return plug && plug->guiCreated;
  }
  static bool CLAP_ABI Hide(const clap_plugin* plugin) { return Show(plugin); }

  static void CLAP_ABI OnTimer(const clap_plugin* plugin, clap_id timer)
  {
    // A tick for another timer, or one arriving after the id was reset, does no editor work.
    ClapCalls::GuardedMain(plugin, 0, [&](IAudioPluginClap& plug) {
      if (timer == plug.editorTimer)
        plug.GuiIdle();
      return 0;
    });
  }
  static void CLAP_ABI OnDescriptor(const clap_plugin* plugin, int descriptor, clap_posix_fd_flags)
  {
    ClapCalls::GuardedMain(plugin, 0, [&](IAudioPluginClap& plug) {
      // The flags are ignored: only reading was registered, and HostIdle is called the same way
      // for any event.
      if (descriptor == plug.editorDescriptor)
        plug.GuiIdle();
      return 0;
    });
  }
};

// Filled by position, in the order clap_plugin_gui declares. Show, Hide and CanResize share one
// signature, so swapping them would still compile.
const clap_plugin_gui ClapCalls::kGui = {
    &ClapGuiCalls::IsApiSupported, &ClapGuiCalls::PreferredApi, &ClapGuiCalls::Create,    &ClapGuiCalls::Destroy,
    &ClapGuiCalls::SetScale,       &ClapGuiCalls::Size,         &ClapGuiCalls::CanResize, &ClapGuiCalls::ResizeHints,
    &ClapGuiCalls::AdjustSize,     &ClapGuiCalls::SetSize,      &ClapGuiCalls::SetParent, &ClapGuiCalls::SetTransient,
    &ClapGuiCalls::SuggestTitle,   &ClapGuiCalls::Show,         &ClapGuiCalls::Hide,
};
const clap_plugin_timer_support ClapCalls::kTimer = {&ClapGuiCalls::OnTimer};
const clap_plugin_posix_fd_support ClapCalls::kDescriptors = {&ClapGuiCalls::OnDescriptor};
