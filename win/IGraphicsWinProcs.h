#pragma once
// Window procedures of the editor window and its entry box (Windows only).
#include <windows.h>
#undef DrawText  // IGraphics has a member of that name

#include <memory>

#include "win/EditorWindowLink.h"
#include "win/IGraphicsWin.h"

struct IGraphicsWinProcs
{
  // GUI thread. Procedure of the class "IAudioPluginWndClass".
  static LRESULT CALLBACK EditorWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // GUI thread. Procedure installed on the text-entry box.
  static LRESULT CALLBACK EntryBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
  // GUI thread. Colour chooser hook: puts the prompt into the title.
  static UINT_PTR CALLBACK ColourHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  // GUI thread. EnumWindows callback of the main-window search.
  static BOOL CALLBACK FindMainWindowProc(HWND candidate, LPARAM editor);

  // GUI thread. A share of an editor window's link (empty for any other window).
  static std::shared_ptr<IEditorWindowLink> LinkOf(HWND hwnd);

  static WNDPROC OldEntryProc(const IGraphicsWin* editor) { return reinterpret_cast<WNDPROC>(editor->entryOldProc); }
};

// The window class every editor window of the library uses.
extern const char kEditorWindowClass[];
