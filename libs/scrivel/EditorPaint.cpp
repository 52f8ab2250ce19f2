/*
 * Draws the editor into a 32-bit DIB back buffer and copies only the touched band to the window.
 * Paint picks the rows the update area covers, and PaintLine fills each one in turn. PaintLine
 * colours the visible characters, first through the owner's colouring notification and then with
 * the selection. It draws them in runs of equal style with fixed-width cells, then adds squiggles,
 * the margin and the line number. The file also measures the font into charWidth and lineHeight,
 * builds the palette, converts between text positions and client points, and places the caret.
 * Scratch buffers are grown and reused across lines.
 */
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "EditorControl.h"
#include "core/CharClass.h"
#include "core/Clamp.h"
#include "core/TextSearch.h"

namespace {

// A colouring request for a long line starts this far before the first drawn character, so
// that strings and comments begun just off-screen still colour what is drawn.
const int64_t kColourLead = 4096;

// Blends each colour channel weight/256 of the way toward `to`. Example: white paper and text 24
// at weight 14 give (255*242 + 24*14)/256 = 242 per channel.
COLORREF Mix(COLORREF from, COLORREF to, int weight) {
  auto part = [&](int shift) {
    int a = (from >> shift) & 0xFF;
    int b = (to >> shift) & 0xFF;
    return static_cast<COLORREF>((a * (256 - weight) + b * weight) / 256) << shift;
  };
  return part(0) | part(8) | part(16);
}

}  // namespace

void CEditorControl::MeasureFont() {
  if (!font) {
    // A fixed-pitch face of 10 points; the first that the system has wins.
    HDC screen = GetDC(nullptr);
    // A negative height asks for a character height. At 96 dpi, 10*96/72 = 13, so the height is
    // -13.
    int height = -MulDiv(10, screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96, 72);
    if (screen) ReleaseDC(nullptr, screen);
    static const wchar_t* const faces[] = {L"Consolas", L"Cascadia Mono", L"Courier New", L""};
    for (const wchar_t* face : faces) {
      HFONT candidate = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, face);
      if (!candidate) continue;
      HDC dc = GetDC(nullptr);
      HGDIOBJ old = SelectObject(dc, candidate);
      wchar_t chosen[LF_FACESIZE] = {};
      GetTextFaceW(dc, LF_FACESIZE, chosen);
      SelectObject(dc, old);
      ReleaseDC(nullptr, dc);
      // A face is taken only if the system actually chose it. The empty name comes last and
      // accepts whatever the system picks.
      if (!*face || _wcsicmp(chosen, face) == 0) {
        font = candidate;
        ownsFont = true;
        break;
      }
      DeleteObject(candidate);
    }
  }
  HDC dc = GetDC(m_window);
  if (!dc) return;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SIZE extent = {};
  // Ten wide letters, so that a fractional advance does not drift over a long line.
  GetTextExtentPoint32W(dc, L"MMMMMMMMMM", 10, &extent);
  // Example: ten letters measuring 83 pixels round to (83+5)/10 = 8. Narrow or failed measurements
  // fall back to the average width, or to 8.
  charWidth = extent.cx >= 10 ? (extent.cx + 5) / 10 : (metrics.tmAveCharWidth > 0 ? metrics.tmAveCharWidth : 8);
  lineHeight = metrics.tmHeight > 0 ? metrics.tmHeight : 16;
  if (old) SelectObject(dc, old);
  ReleaseDC(m_window, dc);
}

void CEditorControl::UpdatePalette() {
  if (systemColours) {
    palette.paper = GetSysColor(COLOR_WINDOW);
    palette.text = GetSysColor(COLOR_WINDOWTEXT);
    palette.gutterPaper = GetSysColor(COLOR_BTNFACE);
    palette.gutterText = GetSysColor(COLOR_GRAYTEXT);
    palette.selection = GetSysColor(COLOR_HIGHLIGHT);
    palette.disabledPaper = GetSysColor(COLOR_BTNFACE);
    palette.disabledText = GetSysColor(COLOR_GRAYTEXT);
  } else if (dark) {
    palette.paper = RGB(31, 31, 34);
    palette.text = RGB(218, 218, 218);
    palette.gutterPaper = RGB(40, 40, 44);
    palette.gutterText = RGB(122, 122, 132);
    palette.selection = RGB(52, 84, 122);
    palette.disabledPaper = RGB(48, 48, 48);
    palette.disabledText = RGB(112, 112, 112);
  } else {
    palette.paper = RGB(255, 255, 255);
    palette.text = RGB(24, 24, 24);
    palette.gutterPaper = RGB(242, 242, 242);
    palette.gutterText = RGB(128, 128, 128);
    palette.selection = RGB(176, 206, 242);
    palette.disabledPaper = RGB(236, 236, 236);
    palette.disabledText = RGB(150, 150, 150);
  }
  COLORREF chosen = chosenPaper[dark ? 1 : 0];
  // chosenPaper holds one paper colour per theme, index 0 for light and 1 for dark. CLR_INVALID
  // means none was chosen, and system colours ignore it.
  if (chosen != CLR_INVALID && !systemColours) palette.paper = chosen;
  // The current line's highlight sits 14/256 of the way from paper toward text.
  palette.currentLine = Mix(palette.paper, palette.text, 14);
}

// y is measured from firstLine, so lines above the view give negative values.
void CEditorControl::PositionToPoint(int64_t position, int64_t* x, int64_t* y) const {
  const CTextStorage& text = Text();
  int64_t line = text.LineFromPosition(position);
  *x = gutterWidth + ColumnAt(line, position) * charWidth - xOffset;
  *y = (line - firstLine) * lineHeight;
}

int64_t CEditorControl::PositionFromPoint(int x, int y) const {
  const CTextStorage& text = Text();
  // Rounds toward minus infinity, so points above the window map to earlier lines. With lineHeight
  // 16, y = -1 gives row -1 and y = -17 gives row -2.
  int64_t row = y >= 0 ? y / lineHeight : -1 - (-y - 1) / lineHeight;
  int64_t line = Clamp(firstLine + row, 0, text.Lines() - 1);
  int64_t offset = static_cast<int64_t>(x) - gutterWidth + xOffset;
  // A click past the middle of a character puts the caret after it.
  offset += charWidth / 2;
  int64_t column = offset > 0 ? offset / charWidth : 0;
  return PositionAtColumn(line, column);
}

void CEditorControl::UpdateCaret() {
  caretPending = false;
  if (!m_window || !hasFocus) return;
  int64_t x = 0;
  int64_t y = 0;
  PositionToPoint(model.Caret(), &x, &y);
  // A partly visible top line still counts as inside. Otherwise the caret is parked at
  // -1000,-1000, off the window.
  bool inside = x >= gutterWidth && x < clientWidth && y > -lineHeight && y < clientHeight;
  POINT point = {inside ? static_cast<LONG>(x) : -1000, inside ? static_cast<LONG>(y) : -1000};
  // Moving the caret redraws it: a move to where it stands is left out.
  if (point.x == caretAt.x && point.y == caretAt.y) return;
  caretAt = point;
  SetCaretPos(point.x, point.y);
}

void CEditorControl::NewCaret() {
  CreateCaret(m_window, nullptr, model.Overwrite() ? charWidth : 2, lineHeight);
  // The impossible last position makes the next UpdateCaret always call SetCaretPos for the new
  // caret.
  caretAt = {INT_MIN, INT_MIN};
  UpdateCaret();
  ShowCaret(m_window);
}

bool CEditorControl::EnsureScratch(int64_t count) {
  if (count <= scratchCapacity) return true;
  // Grows by half again plus 256; a request for 1000 gives 1756. Each buffer that was reallocated
  // is kept even if another failed. scratchCapacity changes only when all three succeeded, so it
  // never exceeds the size of any of them.
  int64_t grown = count + count / 2 + 256;
  wchar_t* textBuffer = static_cast<wchar_t*>(realloc(scratchText, static_cast<size_t>(grown) * sizeof(wchar_t)));
  if (textBuffer) scratchText = textBuffer;
  EDITOR_CHAR_COLOUR* colours =
      static_cast<EDITOR_CHAR_COLOUR*>(realloc(scratchColours, static_cast<size_t>(grown) * sizeof(EDITOR_CHAR_COLOUR)));
  if (colours) scratchColours = colours;
  INT* advances = static_cast<INT*>(realloc(scratchAdvances, static_cast<size_t>(grown) * sizeof(INT)));
  if (advances) scratchAdvances = advances;
  if (!textBuffer || !colours || !advances) return false;
  scratchCapacity = grown;
  return true;
}

void CEditorControl::ReleaseBackBuffer() {
  if (backDc) {
    SelectObject(backDc, backOldBitmap);
    DeleteDC(backDc);
    backDc = nullptr;
  }
  if (backBitmap) DeleteObject(backBitmap);
  backBitmap = nullptr;
  backWidth = backHeight = 0;
}

bool CEditorControl::EnsureBackBuffer(HDC reference) {
  // The buffer is reused while it is at least as large as the client area, so shrinking never
  // reallocates it.
  if (backDc && backWidth >= clientWidth && backHeight >= clientHeight) return true;
  ReleaseBackBuffer();
  int width = clientWidth > 0 ? clientWidth : 1;
  int height = clientHeight > 0 ? clientHeight : 1;
  backDc = CreateCompatibleDC(reference);
  if (!backDc) return false;
  // A DIB section keeps the drawing in this process, whatever the display is.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run top-down.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  backBitmap = CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!backBitmap) {
    DeleteDC(backDc);
    backDc = nullptr;
    return false;
  }
  backOldBitmap = SelectObject(backDc, backBitmap);
  backWidth = width;
  backHeight = height;
  return true;
}

void CEditorControl::Paint(HDC target, const RECT& area) {
  if (!EnsureBackBuffer(target)) return;
  HDC dc = backDc;
  HGDIOBJ oldFont = SelectObject(dc, font);
  bool enabled = m_window && IsWindowEnabled(m_window);
  const CTextStorage& text = Text();
  int64_t columnsBefore = scrollColumns;
  int64_t caretLine = CaretLine();
  // Only the rows the area touches: a keystroke asks for its own line alone.
  int64_t firstRow = area.top > 0 ? area.top / lineHeight : 0;
  int64_t lastRow = area.bottom > 0 ? (area.bottom - 1) / lineHeight : 0;
  int top = static_cast<int>(firstRow * lineHeight);
  int y = top;
  for (int64_t line = firstLine + firstRow; line < text.Lines() && y < clientHeight && line <= firstLine + lastRow;
       ++line, y += lineHeight)
    PaintLine(dc, line, y, enabled, caretLine);
  int bottom = y;
  // Space below the last line is filled with the paper and gutter colours.
  if (firstLine + lastRow >= text.Lines() && y < clientHeight) {
    RECT rest = {gutterWidth, y, clientWidth, clientHeight};
    SetBkColor(dc, enabled ? palette.paper : palette.disabledPaper);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
    RECT gutter = {0, y, gutterWidth, clientHeight};
    SetBkColor(dc, palette.gutterPaper);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &gutter, nullptr, 0, nullptr);
    bottom = clientHeight;
  }
  SelectObject(dc, oldFont);
  // Only the band from the first painted row down to bottom is copied to the target.
  BitBlt(target, 0, top, clientWidth, bottom - top, dc, 0, top, SRCCOPY);
  // Lines seen for the first time may have widened the horizontal range.
  if (scrollColumns != columnsBefore) UpdateScrollBars();
}

void CEditorControl::PaintLine(HDC dc, int64_t line, int y, bool enabled, int64_t caretLine) {
  const CTextStorage& text = Text();
  int64_t lineStart = text.LineStart(line);
  int64_t lineEnd = text.LineEnd(line);
  COLORREF lineBack = !enabled ? palette.disabledPaper
                               : (line == caretLine && !HasSelection() && hasFocus ? palette.currentLine : palette.paper);
  // The host's colour for the line (a debugger's stop) wins over the caret's highlight.
  const LINE_DECORATION* decoration = enabled ? Decorations().Find(lineStart) : nullptr;
  if (decoration && decoration->background != CLineDecorations::kNoBackground) lineBack = decoration->background;
  int64_t columns = LineColumns(line);
  // scrollColumns holds the widest line painted so far plus one column, which leaves room for a
  // caret at the line end.
  if (columns + 1 > scrollColumns) scrollColumns = columns + 1;

  RECT row = {gutterWidth, y, clientWidth, y + lineHeight};
  SetBkColor(dc, lineBack);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &row, nullptr, 0, nullptr);

  // Only the characters within the visible columns are looked at beyond this point.
  int64_t firstColumn = xOffset / charWidth;
  // Two extra columns cover the partly visible cells at each edge.
  int64_t lastColumn = firstColumn + (clientWidth - gutterWidth) / charWidth + 2;
  int64_t visibleStart = PositionAtColumn(line, firstColumn);
  int64_t visibleColumn = ColumnAt(line, visibleStart);
  int64_t end = visibleStart;
  // Walks forward until the columns run out, counting tabs at their full width, so end is the last
  // character that can show.
  for (int64_t c = visibleColumn; end < lineEnd && c < lastColumn; ++end) c = Advance(text.CharAt(end), c, model.TabWidth());
  end = AdjustToCharacter(text, end, true);

  // Only when the visible part starts more than 16 leads (65536 units) into the line does
  // colouring start kColourLead units before it. Otherwise it starts at the line start. Example:
  // visibleStart 70000 units in gives a request from 65904.
  int64_t requestStart = visibleStart - lineStart > kColourLead * 16 ? visibleStart - kColourLead : lineStart;
  requestStart = AdjustToCharacter(text, requestStart, false);
  int64_t count = end - requestStart;
  if (count > 0 && EnsureScratch(count + 1)) {
    text.GetRange(requestStart, reinterpret_cast<char16_t*>(scratchText), count);
    scratchText[count] = 0;
    COLORREF ink = enabled ? palette.text : palette.disabledText;
    // Every character starts with the default ink on the line's background, and the owner may then
    // overwrite these.
    for (int64_t i = 0; i < count; ++i) scratchColours[i] = {ink, lineBack, 0};
    if (ownerColouring && enabled && count <= INT32_MAX) {
      EDITOR_COLOUR_REQUEST request = {};
      request.header.code = EDITOR_NOTIFY_COLOUR;
      request.line = static_cast<INT32>(line);
      request.textStart = static_cast<INT32>(requestStart - lineStart);
      request.text = scratchText;
      request.count = static_cast<INT32>(count);
      request.colours = scratchColours;
      Notify(&request.header);
    }
    int64_t selectionStart = SelectionStart();
    int64_t selectionEnd = SelectionEnd();
    if (enabled && selectionEnd > requestStart && selectionStart < end) {
      int64_t from = Clamp(selectionStart - requestStart, 0, count);
      int64_t to = Clamp(selectionEnd - requestStart, 0, count);
      for (int64_t i = from; i < to; ++i) scratchColours[i].background = palette.selection;
    }
    // Runs of equal colours go out in one call each, every character in its own cell.
    int64_t first = visibleStart - requestStart;
    int64_t runColumn = visibleColumn;
    for (int64_t i = first; i < count;) {
      const EDITOR_CHAR_COLOUR style = scratchColours[i];
      int64_t runStart = i;
      int64_t runStartColumn = runColumn;
      while (i < count && scratchColours[i].text == style.text && scratchColours[i].background == style.background &&
             scratchColours[i].flags == style.flags) {
        char16_t c = static_cast<char16_t>(scratchText[i]);
        int64_t next = Advance(c, runColumn, model.TabWidth());
        // Each character's advance is the number of columns it spans times charWidth, so a tab
        // spanning 3 columns at width 8 gets 24 pixels. Control characters are drawn as spaces.
        scratchAdvances[i] = static_cast<INT>((next - runColumn) * charWidth);
        if (c < 0x20) scratchText[i] = L' ';
        runColumn = next;
        ++i;
      }
      int64_t x = gutterWidth + runStartColumn * charWidth - xOffset;
      // The left edge is clipped at the gutter, so text scrolled left never draws over it.
      RECT cell = {static_cast<LONG>(x < gutterWidth ? gutterWidth : x), y,
                   static_cast<LONG>(gutterWidth + runColumn * charWidth - xOffset), y + lineHeight};
      SetTextColor(dc, style.text);
      SetBkColor(dc, style.background);
      ExtTextOutW(dc, static_cast<int>(x), y, ETO_OPAQUE | ETO_CLIPPED, &cell, scratchText + runStart,
                  static_cast<UINT>(i - runStart), scratchAdvances + runStart);
      if (style.flags & EDITOR_CHAR_UNDERLINE) {
        RECT underline = {cell.left, y + lineHeight - 2, cell.right, y + lineHeight - 1};
        SetBkColor(dc, style.text);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &underline, nullptr, 0, nullptr);
      }
    }
    // A selected line end shows as one selected cell after the text.
    if (enabled && lineEnd == end && selectionStart <= lineEnd && selectionEnd > lineEnd) {
      int64_t x = gutterWidth + runColumn * charWidth - xOffset;
      RECT cell = {static_cast<LONG>(x), y, static_cast<LONG>(x + charWidth), y + lineHeight};
      SetBkColor(dc, palette.selection);
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
    }
  } else if (enabled && SelectionStart() <= lineEnd && SelectionEnd() > lineEnd && visibleStart == lineEnd) {
    int64_t x = gutterWidth + visibleColumn * charWidth - xOffset;
    RECT cell = {static_cast<LONG>(x < gutterWidth ? gutterWidth : x), y, static_cast<LONG>(x + charWidth), y + lineHeight};
    if (cell.right > cell.left) {
      SetBkColor(dc, palette.selection);
      ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
    }
  }

  if (enabled) PaintSquiggles(dc, line, y);

  // The line number, right-aligned in the gutter; the caret's line stands out.
  PaintMargin(dc, line, y);
  wchar_t number[24];
  int length = swprintf(number, 24, L"%lld", static_cast<long long>(line + 1));
  RECT gutter = {marginWidth, y, gutterWidth, y + lineHeight};
  SetBkColor(dc, palette.gutterPaper);
  SetTextColor(dc, line == caretLine && enabled ? palette.text : palette.gutterText);
  // The number is right-aligned with one character of space to its right. Example: gutter 60,
  // charWidth 8 and "123" put it at 60 - 8 - 24 = 28.
  int x = gutterWidth - charWidth - length * charWidth;
  ExtTextOutW(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &gutter, number, static_cast<UINT>(length), nullptr);
}
