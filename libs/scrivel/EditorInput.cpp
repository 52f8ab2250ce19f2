/*
 * Turns window messages into editor actions. OnMessage routes keyboard, character, IME, mouse,
 * wheel, scroll-bar and menu-command messages to handlers. Those handlers either edit or move the
 * caret through the model and then call EndCommand, or move the view through ScrollTo. Several
 * fields carry state between messages: firstLine and xOffset hold the view; dragging, dragByWord
 * and the word anchors hold a mouse selection in progress; pendingHighSurrogate pairs UTF-16
 * halves that arrive in separate WM_CHAR messages; wheelRemainder keeps partial wheel notches. The
 * context menu is built here, the owner is notified with the caret's line, and the chosen command
 * comes back as WM_COMMAND.
 */
#include "EditorControl.h"

#include <imm.h>
#include <windowsx.h>

#include <cstdlib>
#include "core/CharClass.h"
#include "core/TextSearch.h"

namespace {

// GetKeyState sets the high bit of its SHORT, which makes it negative, when the key was down at
// the time the current message was posted rather than at the time of this call.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

// Input handlers return early through this when there is no window or it is disabled; painting,
// focus and sizing messages still go through.
bool CEditorControl::AcceptsInput() const { return m_window && IsWindowEnabled(m_window); }

// Returns TRUE when the message was handled here, with *result holding the value for the window
// procedure. FALSE leaves the message to default processing. *result starts at 0, so only cases
// that need another value set it.
BOOL CEditorControl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (message) {
    case WM_CREATE:
      MeasureFont();
      UpdateScrollBars();
      return TRUE;
    case WM_SIZE: {
      // A pane opening below the editor makes it shorter; the line being typed on (and any
      // error marked on it) must not drop out of sight because of that. A caret the user has
      // scrolled away from stays away, and a window too short for a line keeps its view.
      const int64_t caretLine = CaretLine();
      // This is measured before the new size is stored, so it tells whether the caret was in view
      // at the old height.
      const bool caretShown = caretLine >= firstLine && caretLine < firstLine + VisibleLines();
      clientWidth = LOWORD(lParam);
      clientHeight = HIWORD(lParam);
      if (caretShown && clientHeight >= lineHeight && caretLine >= firstLine + VisibleLines())
        firstLine = caretLine - VisibleLines() + 1;
      UpdateScrollBars();
      UpdateCaret();
      Repaint();
      return TRUE;
    }
    case WM_ERASEBKGND:
      // Painting covers every pixel from the back buffer, so erasing would only flicker.
      *result = 1;
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      repaintRequested = false;
      linesInvalidated = 0;
      inPaint = true;
      HDC dc = BeginPaint(m_window, &paint);
      // The caret is hidden from here to EndPaint, so moving it now draws it once, not twice.
      if (caretPending) UpdateCaret();
      if (dc) Paint(dc, paint.rcPaint);
      EndPaint(m_window, &paint);
      inPaint = false;
      FlushScrollBars();
      return TRUE;
    }
    case WM_PRINTCLIENT: {
      // WM_PRINTCLIENT carries the target DC in wParam and asks for the whole client area, so the
      // full rectangle is painted whatever is invalid.
      RECT all = {0, 0, clientWidth, clientHeight};
      Paint(reinterpret_cast<HDC>(wParam), all);
      return TRUE;
    }
    case WM_SETFOCUS:
      hasFocus = true;
      NewCaret();
      Repaint();
      return TRUE;
    case WM_KILLFOCUS:
      hasFocus = false;
      // A high surrogate still waiting for its partner is dropped, so a low surrogate arriving
      // after refocus is never paired with it.
      pendingHighSurrogate = 0;
      DestroyCaret();
      Repaint();
      return TRUE;
    case WM_ENABLE:
      Repaint();
      return TRUE;
    case WM_GETDLGCODE:
      *result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
      return TRUE;
    case WM_KEYDOWN:
      HideTip();
      if (!AcceptsInput()) return TRUE;
      // A key that OnKeyDown does not take, for example one pressed with Alt held, returns FALSE
      // so default processing still sees it.
      return OnKeyDown(wParam) ? TRUE : FALSE;
    case WM_CHAR:
      OnChar(static_cast<wchar_t>(wParam));
      return TRUE;
    case WM_UNICHAR:
      // UNICODE_NOCHAR is a probe, and answering TRUE tells the sender that WM_UNICHAR is
      // understood.
      if (wParam == UNICODE_NOCHAR) {
        *result = TRUE;
      } else if (wParam >= 0x10000 && wParam <= 0x10FFFF) {
        // Code points above the 16-bit range are split into a surrogate pair and fed through
        // OnChar, which joins them again. Example: U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10
        // is 0x3D, giving 0xD83D, and 0xF600 & 0x3FF is 0x200, giving 0xDE00.
        OnChar(static_cast<wchar_t>(0xD800 + ((wParam - 0x10000) >> 10)));
        OnChar(static_cast<wchar_t>(0xDC00 + ((wParam - 0x10000) & 0x3FF)));
      } else {
        OnChar(static_cast<wchar_t>(wParam));
      }
      return TRUE;
    case WM_IME_STARTCOMPOSITION: {
      // The composition m_window opens at the caret in the editor's font.
      HIMC context = ImmGetContext(m_window);
      if (context) {
        int64_t x = 0;
        int64_t y = 0;
        PositionToPoint(model.Caret(), &x, &y);
        COMPOSITIONFORM form = {};
        form.dwStyle = CFS_POINT;
        form.ptCurrentPos.x = static_cast<LONG>(x);
        form.ptCurrentPos.y = static_cast<LONG>(y);
        ImmSetCompositionWindow(context, &form);
        LOGFONTW logFont;
        if (font && GetObjectW(font, sizeof(logFont), &logFont)) ImmSetCompositionFontW(context, &logFont);
        ImmReleaseContext(m_window, context);
      }
      // FALSE lets default processing still open the composition window that was just placed.
      return FALSE;
    }
    case WM_IME_COMPOSITION:
      // Only a finished result string is inserted; composition updates in progress go to default
      // handling.
      if (!(lParam & GCS_RESULTSTR)) return FALSE;
      OnImeComposition(lParam);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!AcceptsInput()) return TRUE;
      if (GET_X_LPARAM(lParam) < marginWidth) {
        // The margin belongs to the host (breakpoints): the caret stays where it is.
        OnMarginClick(GET_Y_LPARAM(lParam), wParam);
        return TRUE;
      }
      SetFocus(m_window);
      // Shift+click extends the selection from its existing anchor and starts a
      // character-by-character drag.
      if (wParam & MK_SHIFT) {
        model.MoveCaret(PositionFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
        dragging = true;
        dragByWord = false;
        SetCapture(m_window);
        EndCommand(true);
      } else {
        OnMouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), message == WM_LBUTTONDBLCLK);
      }
      return TRUE;
    case WM_MOUSEMOVE:
      // Movement counts as hover unless a drag is running and the button is still held.
      if (dragging && (wParam & MK_LBUTTON))
        OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      else
        OnHover(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return TRUE;
    case WM_MOUSELEAVE:
      // hoverAt is set to a point that no real mouse position can equal.
      hoverAt = {INT_MIN, INT_MIN};
      HideTip();
      return TRUE;
    case WM_TIMER:
      // Only the timer with this id drives the hover tip; other timers go to default handling.
      if (wParam != 0x5C1) return FALSE;
      OnHoverTimer();
      return TRUE;
    case WM_LBUTTONUP:
      dragging = false;
      if (GetCapture() == m_window) ReleaseCapture();
      return TRUE;
    // Losing capture to another window ends a drag even though no button-up message arrives.
    case WM_CAPTURECHANGED:
      dragging = false;
      return TRUE;
    case WM_RBUTTONDOWN: {
      if (!AcceptsInput()) return TRUE;
      SetFocus(m_window);
      // A right click outside the selection moves the caret there, so that the menu acts on it.
      int64_t position = PositionFromPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // A click exactly at SelectionEnd counts as inside the selection, so the caret does not
      // move.
      if (position < SelectionStart() || position > SelectionEnd() || !HasSelection()) {
        model.MoveCaret(position, false);
        EndCommand(false);
      }
      return TRUE;
    }
    case WM_CONTEXTMENU:
      if (!AcceptsInput()) return TRUE;
      OnContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return TRUE;
    case WM_COMMAND:
      // These ids come from the context menu, which sends them back here, or from a host sending
      // WM_COMMAND directly.
      switch (LOWORD(wParam)) {
        case EDITOR_CMD_UNDO: Undo(); return TRUE;
        case EDITOR_CMD_REDO: Redo(); return TRUE;
        case EDITOR_CMD_CUT: Cut(); return TRUE;
        case EDITOR_CMD_COPY: Copy(); return TRUE;
        case EDITOR_CMD_PASTE: Paste(); return TRUE;
        case EDITOR_CMD_DELETE:
          model.DeleteSelection();
          EndCommand(true);
          return TRUE;
        case EDITOR_CMD_SELECT_ALL: SelectAll(); return TRUE;
        default: return FALSE;
      }
    case WM_VSCROLL:
      OnScroll(SB_VERT, LOWORD(wParam));
      return TRUE;
    case WM_HSCROLL:
      OnScroll(SB_HORZ, LOWORD(wParam));
      return TRUE;
    case WM_MOUSEWHEEL:
      // Shift with the vertical wheel scrolls sideways.
      OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0);
      return TRUE;
    case WM_MOUSEHWHEEL:
      // The tilt delta is negated because OnWheel subtracts notches from xOffset. A tilt to the
      // right, which has a positive delta, therefore raises xOffset.
      OnWheel(-GET_WHEEL_DELTA_WPARAM(wParam), true);
      return TRUE;
    case WM_SETFONT:
      // The message's redraw flag in lParam is not passed on; FALSE is given instead.
      SetFont(reinterpret_cast<HFONT>(wParam), FALSE);
      return TRUE;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(font);
      return TRUE;
    case WM_SETCURSOR: {
      if (LOWORD(lParam) != HTCLIENT) return FALSE;
      POINT point;
      GetCursorPos(&point);
      ScreenToClient(m_window, &point);
      // The gutter shows the arrow and the text area the I-beam. A TRUE result stops the parent
      // from setting its own cursor.
      SetCursor(LoadCursorW(nullptr, point.x < gutterWidth ? IDC_ARROW : IDC_IBEAM));
      *result = TRUE;
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// Returns false for keys it does not take, and every key pressed with Alt is one of them. Keys
// that move or edit fall through to EndCommand(true). Keys that do all their own work return true
// earlier.
bool CEditorControl::OnKeyDown(WPARAM key) {
  bool control = KeyDown(VK_CONTROL);
  bool shift = KeyDown(VK_SHIFT);
  if (KeyDown(VK_MENU)) return false;
  switch (key) {
    case VK_LEFT:
      model.MoveLeft(control, shift);
      break;
    case VK_RIGHT:
      model.MoveRight(control, shift);
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: {
      // A page moves one line less than the visible count, so one line stays in view. With 25
      // visible lines the step is 24; with 0 or 1 visible lines it is 1.
      int64_t step = (key == VK_UP || key == VK_DOWN) ? 1 : (VisibleLines() > 1 ? VisibleLines() - 1 : 1);
      if (key == VK_UP || key == VK_PRIOR) step = -step;
      if (control && (key == VK_UP || key == VK_DOWN)) {
        // Ctrl+Up and Ctrl+Down scroll the view and leave the caret alone.
        ScrollTo(firstLine + step, xOffset);
        return true;
      }
      // Page keys move the view and the caret by the same step, so the caret keeps its screen row
      // unless the view is clamped.
      if (key == VK_PRIOR || key == VK_NEXT) ScrollTo(firstLine + step, xOffset);
      model.MoveLines(step, shift);
      break;
    }
    case VK_HOME:
      model.MoveHome(control, shift);
      break;
    case VK_END:
      model.MoveEnd(control, shift);
      break;
    case VK_DELETE:
      if (shift) {
        Cut();
        return true;
      }
      model.DeleteForward(control);
      break;
    case VK_INSERT:
      if (control) {
        Copy();
      } else if (shift) {
        Paste();
      } else {
        // The caret's width depends on overwrite mode, as NewCaret shows, so the caret is
        // recreated when the mode flips, but only if this window owns it.
        model.ToggleOverwrite();
        if (hasFocus) {
          DestroyCaret();
          NewCaret();
        }
      }
      break;
    case VK_F3:
      // With nothing to look for yet, F3 asks what to find.
      if (findText[0])
        FindNext(!shift);
      else
        ShowFind(false);
      return true;
    default:
      // Without Ctrl, any key not listed above stays unhandled.
      if (!control) return false;
      switch (key) {
        case 'A': SelectAll(); return true;
        case 'C': Copy(); return true;
        case 'X': Cut(); return true;
        case 'V': Paste(); return true;
        case 'Z':
          if (shift)
            Redo();
          else
            Undo();
          return true;
        case 'Y': Redo(); return true;
        case 'F': ShowFind(false); return true;
        case 'H': ShowFind(true); return true;
        case 'G': ShowGoToLine(); return true;
        default: return false;
      }
  }
  EndCommand(true);
  return true;
}

// Sorts typed characters. Return inserts a line break, and Tab indents, or outdents with Shift.
// 0x08 and 0x7F call Backspace with false and true respectively. Other control characters are
// dropped, and surrogate halves are held until their partner comes.
void CEditorControl::OnChar(wchar_t character) {
  if (!AcceptsInput()) return;
  // Ctrl with a letter arrives here as a control character too; the key itself was handled.
  if (character < 0x20 && KeyDown(VK_CONTROL) && character != L'\t') return;
  switch (character) {
    case L'\r':
      InsertLineBreak();
      return;
    case L'\t':
      model.IndentLines(KeyDown(VK_SHIFT));
      EndCommand(true);
      return;
    case 0x08:
      model.Backspace(false);
      EndCommand(true);
      return;
    case 0x7F:
      model.Backspace(true);
      EndCommand(true);
      return;
    default:
      break;
  }
  if (character < 0x20) return;
  char16_t unit = static_cast<char16_t>(character);
  if (IsHighSurrogate(unit)) {
    pendingHighSurrogate = character;
    return;
  }
  if (IsLowSurrogate(unit)) {
    // A low surrogate with no stored high surrogate is dropped.
    if (!pendingHighSurrogate) return;
    char16_t pair[2] = {static_cast<char16_t>(pendingHighSurrogate), unit};
    pendingHighSurrogate = 0;
    TypeCharacters(pair, 2);
    return;
  }
  // Any other character discards a high surrogate still waiting.
  pendingHighSurrogate = 0;
  TypeCharacters(&unit, 1);
}

void CEditorControl::OnImeComposition(LPARAM) {
  if (!AcceptsInput()) return;
  HIMC context = ImmGetContext(m_window);
  if (!context) return;
  // The first call, with no buffer, returns the size in bytes. The buffer gets one extra wchar_t,
  // and the byte count is halved into UTF-16 units. Example: 3 characters give 6 bytes, an 8-byte
  // buffer and 3 units typed.
  LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
  if (bytes > 0) {
    wchar_t* buffer = static_cast<wchar_t*>(malloc(static_cast<size_t>(bytes) + sizeof(wchar_t)));
    if (buffer) {
      LONG got = ImmGetCompositionStringW(context, GCS_RESULTSTR, buffer, static_cast<DWORD>(bytes));
      if (got > 0) TypeCharacters(reinterpret_cast<const char16_t*>(buffer), got / static_cast<LONG>(sizeof(wchar_t)));
      free(buffer);
    }
  }
  ImmReleaseContext(m_window, context);
}

// The anchors are kept for OnMouseMove, so a drag that starts on a line number or a double-click
// grows by whole lines or words from the first selection.
void CEditorControl::OnMouseDown(int x, int y, bool doubleClick) {
  const CTextStorage& text = Text();
  int64_t position = PositionFromPoint(x, y);
  dragByWord = false;
  if (x < gutterWidth) {
    // A click in the line numbers selects the line.
    int64_t line = text.LineFromPosition(position);
    wordAnchorStart = text.LineStart(line);
    // The last line has no next line start, so its selection runs to the end of the text.
    wordAnchorEnd = line + 1 < text.Lines() ? text.LineStart(line + 1) : text.Length();
    model.SelectRange(wordAnchorStart, wordAnchorEnd);
    dragByWord = true;
  } else if (doubleClick) {
    WordAround(text, position, &wordAnchorStart, &wordAnchorEnd);
    model.SelectRange(wordAnchorStart, wordAnchorEnd);
    dragByWord = true;
  } else {
    model.MoveCaret(position, false);
  }
  document->History().BreakCoalescing();
  dragging = true;
  SetCapture(m_window);
  EndCommand(true);
}

// Called only while dragging with the button held, as OnMessage checks.
void CEditorControl::OnMouseMove(int x, int y) {
  // Dragging past the top or bottom edge scrolls a line per mouse move.
  if (y < 0)
    ScrollTo(firstLine - 1, xOffset);
  else if (y >= clientHeight)
    ScrollTo(firstLine + 1, xOffset);
  int64_t position = PositionFromPoint(x, y);
  if (dragByWord) {
    int64_t start;
    int64_t end;
    WordAround(Text(), position, &start, &end);
    // Before the anchor, the selection runs from the anchor's far end back to the start of the
    // word under the pointer. Otherwise it runs from the anchor's start to whichever end lies
    // further. Example: anchor 10..15 and pointer in the word 3..7 give SelectRange(15, 3).
    if (position < wordAnchorStart)
      model.SelectRange(wordAnchorEnd, start);
    else
      model.SelectRange(wordAnchorStart, end > wordAnchorEnd ? end : wordAnchorEnd);
  } else {
    model.MoveCaret(position, true);
  }
  EndCommand(true);
}

void CEditorControl::OnContextMenu(int x, int y) {
  // WM_CONTEXTMENU sends (-1, -1) as the point when the menu is asked for from the keyboard.
  if (x == -1 && y == -1) {
    // From the keyboard: the menu opens at the caret.
    int64_t cx = 0;
    int64_t cy = 0;
    PositionToPoint(model.Caret(), &cx, &cy);
    // The point is one line height below the top of the caret, so the menu opens under the caret's
    // line.
    POINT point = {static_cast<LONG>(cx), static_cast<LONG>(cy + lineHeight)};
    ClientToScreen(m_window, &point);
    x = point.x;
    y = point.y;
  }
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  UINT hasSelection = HasSelection() ? MF_ENABLED : MF_GRAYED;
  AppendMenuW(menu, document->CanUndo() ? MF_ENABLED : MF_GRAYED, EDITOR_CMD_UNDO, L"&Undo\tCtrl+Z");
  AppendMenuW(menu, document->CanRedo() ? MF_ENABLED : MF_GRAYED, EDITOR_CMD_REDO, L"&Redo\tCtrl+Y");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, hasSelection, EDITOR_CMD_CUT, L"Cu&t\tCtrl+X");
  AppendMenuW(menu, hasSelection, EDITOR_CMD_COPY, L"&Copy\tCtrl+C");
  AppendMenuW(menu, IsClipboardFormatAvailable(CF_UNICODETEXT) ? MF_ENABLED : MF_GRAYED, EDITOR_CMD_PASTE,
              L"&Paste\tCtrl+V");
  AppendMenuW(menu, hasSelection, EDITOR_CMD_DELETE, L"&Delete\tDel");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_ENABLED, EDITOR_CMD_SELECT_ALL, L"Select &All\tCtrl+A");

  // The owner gets the caret's line; a very long line is cut to a m_window around the caret.
  const CTextStorage& text = Text();
  int64_t caret = model.Caret();
  int64_t line = CaretLine();
  int64_t lineStart = text.LineStart(line);
  int64_t lineLength = text.LineEnd(line) - lineStart;
  int64_t inLine = caret - lineStart;
  // Example: a 10000-unit line with the caret at 6000 gives from = 1904. Because only 4000 units
  // follow the caret, which is less than reach, to = 10000.
  const int64_t reach = 4096;
  int64_t from = inLine > reach ? inLine - reach : 0;
  int64_t to = lineLength - inLine > reach ? inLine + reach : lineLength;
  // One extra unit holds the terminating zero.
  wchar_t* lineText = static_cast<wchar_t*>(malloc(static_cast<size_t>(to - from + 1) * sizeof(wchar_t)));
  EDITOR_CONTEXT_MENU_NOTIFY notify = {};
  notify.header.code = EDITOR_NOTIFY_CONTEXT_MENU;
  notify.menu = menu;
  notify.caret = caret;
  notify.line = static_cast<INT32>(line);
  notify.caretInLine = static_cast<INT32>(inLine);
  notify.textStart = static_cast<INT32>(from);
  if (lineText) {
    text.GetRange(lineStart + from, reinterpret_cast<char16_t*>(lineText), to - from);
    lineText[to - from] = 0;
    notify.text = lineText;
    notify.textLength = static_cast<INT32>(to - from);
  } else {
    static const wchar_t empty[1] = {0};
    notify.text = empty;
    // With no buffer, the text is empty and caretInLine equals textStart.
    notify.caretInLine = notify.textStart;
  }
  // The owner gets the menu before it is shown. Whatever the owner puts in ownerData comes back to
  // it in the closed notification.
  Notify(&notify.header);
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, and 0 means nothing was
  // chosen. This lets the menu and the line buffer be freed before the command runs.
  UINT command = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, x, y, 0, m_window, nullptr));
  EDITOR_MENU_CLOSED_NOTIFY closed = {};
  closed.header.code = EDITOR_NOTIFY_CONTEXT_MENU_CLOSED;
  closed.ownerData = notify.ownerData;
  Notify(&closed.header);
  DestroyMenu(menu);
  free(lineText);
  // Ids from EDITOR_CMD_UNDO through EDITOR_CMD_SELECT_ALL are treated as the editor's own, so
  // that range must stay contiguous.
  if (command >= EDITOR_CMD_UNDO && command <= EDITOR_CMD_SELECT_ALL) {
    SendMessageW(m_window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
  } else if (command != 0 && m_window && GetParent(m_window)) {
    // Items the owner added are its own commands.
    SendMessageW(GetParent(m_window), WM_COMMAND, MAKEWPARAM(command, 0), 0);
  }
}

void CEditorControl::OnScroll(int bar, int code) {
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(m_window, bar, &info);
  if (bar == SB_VERT) {
    // The vertical bar works in lines and the horizontal bar in pixels, so nTrackPos is used
    // directly as a line or as xOffset.
    int64_t page = VisibleLines() > 1 ? VisibleLines() - 1 : 1;
    int64_t line = firstLine;
    switch (code) {
      case SB_LINEUP: line -= 1; break;
      case SB_LINEDOWN: line += 1; break;
      case SB_PAGEUP: line -= page; break;
      case SB_PAGEDOWN: line += page; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: line = info.nTrackPos; break;
      case SB_TOP: line = 0; break;
      // SB_BOTTOM and SB_RIGHT pass a value past any end straight to ScrollTo.
      case SB_BOTTOM: line = Text().Lines(); break;
      default: return;
    }
    ScrollTo(line, xOffset);
  } else {
    // A horizontal page is the text area's width less one character, and never less than one
    // character. Example: client 800, gutter 50, charWidth 8 give 742.
    int64_t page = clientWidth - gutterWidth > charWidth ? clientWidth - gutterWidth - charWidth : charWidth;
    int64_t x = xOffset;
    switch (code) {
      case SB_LINELEFT: x -= charWidth; break;
      case SB_LINERIGHT: x += charWidth; break;
      case SB_PAGELEFT: x -= page; break;
      case SB_PAGERIGHT: x += page; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: x = info.nTrackPos; break;
      case SB_LEFT: x = 0; break;
      case SB_RIGHT: x = INT64_MAX / 2; break;
      default: return;
    }
    ScrollTo(firstLine, x);
  }
}

void CEditorControl::OnWheel(int delta, bool horizontal) {
  // Deltas below WHEEL_DELTA from fine-grained wheels add up here until they make a notch.
  // Example: three deltas of 40 make 120, which is one notch with a remainder of 0.
  wheelRemainder += delta;
  UINT linesPerNotch = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &linesPerNotch, 0);
  // A setting of 0 turns wheel scrolling off, and the remainder is kept.
  if (linesPerNotch == 0) return;
  int notches = wheelRemainder / WHEEL_DELTA;
  if (notches == 0) return;
  wheelRemainder -= notches * WHEEL_DELTA;
  if (horizontal) {
    // A positive delta, from the wheel rolled away from the user, lowers firstLine or xOffset.
    // Horizontally, each notch moves 8 characters.
    ScrollTo(firstLine, xOffset - static_cast<int64_t>(notches) * 8 * charWidth);
  } else if (linesPerNotch == WHEEL_PAGESCROLL) {
    ScrollTo(firstLine - static_cast<int64_t>(notches) * VisibleLines(), xOffset);
  } else {
    ScrollTo(firstLine - static_cast<int64_t>(notches) * linesPerNotch, xOffset);
  }
}
