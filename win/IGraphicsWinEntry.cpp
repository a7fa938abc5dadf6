// The text-entry box the editor opens over a control, and the editor
// window's rules while one is open.
#include "win/IGraphicsWinProcs.h"

#include "core/IParameter.h"
#include "graphics/IControl.h"
#include "graphics/EntryRules.h"

namespace {

constexpr UINT_PTR kRepaintTimer = 2;
constexpr int kEntryBoxId = 99;
constexpr int kEntryTextSize = 32;  // the box's text is read into 31 characters
constexpr WORD kCommitNotification = 1;

DWORD AlignmentStyle(int align)
{
  if (align == AlignNear)
    return ES_LEFT;
  if (align == AlignFar)
    return ES_RIGHT;
  return ES_CENTER;
}

COLORREF ToColorRef(const IArgbColor& c)
{
  return RGB(c.red, c.green, c.blue);
}

HFONT CreateEntryFont(const ITextStyle& style)
{
  return CreateFontA(style.size, 0, 0, 0, style.style == TextBold ? FW_BOLD : FW_DONTCARE,
                     style.style == TextItalic ? TRUE : FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, style.face);
}

}  // namespace

void IGraphicsWin::OpenTextEntry(IControl* control, ITextStyle* style, IBounds* rect, const char* text,
                                 IParameter* param)
{
  if (control == nullptr || entryWindow != nullptr || window == nullptr || rect == nullptr)
    return;
  const ITextStyle& shown = style != nullptr ? *style : *control->TextStyle();

  HWND box = CreateWindowExA(
      0, "EDIT", text != nullptr ? text : "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | AlignmentStyle(shown.align),
      rect->left, rect->top, rect->right - rect->left + 1, rect->bottom - rect->top + 1, window,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEntryBoxId)), static_cast<HINSTANCE>(moduleHandle), nullptr);
  if (box == nullptr)
    return;

  HFONT font = CreateEntryFont(shown);
  if (font != nullptr)
    SendMessageA(box, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageA(box, EM_SETSEL, 0, -1);
  SendMessageA(box, EM_LIMITTEXT, static_cast<WPARAM>(control->EntryLimit()), 0);
  // Focus first: the box's first focus message must not count as a return of the focus.
  SetFocus(box);

  entryOldProc = SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(IGraphicsWinProcs::EntryBoxProc));
  entryWindow = box;
  entryFont = font;
  entryControl = control;
  entryParam = param;
  entryState = EntryIdle;
}

void IGraphicsWin::AbortTextEntry()
{
  entryState = EntryCancel;
}

void IGraphicsWin::ClearEntryMembers()
{
  if (entryFont != nullptr)
    DeleteObject(entryFont);
  entryFont = nullptr;
  entryWindow = nullptr;
  entryControl = nullptr;
  entryParam = nullptr;
  entryOldProc = 0;
  entryState = EntryIdle;
}

void IGraphicsWin::CloseTextEntry()
{
  if (entryWindow == nullptr)
    return;
  HWND box = entryWindow;
  const bool hadFocus = GetFocus() == box;
  SetWindowLongPtrA(box, GWLP_WNDPROC, entryOldProc);
  DestroyWindow(box);
  ClearEntryMembers();
  // Keys go back to the editor, unless the user had moved on to another window.
  if (hadFocus && window != nullptr)
    SetFocus(window);
}

void IGraphicsWin::CommitEntryText(IControl* control, IParameter* param, const char* text)
{
  if (control == nullptr)
    return;
  if (param != nullptr) {
    control->ApplyTypedValue(TypedEntryValue(*param, text));
  } else {
    control->ApplyEntryText(text);
  }
}

void IGraphicsWin::TickWithEntryBox()
{
  switch (entryState) {
    case EntryCancel:
      CloseTextEntry();
      return;
    case EntryCommit: {
      char text[kEntryTextSize] = {};
      SendMessageA(entryWindow, WM_GETTEXT, kEntryTextSize, reinterpret_cast<LPARAM>(text));
      IControl* control = entryControl;
      IParameter* param = entryParam;
      // Closed before the commit, so the control may open a new box from it.
      CloseTextEntry();
      CommitEntryText(control, param, text);
      return;
    }
    case EntryPainted:
      entryState = EntryIdle;
      return;
    case EntryIdle: {
      // Repaint what changed, but never over the box; at most every second tick.
      IBounds dirty;
      if (!CollectDirtyRegion(&dirty))
        return;
      RECT r = {dirty.left, dirty.top, dirty.right, dirty.bottom};
      InvalidateRect(window, &r, FALSE);
      if (entryControl != nullptr) {
        const IBounds& b = entryControl->Bounds();
        RECT keep = {b.left, b.top, b.right, b.bottom};
        ValidateRect(window, &keep);
      }
      UpdateWindow(window);
      entryState = EntryPainted;
      return;
    }
    default:
      return;
  }
}

intptr_t IGraphicsWin::HandleEntryWindowMessage(unsigned int message, uintptr_t wParam, intptr_t lParam, bool* consumed)
{
  *consumed = true;
  const bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;

  if (entryState == EntryFocused) {
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
      entryState = EntryCancel;
      return 0;
    }
    // Closing and a lost capture are the editor's own business whatever the box is doing.
    if (message == WM_CLOSE || message == WM_CAPTURECHANGED) {
      *consumed = false;
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (press) {
    // A click beside the box accepts what was typed.
    entryState = EntryCommit;
    return 0;
  }
  switch (message) {
    case WM_MOUSEWHEEL:
      entryState = EntryCancel;
      return 0;
    case WM_MOUSEMOVE:
      if (wParam & (MK_LBUTTON | MK_RBUTTON))
        return 0;
      break;
    case WM_TIMER:
      if (wParam == kRepaintTimer) {
        TickWithEntryBox();
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT: {
      if (entryControl == nullptr)
        return 0;
      HDC dc = reinterpret_cast<HDC>(wParam);
      const ITextStyle* style = entryControl->TextStyle();
      SetBkColor(dc, ToColorRef(style->entryBackground));
      SetTextColor(dc, ToColorRef(style->entryForeground));
      SetBkMode(dc, OPAQUE);
      // The box's empty part takes the same colour as the text background.
      SetDCBrushColor(dc, ToColorRef(style->entryBackground));
      return reinterpret_cast<intptr_t>(GetStockObject(DC_BRUSH));
    }
    default:
      break;
  }
  *consumed = false;
  return 0;
}

intptr_t IGraphicsWin::HandleEntryBoxMessage(unsigned int message, uintptr_t wParam, intptr_t lParam)
{
  WNDPROC old = IGraphicsWinProcs::OldEntryProc(this);
  HWND box = entryWindow;
  switch (message) {
    case WM_SETFOCUS:
      entryState = EntryFocused;
      break;
    case WM_KILLFOCUS:
      entryState = EntryCancel;  // leaving the box cancels it
      break;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        entryState = EntryCommit;
        return 0;
      }
      break;
    case WM_COMMAND:
      if (HIWORD(wParam) == kCommitNotification) {
        entryState = EntryCommit;
        return 0;
      }
      break;
    case WM_CHAR:
      // Return commits; its character must not become a line break in the text.
      if (wParam == '\r')
        return 0;
      if (entryParam != nullptr && !EntryAcceptsCharacter(entryParam->Kind(), static_cast<unsigned int>(wParam))) {
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      if (entryParam == nullptr) {
        LRESULT code = CallWindowProcA(old, box, message, wParam, lParam);
        const MSG* query = reinterpret_cast<const MSG*>(lParam);
        if (query != nullptr && query->message == WM_KEYDOWN && wParam == VK_RETURN)
          code |= DLGC_WANTALLKEYS;
        return code;
      }
      break;
    default:
      break;
  }
  return CallWindowProcA(old, box, message, wParam, lParam);
}

// The box reaches its editor through the editor window's link, so it never
// holds an editor pointer of its own that could outlive the editor.
LRESULT CALLBACK IGraphicsWinProcs::EntryBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam)
{
  std::shared_ptr<IEditorWindowLink> link = LinkOf(GetParent(box));
  std::unique_lock<std::recursive_mutex> inMessage;
  if (link)
    inMessage = std::unique_lock<std::recursive_mutex>(link->inMessage);
  IGraphicsWin* editor = link ? link->editor.load() : nullptr;
  if (editor == nullptr || editor->entryWindow != box) {
    // The box's class procedure: an editor that let go has already put it back.
    const WNDPROC own = reinterpret_cast<WNDPROC>(GetClassLongPtrA(box, GCLP_WNDPROC));
    return CallWindowProcA(own, box, message, wParam, lParam);
  }
  return editor->HandleEntryBoxMessage(message, wParam, lParam);
}
