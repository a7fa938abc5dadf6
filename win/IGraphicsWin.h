#pragma once
// The editor's native side on Windows: the child window the host embeds, its
// repaint timer and message handling, images from the library's resources,
// and the text-entry box, menus and dialogs the core can ask for.
#include <cstdint>
#include <memory>
#include <string>

#include "graphics/IGraphics.h"

// Win32 handle types as <windows.h> declares them, so this header stays free of it.
struct HWND__;
struct HFONT__;
struct IEditorWindowLink;

// Text-entry box states.
enum IEntryState
{
  EntryIdle = 0,     // no box, or a box open and settled
  EntryFocused = 1,  // the box has just received the focus again
  EntryPainted = 2,  // the editor repainted around the box on the last tick
  EntryCancel = 3,   // close on the next tick, text unused
  EntryCommit = 4    // use the text and close on the next tick
};

class IGraphicsWin : public IGraphics
{
public:
  // Plugin constructor.
  IGraphicsWin(IAudioPlugin* plugin, int width, int height, int frameRate);
  // Plugin destructor, any thread: lets go of the window if open, without
  // requests to the plugin (it is being destroyed). From a thread other than
  // the window's it first waits for a message the window is handling.
  ~IGraphicsWin() override;

  // Plugin constructor, before any image is loaded: the library's module handle.
  void SetModuleHandle(void* module) { moduleHandle = module; }
  void* ModuleHandle() const { return moduleHandle; }

  // ---- IGraphics window operations (GUI thread unless noted) ----
  bool PresentRegion(const IBounds* region) override;
  void AbortTextEntry() override;
  void SetEditorSize(int width, int height) override;
  bool HasWindow() override;
  int ShowMessage(const char* text, const char* caption, int type) override;
  IChoiceMenu* ShowChoiceMenu(IChoiceMenu* menu, IBounds* anchor) override;
  void OpenTextEntry(IControl* control, ITextStyle* style, IBounds* rect, const char* text, IParameter* param) override;
  void GetHostFolder(std::string& out) override;
  void GetPluginFolder(std::string& out) override;
  void GetDesktopFolder(std::string& out) override;
  void ChooseFile(std::string& fileName, int action, std::string& folder, const char* extensions) override;
  bool ChooseColour(IArgbColor* colour, const char* prompt) override;
  bool OpenWebAddress(const char* address, const char* title, const char* confirmText, const char* errorText) override;
  void* OpenEditorWindow(void* parent) override;
  // GUI thread, or any thread: a window of another thread is handed to that
  // thread to destroy (with the class unregistered there, and the library
  // kept loaded for its procedure). Waits for a message the window is handling.
  void CloseEditorWindow() override;
  // Plugin constructor, or the GUI thread: the back buffer (a DIB section and
  // a memory DC) is made when the window opens and goes when it closes, so an
  // instance whose editor never opens holds no GDI objects.
  void CreateBackBuffer() override;
  void* GetNativeWindow() override;
  void HidePointer() override;
  void ShowPointer() override;
  // Plugin constructor (image loading): resource id of type "PNG" in the module.
  RasterBitmap* LoadImageResource(int id, const char* name) override;

  // GUI thread. The host's top-level window (cached once found), or null.
  HWND__* FindMainWindow();

  // GUI thread. Text-entry box state, as the window procedure and tests see it.
  HWND__* EntryWindow() const { return entryWindow; }
  int EntryState() const { return entryState; }
  // GUI thread. Number of open editor windows of this library.
  static int WindowClassUsers();

private:
  friend struct IGraphicsWinProcs;

  intptr_t HandleWindowMessage(unsigned int message, uintptr_t wParam, intptr_t lParam);
  // Rules for the editor window while an entry box exists; *consumed tells
  // whether the message is done with.
  intptr_t HandleEntryWindowMessage(unsigned int message, uintptr_t wParam, intptr_t lParam, bool* consumed);
  intptr_t HandleEntryBoxMessage(unsigned int message, uintptr_t wParam, intptr_t lParam);
  void RepaintDirtyRegion();
  void TickWithEntryBox();
  void CloseTextEntry();
  void ClearEntryMembers();
  void CommitEntryText(IControl* control, IParameter* param, const char* text);
  // The window's thread: one editor window of module fewer; the last unregisters the class.
  static void ReleaseWindowClass(void* module);
  // Any thread: a window let go of is destroyed on its own thread.
  void DestroyLetGoWindow(HWND__* letGo);
  // The editor forgets its window (link, handle, entry box, back buffer);
  // answers the handle. The entry box's font goes to the link, deleted once
  // the box is gone.
  HWND__* LetGoOfWindow(bool waitForMessage);
  // GUI thread, WM_DESTROY that no close of the editor started.
  void WindowDestroyedFromOutside();

  bool pointerHidden = false;
  int hiddenPointerX = 0;
  int hiddenPointerY = 0;
  void* moduleHandle = nullptr;  // HINSTANCE of the library
  HWND__* window = nullptr;
  std::shared_ptr<IEditorWindowLink> windowLink;  // shared with the open window
  HWND__* entryWindow = nullptr;
  IControl* entryControl = nullptr;
  IParameter* entryParam = nullptr;
  intptr_t entryOldProc = 0;  // the box's own WNDPROC
  int entryState = EntryIdle;
  HFONT__* entryFont = nullptr;            // lives as long as the box
  unsigned long* customColours = nullptr;  // 16 COLORREFs, made on first use
  uint32_t hostProcessId = 0;
  HWND__* parentWindow = nullptr;
  HWND__* mainWindow = nullptr;
  std::string mainWindowClass;
};
