// Popup menus, message boxes, file and colour choosers, web addresses and
// well-known folders for the editor.
#include "win/IGraphicsWinProcs.h"

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <wininet.h>

#include <cstring>

#include "win/FileFilter.h"
#include "win/FolderPath.h"
#include "graphics/MenuIdentifiers.h"

namespace {

// Window class names longer than 127 characters are cut, but both sides of the comparison in
// FindMainWindowProc are cut alike, so they still match.
constexpr int kClassNameSize = 128;
// CC_ENABLEHOOK makes the dialog call lpfnHook, without which the prompt would not appear;
// CC_RGBINIT makes it start from rgbResult.
constexpr DWORD kColourDialogFlags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_SOLIDCOLOR | CC_ANYCOLOR;
constexpr int kCustomColourCount = 16;

// Identifiers follow MenuIdentifiers: a menu's block first, then its submenus in entry order.
HMENU BuildNativeMenu(const IChoiceMenu& menu, int* counter)
{
  HMENU native = CreatePopupMenu();
  // The whole block is reserved before any submenu is built. With three entries, the second
  // holding a submenu of two, the top level owns 0 to 2 and the submenu gets 3 and 4.
  const int first = *counter;
  *counter += static_cast<int>(menu.entries.size());
  for (size_t i = 0; i < menu.entries.size(); ++i) {
    const IChoiceEntry& entry = menu.entries[i];
    // A separator gets no identifier of its own but still uses up its number, so later entries
    // keep first + i.
    if (entry.flags & ChoiceSeparator) {
      AppendMenuA(native, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const std::string text = MenuEntryText(menu.numbering, static_cast<int>(i) + 1, entry.text);
    if (EntryShowsSubmenu(entry)) {
      HMENU sub = BuildNativeMenu(*entry.submenu, counter);
      // The parent menu now owns the submenu, so destroying the top menu frees the whole tree.
      AppendMenuA(native, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text.c_str());
      continue;
    }
    UINT flags = MF_STRING;
    if (entry.flags & ChoiceGreyed)
      flags |= MF_GRAYED;
    if (entry.flags & ChoiceDisabled)
      flags |= MF_DISABLED;
    if (entry.flags & ChoiceChecked)
      flags |= MF_CHECKED;
    AppendMenuA(native, flags, static_cast<UINT_PTR>(first + static_cast<int>(i)), text.c_str());
  }
  return native;
}

// The module's folder with its trailing backslash; empty when the path does
// not fit the 255-character buffer (rather than a cut path).
void ModuleFolder(HMODULE module, std::string& out)
{
  out.clear();
  char path[kPathTextLimit + 1] = {};
  const DWORD length = GetModuleFileNameA(module, path, sizeof path);
  // A path that does not fit makes the call answer the full buffer size, 256, so that length means
  // a cut path; 0 means failure.
  if (length == 0 || length >= sizeof path)
    return;
  out = FolderOfModulePath(path);
}

}  // namespace

IChoiceMenu* IGraphicsWin::ShowChoiceMenu(IChoiceMenu* menu, IBounds* anchor)
{
  // Comes before the checks, so a drag in progress ends even when no menu can be shown.
  ReleaseCapture();
  if (menu == nullptr || window == nullptr)
    return nullptr;

  int counter = 0;
  HMENU native = BuildNativeMenu(*menu, &counter);
  POINT corner = {anchor != nullptr ? anchor->left : 0, anchor != nullptr ? anchor->bottom : 0};
  // TrackPopupMenu wants screen coordinates, while the anchor is in the window's client area.
  ClientToScreen(window, &corner);

  IChoiceMenu* answer = nullptr;
  // Without TPM_RETURNCMD the result tells success, not the choice, which is posted to the window
  // as WM_COMMAND. It is taken off the queue here, before the window procedure could see it. A
  // dismissed menu posts nothing, so the answer stays null; identifier 0 remains a valid choice,
  // the first entry.
  if (TrackPopupMenu(native, TPM_LEFTBUTTON, corner.x, corner.y, 0, window, nullptr)) {
    MSG command;
    if (PeekMessageA(&command, window, WM_COMMAND, WM_COMMAND, PM_REMOVE) && HIWORD(command.wParam) == 0) {
      answer = RecordMenuChoice(menu, LOWORD(command.wParam));
    }
  }
  DestroyMenu(native);
  return answer;
}

int IGraphicsWin::ShowMessage(const char* text, const char* caption, int type)
{
  // With no main window found the owner is null, and the box opens unowned.
  return MessageBoxA(FindMainWindow(), text, caption, static_cast<UINT>(type));
}

BOOL CALLBACK IGraphicsWinProcs::FindMainWindowProc(HWND candidate, LPARAM editorParam)
{
  IGraphicsWin* editor = reinterpret_cast<IGraphicsWin*>(editorParam);
  DWORD process = 0;
  GetWindowThreadProcessId(candidate, &process);
  // TRUE goes on to the next window; FALSE, after a match of both process and class, ends the
  // enumeration.
  if (process != editor->hostProcessId)
    return TRUE;
  char name[kClassNameSize] = {};
  GetClassNameA(candidate, name, sizeof name);
  if (editor->mainWindowClass != name)
    return TRUE;
  editor->mainWindow = candidate;
  return FALSE;
}

HWND__* IGraphicsWin::FindMainWindow()
{
  if (mainWindow != nullptr)
    return mainWindow;
  if (parentWindow != nullptr) {
    // Climbs until GetParent answers null. For a popup window GetParent answers its owner, so the
    // climb can pass through owners too.
    HWND top = parentWindow;
    for (HWND up = GetParent(top); up != nullptr; up = GetParent(top))
      top = up;
    mainWindow = top;
    char name[kClassNameSize] = {};
    GetClassNameA(top, name, sizeof name);
    mainWindowClass = name;
    return mainWindow;
  }
  if (!mainWindowClass.empty()) {
    hostProcessId = GetCurrentProcessId();
    EnumWindows(IGraphicsWinProcs::FindMainWindowProc, reinterpret_cast<LPARAM>(this));
    // Still null when no window of this process has the remembered class.
    return mainWindow;
  }
  return nullptr;
}

// Refused input empties fileName, while a cancelled dialog leaves it as it was. An empty folder
// may have become the desktop by then, even if nothing is chosen.
void IGraphicsWin::ChooseFile(std::string& fileName, int action, std::string& folder, const char* extensions)
{
  IFileFilter filter;
  // Texts beyond the dialog's buffers are refused, not cut.
  if (window == nullptr || fileName.size() > static_cast<size_t>(kPathTextLimit) ||
      !BuildFileFilter(extensions, &filter)) {
    fileName.clear();
    return;
  }
  // Zero-filled, and the text is at most 255 characters, so the copy stays terminated.
  char file[kPathTextLimit + 1] = {};
  std::memcpy(file, fileName.c_str(), fileName.size());
  if (folder.empty())
    GetDesktopFolder(folder);
  if (folder.size() > static_cast<size_t>(kPathTextLimit)) {
    fileName.clear();
    return;
  }
  char initialFolder[kPathTextLimit + 1] = {};
  std::memcpy(initialFolder, folder.c_str(), folder.size());

  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window;
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.lpstrInitialDir = initialFolder;
  if (filter.hasFilter) {
    dialog.lpstrFilter = filter.filter;
    // Empty when the list starts with a space: " wav" has a first extension of length 0.
    if (filter.defaultExtension[0] != '\0')
      dialog.lpstrDefExt = filter.defaultExtension;
  }
  BOOL chosen;
  // Action 1 saves; every other value opens.
  if (action == 1) {
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
    chosen = GetSaveFileNameA(&dialog);
  } else {
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    chosen = GetOpenFileNameA(&dialog);
  }
  // Also taken when the chosen path would not fit the buffer, since the dialog then fails.
  if (!chosen)
    return;

  // Choosing "C:\Music\a.wav" gives the folder "C:\Music\", while fileName takes the full path.
  folder = DriveAndDirectory(file);
  fileName = file;
}

UINT_PTR CALLBACK IGraphicsWinProcs::ColourHookProc(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
  if (message == WM_INITDIALOG) {
    // At WM_INITDIALOG lParam points to the structure given to ChooseColorA, whose lCustData
    // carries the prompt.
    const CHOOSECOLORA* setup = reinterpret_cast<const CHOOSECOLORA*>(lParam);
    const char* prompt = setup != nullptr ? reinterpret_cast<const char*>(setup->lCustData) : nullptr;
    if (prompt != nullptr)
      SetWindowTextA(dialog, prompt);
  }
  return 0;  // the dialog does everything else itself
}

bool IGraphicsWin::ChooseColour(IArgbColor* colour, const char* prompt)
{
  if (window == nullptr || colour == nullptr)
    return false;
  // Starts all black and is kept until the destructor, so custom colours persist between dialogs
  // of this editor.
  if (customColours == nullptr)
    customColours = new unsigned long[kCustomColourCount]();

  CHOOSECOLORA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window;
  dialog.rgbResult = RGB(colour->red, colour->green, colour->blue);
  dialog.lpCustColors = reinterpret_cast<COLORREF*>(customColours);
  dialog.Flags = kColourDialogFlags;
  dialog.lCustData = reinterpret_cast<LPARAM>(prompt);
  dialog.lpfnHook = IGraphicsWinProcs::ColourHookProc;
  // On cancel the caller's colour is untouched; on success just red, green and blue are written.
  if (!ChooseColorA(&dialog))
    return false;

  colour->red = GetRValue(dialog.rgbResult);
  colour->green = GetGValue(dialog.rgbResult);
  colour->blue = GetBValue(dialog.rgbResult);
  return true;
}

bool IGraphicsWin::OpenWebAddress(const char* address, const char* title, const char* confirmText,
                                  const char* errorText)
{
  // Null confirmText skips the question. Answering no returns false without the error text.
  if (confirmText != nullptr && MessageBoxA(window, confirmText, title, MB_YESNO) != IDYES)
    return false;
  DWORD connection = 0;
  if (address != nullptr && InternetGetConnectedState(&connection, 0)) {
    const INT_PTR result =
        reinterpret_cast<INT_PTR>(ShellExecuteA(window, "open", address, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteA reports success as a value above 32; smaller ones are error codes.
    if (result > 32)
      return true;
  }
  // Reached by a null address, no connection or a failed launch.
  if (errorText != nullptr)
    MessageBoxA(window, errorText, title, MB_OK);
  return false;
}

void IGraphicsWin::GetHostFolder(std::string& out)
{
  // A null module stands for the executable of the process, here the host.
  ModuleFolder(nullptr, out);
}

void IGraphicsWin::GetPluginFolder(std::string& out)
{
  ModuleFolder(static_cast<HMODULE>(moduleHandle), out);
}

void IGraphicsWin::GetDesktopFolder(std::string& out)
{
  out.clear();
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_DESKTOP, nullptr, SHGFP_TYPE_CURRENT, path)))
    return;
  size_t length = std::strlen(path);
  // Unlike the host and plugin folders, this one is returned without a trailing backslash.
  while (length > 0 && path[length - 1] == '\\')
    --length;
  out.assign(path, length);
}
