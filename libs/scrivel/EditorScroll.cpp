#include <cstring>

#include "EditorControl.h"
#include "core/Clamp.h"

namespace {

// Whether a bar of these values (maximum, page, position; the minimum is 0) can scroll; the
// values a bar has before it is first set count as scrolling, so that the first set draws it.
bool Scrolls(const int values[3]) { return values[1] < 0 || values[1] <= values[0]; }

int Digits(int64_t value) {
  int digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

EDITOR_VIEW CEditorControl::CurrentView() const {
  EDITOR_VIEW view;
  view.firstLine = firstLine;
  view.xOffset = xOffset;
  view.lines = Text().Lines();
  view.caretLine = CaretLine();
  view.gutterWidth = gutterWidth;
  view.selection = HasSelection();
  return view;
}

void CEditorControl::Repaint() {
  requestedView = CurrentView();
  // One request until the window paints: a replace-all of many matches changes the text many
  // times in one command, and each request is a trip to the window manager.
  if (!m_window || repaintRequested) return;
  repaintRequested = true;
  InvalidateRect(m_window, nullptr, FALSE);
}

void CEditorControl::InvalidateLine(int64_t line) {
  if (!m_window || repaintRequested || line < firstLine || line > firstLine + VisibleLines()) return;
  // Many lines changed before a paint (a replace-all) cost less as one request for everything.
  if (++linesInvalidated > 16) {
    Repaint();
    return;
  }
  RECT row = {0, static_cast<LONG>((line - firstLine) * lineHeight), clientWidth,
              static_cast<LONG>((line - firstLine + 1) * lineHeight)};
  InvalidateRect(m_window, &row, FALSE);
}

void CEditorControl::PlaceCaret() {
  // With a paint on its way in a shown window, the caret moves within that paint.
  if (m_window && (repaintRequested || linesInvalidated > 0) && IsWindowVisible(m_window))
    caretPending = true;
  else
    UpdateCaret();
}

void CEditorControl::InvalidateChanges() {
  // What the screen will show once the requests made so far are painted, against the view now:
  // a keystroke that scrolls nothing and adds no line repaints its own line only.
  EDITOR_VIEW now = CurrentView();
  const EDITOR_VIEW& before = requestedView;
  if (now.firstLine != before.firstLine || now.xOffset != before.xOffset || now.lines != before.lines ||
      now.gutterWidth != before.gutterWidth || now.selection || before.selection) {
    Repaint();
    return;
  }
  if (now.caretLine != before.caretLine) {
    // The highlight of the caret's line moves.
    InvalidateLine(before.caretLine);
    InvalidateLine(now.caretLine);
  }
  requestedView = now;
}

void CEditorControl::OnTextChanged(int64_t position, int64_t, int64_t) {
  // The model has moved the caret and the selection along already.
  textChanged = true;
  changePending = true;
  // A change within one line repaints that line; one that adds or removes lines moves
  // everything below it.
  if (Text().Lines() != requestedView.lines)
    Repaint();
  else
    InvalidateLine(Text().LineFromPosition(position));
}

int CEditorControl::VisibleLines() const {
  int lines = lineHeight > 0 ? clientHeight / lineHeight : 1;
  return lines > 0 ? lines : 1;
}

void CEditorControl::UpdateScrollBars() {
  const CTextStorage& text = Text();
  int digits = Digits(text.Lines());
  gutterWidth = marginWidth + (digits < 3 ? 3 : digits) * charWidth + charWidth + charWidth / 2;
  int64_t textWidth = clientWidth - gutterWidth;
  if (textWidth < charWidth) textWidth = charWidth;
  firstLine = Clamp(firstLine, 0, text.Lines() - VisibleLines() > 0 ? text.Lines() - VisibleLines() : 0);
  int64_t caretColumns = ColumnAt(CaretLine(), model.Caret()) + 1;
  if (caretColumns > scrollColumns) scrollColumns = caretColumns;
  // The horizontal range grows a screen at a time and never shrinks within a document, so that
  // typing at the end of the widest line changes it once a screen rather than at every key.
  int64_t needed = (scrollColumns + 1) * charWidth;
  if (needed > horizontalRange) {
    int64_t grown = horizontalRange + textWidth;
    horizontalRange = needed > grown ? needed : grown;
  }
  if (horizontalRange < textWidth) horizontalRange = textWidth;
  xOffset = Clamp(xOffset, 0, horizontalRange - textWidth);
  pendingVertical[0] = static_cast<int>(Clamp(text.Lines() - 1, 0, INT_MAX));
  pendingVertical[1] = VisibleLines();
  pendingVertical[2] = static_cast<int>(Clamp(firstLine, 0, INT_MAX));
  pendingHorizontal[0] = static_cast<int>(Clamp(horizontalRange - 1, 0, INT_MAX));
  pendingHorizontal[1] = static_cast<int>(textWidth);
  pendingHorizontal[2] = static_cast<int>(Clamp(xOffset, 0, INT_MAX));
  if (!m_window) return;
  bool changed = memcmp(pendingVertical, shownVertical, sizeof(shownVertical)) != 0 ||
                 memcmp(pendingHorizontal, shownHorizontal, sizeof(shownHorizontal)) != 0;
  if (!changed) return;
  if (!IsWindowVisible(m_window)) {
    // Nothing is drawn for a hidden window, so its bars are set at once for whoever reads them.
    FlushScrollBars();
  } else if (!inPaint) {
    // A shown window sets its bars once per paint, after it, where a redrawn bar costs one trip
    // to the window manager per paint instead of one per key; this makes sure a paint comes.
    RECT corner = {0, 0, 1, 1};
    InvalidateRect(m_window, &corner, FALSE);
  }
}

void CEditorControl::SetScrollBarsNow() {
  if (m_window && !inPaint && IsWindowVisible(m_window)) FlushScrollBars();
}

void CEditorControl::FlushScrollBars() {
  SetScrollBar(SB_VERT, pendingVertical, shownVertical);
  SetScrollBar(SB_HORZ, pendingHorizontal, shownHorizontal);
}

void CEditorControl::SetScrollBar(int bar, const int values[3], int shown[3]) {
  if (memcmp(values, shown, 3 * sizeof(int)) == 0) return;
  // A bar whose page holds its whole range is drawn disabled and without a thumb, whatever its
  // values: a change between two such states (the gutter widening with a longer text) looks
  // the same and is not redrawn. Under Wine a redrawn bar of a shown window costs milliseconds,
  // a wide horizontal one more than a whole paint of the text.
  bool redraw = Scrolls(values) || Scrolls(shown);
  memcpy(shown, values, 3 * sizeof(int));
  SCROLLINFO info = {};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMax = values[0];
  info.nPage = static_cast<UINT>(values[1]);
  info.nPos = values[2];
  SetScrollInfo(m_window, bar, &info, redraw);
}

void CEditorControl::ScrollTo(int64_t line, int64_t x) {
  firstLine = line;
  xOffset = x;
  UpdateScrollBars();
  UpdateCaret();
  Repaint();
}

// The caller moves the caret (EndCommand).
void CEditorControl::ScrollCaretIntoView(bool centre) {
  int64_t line = CaretLine();
  int64_t visible = VisibleLines();
  int64_t firstBefore = firstLine;
  if (line < firstLine || line >= firstLine + visible) {
    if (centre)
      firstLine = line - visible / 2;
    else
      firstLine = line < firstLine ? line : line - visible + 1;
  }
  int64_t column = ColumnAt(line, model.Caret());
  if (column + 1 > scrollColumns) scrollColumns = column + 1;
  int64_t x = column * charWidth;
  int64_t textWidth = clientWidth - gutterWidth;
  if (textWidth < charWidth * 4) textWidth = charWidth * 4;
  if (x < xOffset) {
    xOffset = x - textWidth / 3;
  } else if (x + charWidth > xOffset + textWidth) {
    xOffset = x - textWidth * 2 / 3;
  }
  if (xOffset < 0) xOffset = 0;
  xOffset -= xOffset % charWidth;
  UpdateScrollBars();
  // A jump past a screen (Ctrl+End, a line number, a match far away) is one event as well; keys
  // that move within a screen, typing among them, keep setting the bars once per paint.
  int64_t moved = firstLine - firstBefore;
  if (moved > visible || moved < -visible) SetScrollBarsNow();
}
