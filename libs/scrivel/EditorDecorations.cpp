/*
 * Handles the host's per-line markers and backgrounds and its indicator ranges, and draws them as
 * the margin symbols, the squiggles and the hover tip. Markers and backgrounds are stored against
 * each line's start position in the document's decorations, and indicators against text positions.
 * Paint calls PaintMargin and PaintSquiggles for each row. Mouse rests reach OnHover, which arms a
 * timer; OnHoverTimer then finds the indicator under the cell and shows a tracking tooltip, and
 * HideTip takes it down again.
 */
#include "EditorControl.h"

#include <commctrl.h>
#include <cstring>
#include "core/Clamp.h"

namespace {

// The pause before a tip shows over an indicator.
const UINT kHoverTimer = 0x5C1;
// Milliseconds the mouse has to rest before the timer looks for a tip.
const UINT kHoverDelay = 400;

const COLORREF kBreakpointColour = RGB(204, 36, 36);
const COLORREF kCurrentLineColour = RGB(255, 204, 0);
const COLORREF kCurrentLineEdge = RGB(140, 100, 0);

// The position of a line and column given by the host, clamped to the line's text.
int64_t PositionOf(const CTextStorage& text, int64_t line, int64_t column) {
  // Both values are clamped: on a line starting at 10 and ending at 15, column 40 gives 15 and
  // column -3 gives 10.
  line = Clamp(line, 0, text.Lines() - 1);
  int64_t start = text.LineStart(line);
  return start + Clamp(column, 0, text.LineEnd(line) - start);
}

}  // namespace

STDMETHODIMP CEditorControl::SetMarkerMargin(int width) {
  // The margin is part of the gutter, so a new width moves the text, the scroll range and the
  // caret.
  if (width < 0 || width > 256) return E_INVALIDARG;
  marginWidth = width;
  UpdateScrollBars();
  UpdateCaret();
  Repaint();
  return S_OK;
}

STDMETHODIMP CEditorControl::SetLineMarkers(INT64 line, UINT markers) {
  if (line < 0 || line >= Text().Lines()) return E_INVALIDARG;
  int64_t anchor = Text().LineStart(line);
  // An entry is created only when some marker is set, so clearing a line that has no entry adds
  // nothing.
  LINE_DECORATION* entry = Decorations().At(anchor, markers != 0);
  if (entry) {
    entry->markers = markers;
    // Clearing the last bit of a line without a colour drops its entry.
    if (!markers) Decorations().ClearMarkers(0);
  }
  InvalidateLine(line);
  return S_OK;
}

STDMETHODIMP_(UINT) CEditorControl::GetLineMarkers(INT64 line) {
  if (line < 0 || line >= Text().Lines()) return 0;
  const LINE_DECORATION* entry = Decorations().Find(Text().LineStart(line));
  return entry ? entry->markers : 0;
}

STDMETHODIMP_(INT64) CEditorControl::NextMarkerLine(INT64 line, UINT mask) {
  if (line >= Text().Lines()) return -1;
  // A negative line searches from the start of the text, and -1 means no later line has a marker
  // in the mask.
  int64_t anchor = Decorations().NextWithMarkers(Text().LineStart(line < 0 ? 0 : line), mask);
  return anchor < 0 ? -1 : Text().LineFromPosition(anchor);
}

STDMETHODIMP CEditorControl::ClearMarkers(UINT mask) {
  Decorations().ClearMarkers(mask);
  Repaint();
  return S_OK;
}

STDMETHODIMP CEditorControl::SetLineBackground(INT64 line, COLORREF colour) {
  // Line -1 together with CLR_INVALID clears every background at once.
  if (line == -1 && colour == CLR_INVALID) {
    Decorations().ClearBackgrounds();
    Repaint();
    return S_OK;
  }
  if (line < 0 || line >= Text().Lines()) return E_INVALIDARG;
  bool clearing = colour == CLR_INVALID;
  LINE_DECORATION* entry = Decorations().At(Text().LineStart(line), !clearing);
  if (entry) {
    entry->background = clearing ? CLineDecorations::kNoBackground : colour;
    // ClearMarkers with mask 0 clears no bits and leaves only the dropping of entries that are now
    // empty.
    if (clearing) Decorations().ClearMarkers(0);
  }
  InvalidateLine(line);
  return S_OK;
}

STDMETHODIMP CEditorControl::AddIndicator(const EDITOR_INDICATOR* indicator) {
  if (!indicator || indicator->startLine < 0 || indicator->endLine < indicator->startLine) return E_INVALIDARG;
  const CTextStorage& text = Text();
  int64_t start = PositionOf(text, indicator->startLine, indicator->startColumn);
  int64_t end = PositionOf(text, indicator->endLine, indicator->endColumn);
  // An end before the start collapses to an empty range at the start.
  if (end < start) end = start;
  if (!Decorations().AddIndicator(start, end, indicator->colour, reinterpret_cast<const char16_t*>(indicator->tip)))
    return E_INVALIDARG;
  Repaint();
  return S_OK;
}

STDMETHODIMP CEditorControl::ClearIndicators() {
  Decorations().ClearIndicators();
  HideTip();
  Repaint();
  return S_OK;
}

STDMETHODIMP_(INT32) CEditorControl::GetIndicatorCount() {
  return static_cast<INT32>(Decorations().Indicators().size());
}

STDMETHODIMP CEditorControl::GetIndicator(INT32 index, EDITOR_INDICATOR* indicator, wchar_t* tip, INT32 capacity) {
  const std::vector<TEXT_INDICATOR>& all = Decorations().Indicators();
  if (!indicator || index < 0 || static_cast<size_t>(index) >= all.size() || (tip && capacity <= 0)) return E_INVALIDARG;
  const TEXT_INDICATOR& range = all[static_cast<size_t>(index)];
  const CTextStorage& text = Text();
  *indicator = {};
  indicator->startLine = text.LineFromPosition(range.start);
  indicator->endLine = text.LineFromPosition(range.end);
  // Columns here are character offsets from the line start, the same ones AddIndicator takes, not
  // display columns.
  indicator->startColumn = static_cast<INT32>(range.start - text.LineStart(indicator->startLine));
  indicator->endColumn = static_cast<INT32>(range.end - text.LineStart(indicator->endLine));
  indicator->colour = range.colour;
  if (tip) {
    // The tip is cut to fit the terminator: a 10-unit tip with capacity 4 copies 3 units and then
    // a zero.
    size_t count = range.tip.size() < static_cast<size_t>(capacity) ? range.tip.size() : static_cast<size_t>(capacity - 1);
    memcpy(tip, range.tip.data(), count * sizeof(wchar_t));
    tip[count] = 0;
  }
  return S_OK;
}

void CEditorControl::PaintMargin(HDC dc, int64_t line, int y) {
  if (marginWidth <= 0) return;
  RECT area = {0, y, marginWidth, y + lineHeight};
  SetBkColor(dc, palette.gutterPaper);
  // An opaque text call with no characters fills the margin row with the background colour.
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  const LINE_DECORATION* entry = Decorations().Find(Text().LineStart(line));
  if (!entry || !entry->markers) return;
  // The symbol is the smaller of margin and row less 4, and at least 4: a margin of 16 and rows of
  // 20 give 12, placed at left 2 and top y + 4.
  int size = (marginWidth < lineHeight ? marginWidth : lineHeight) - 4;
  if (size < 4) size = 4;
  int left = (marginWidth - size) / 2;
  int top = y + (lineHeight - size) / 2;
  // The stock DC pen and brush take their colours from SetDCPenColor and SetDCBrushColor, so no
  // GDI objects are created per row.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
  if (entry->markers & (EDITOR_MARKER_BREAKPOINT | EDITOR_MARKER_BREAKPOINT_DISABLED)) {
    // A disabled breakpoint is the same circle, hollow.
    bool enabledBreakpoint = (entry->markers & EDITOR_MARKER_BREAKPOINT) != 0;
    SetDCPenColor(dc, kBreakpointColour);
    SetDCBrushColor(dc, enabledBreakpoint ? kBreakpointColour : palette.gutterPaper);
    Ellipse(dc, left, top, left + size, top + size);
  }
  if (entry->markers & EDITOR_MARKER_CURRENT_LINE) {
    // An arrow pointing at the text, drawn over a breakpoint so both show.
    int middle = top + size / 2;
    // The shaft is a quarter of the symbol, at least 1: for size 12 it spans 3 pixels either side
    // of the middle at top + 6.
    int shaft = size / 4 > 1 ? size / 4 : 1;
    POINT arrow[7] = {{left, middle - shaft},         {left + size / 2, middle - shaft}, {left + size / 2, top},
                      {left + size, middle},          {left + size / 2, top + size},     {left + size / 2, middle + shaft},
                      {left, middle + shaft}};
    SetDCPenColor(dc, kCurrentLineEdge);
    SetDCBrushColor(dc, kCurrentLineColour);
    Polygon(dc, arrow, 7);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

void CEditorControl::PaintSquiggles(HDC dc, int64_t line, int y) {
  const std::vector<TEXT_INDICATOR>& all = Decorations().Indicators();
  if (all.empty()) return;
  const CTextStorage& text = Text();
  int64_t lineStart = text.LineStart(line);
  int64_t lineEnd = text.LineEnd(line);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
  for (const TEXT_INDICATOR& range : all) {
    // A range ending exactly at this line's start belongs to the line before, unless it is empty.
    if (range.end < lineStart || range.start > lineEnd || (range.end == lineStart && range.start != range.end)) continue;
    int64_t from = range.start > lineStart ? range.start : lineStart;
    int64_t to = range.end < lineEnd ? range.end : lineEnd;
    // Both ends go from columns to pixels: column 3 with 8-pixel cells, a 40-pixel gutter and
    // offset 0 gives x 64.
    int64_t fromX = gutterWidth + ColumnAt(line, from) * charWidth - xOffset;
    int64_t toX = gutterWidth + ColumnAt(line, to) * charWidth - xOffset;
    // A range of no characters (a missing token at the end of a line) still shows one cell.
    if (toX <= fromX) toX = fromX + charWidth;
    // Squiggles lying wholly in the gutter or past the right edge are skipped, and the rest are
    // clipped to the text area.
    if (toX <= gutterWidth || fromX >= clientWidth) continue;
    if (fromX < gutterWidth) fromX = gutterWidth;
    if (toX > clientWidth) toX = clientWidth;
    // A zigzag two pixels high along the bottom of the row.
    POINT points[2048];
    int count = 0;
    int low = y + lineHeight - 1;
    // One point every 2 pixels alternates between the bottom and 2 above it: from 100 to 108 gives
    // 5 points. The 2048-point cap ends the line after about 4096 pixels.
    for (int64_t x = fromX; x <= toX && count < 2048; x += 2, ++count)
      points[count] = {static_cast<LONG>(x), static_cast<LONG>(count % 2 ? low - 2 : low)};
    SetDCPenColor(dc, range.colour);
    Polyline(dc, points, count);
  }
  SelectObject(dc, oldPen);
}

void CEditorControl::OnMarginClick(int y, WPARAM keys) {
  // A point above the rows counts as the first visible row.
  int64_t row = y >= 0 ? y / lineHeight : 0;
  int64_t line = firstLine + row;
  if (line >= Text().Lines()) return;
  EDITOR_MARGIN_NOTIFY notify = {};
  notify.header.code = EDITOR_NOTIFY_MARGIN_CLICK;
  notify.line = line;
  notify.markers = GetLineMarkers(line);
  // Only Shift and Ctrl are passed on to the host.
  notify.keys = static_cast<UINT>(keys & (MK_SHIFT | MK_CONTROL));
  Notify(&notify.header);
}

void CEditorControl::OnHover(int x, int y) {
  // Repeated move messages at the same point neither hide the tip nor restart the wait.
  if (x == hoverAt.x && y == hoverAt.y) return;
  hoverAt = {x, y};
  // With no indicators and no tip there is nothing to show or hide, so no timer runs.
  if (Decorations().Indicators().empty() && !tipWindow) return;
  // The tip goes as soon as the mouse leaves what it explains; a new rest shows the next one.
  HideTip();
  SetTimer(m_window, kHoverTimer, kHoverDelay, nullptr);
  TRACKMOUSEEVENT leave = {sizeof(leave), TME_LEAVE, m_window, 0};
  // Asks for a leave message so that the tip can go when the mouse leaves the window.
  TrackMouseEvent(&leave);
}

void CEditorControl::OnHoverTimer() {
  // The timer is killed first, so each rest looks for a tip once.
  KillTimer(m_window, kHoverTimer);
  // Rests over the gutter or outside the client rows never show a tip.
  if (hoverAt.x < gutterWidth || hoverAt.y < 0 || hoverAt.y >= clientHeight) return;
  int64_t line = firstLine + hoverAt.y / lineHeight;
  if (line >= Text().Lines()) return;
  // The character cell under the mouse, not the nearest caret position.
  int64_t column = (hoverAt.x - gutterWidth + xOffset) / charWidth;
  int64_t position = PositionAtColumn(line, column);
  const TEXT_INDICATOR* range = Decorations().IndicatorAt(position);
  if (!range || range->tip.empty()) return;
  if (!tipWindow) {
    // The tooltip window is made on first use and then kept; it tracks one absolutely placed tool,
    // so it shows only where it is told.
    tipWindow = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                                0, 0, m_window, nullptr, instance, nullptr);
    if (!tipWindow) return;
    TTTOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = m_window;
    tool.uId = 1;
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tipWindow, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    // Setting a maximum width lets long tips wrap onto several lines.
    SendMessageW(tipWindow, TTM_SETMAXTIPWIDTH, 0, 600);
  }
  TTTOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = m_window;
  tool.uId = 1;
  tool.lpszText = const_cast<wchar_t*>(reinterpret_cast<const wchar_t*>(range->tip.c_str()));
  SendMessageW(tipWindow, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  // Below the row, so that the tip never hides the text it explains.
  POINT at = {hoverAt.x, static_cast<LONG>((line - firstLine + 1) * lineHeight + 2)};
  ClientToScreen(m_window, &at);
  SendMessageW(tipWindow, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
  SendMessageW(tipWindow, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  // Records which range the shown tip is for, which HideTip checks before taking it down.
  tipShownFor = range;
}

void CEditorControl::HideTip() {
  if (m_window) KillTimer(m_window, kHoverTimer);
  // Without a tip on show only the timer is stopped; the tooltip window stays for reuse.
  if (!tipWindow || !tipShownFor) return;
  TTTOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = m_window;
  tool.uId = 1;
  SendMessageW(tipWindow, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
  tipShownFor = nullptr;
}
