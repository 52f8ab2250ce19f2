#pragma once
#include <windows.h>
#include "Scrivel.h"

// Breakpoints are markers on a file's editor document, so they follow their lines while text is
// inserted or deleted above them. A file whose document is let go (its tab closed) keeps the
// lines here, and they come back when the file is read again.
class CBreakpointLines {
 public:
  CBreakpointLines() = default;
  CBreakpointLines(const CBreakpointLines&) = delete;
  CBreakpointLines& operator=(const CBreakpointLines&) = delete;
  ~CBreakpointLines();
  // Takes the lines with a breakpoint, enabled or not, from the document the editor shows.
  HRESULT Keep(IEditorControl* editor);
  // Marks the kept lines in the document the editor shows; lines past its end are dropped.
  HRESULT Restore(IEditorControl* editor) const;
  INT64 Count() const { return m_count; }
  INT64 LineAt(INT64 index) const { return index >= 0 && index < m_count ? m_lines[index] : -1; }
  UINT MarkersAt(INT64 index) const { return index >= 0 && index < m_count ? m_markers[index] : 0; }
  // Adds an enabled breakpoint on a line (from 0) the file was not shown with yet, keeping the
  // lines ascending; S_FALSE when the line has one already.
  HRESULT Add(INT64 line);
  // The breakpoint on line `from` goes to line `to`, enabled; S_FALSE when `from` has none.
  HRESULT Move(INT64 from, INT64 to);

 private:
  HRESULT Append(INT64 line, UINT markers);
  INT64* m_lines = nullptr;  // malloc'd, ascending
  UINT* m_markers = nullptr;  // the breakpoint bits of each line
  INT64 m_count = 0;
  INT64 m_capacity = 0;
};

// The breakpoint bits a line can carry.
constexpr UINT kBreakpointMarkers = EDITOR_MARKER_BREAKPOINT | EDITOR_MARKER_BREAKPOINT_DISABLED;

// Sets a breakpoint on a line without one and removes one from a line that has one (enabled or
// not); the line's other markers stay. E_INVALIDARG for a line outside the text.
HRESULT ToggleBreakpoint(IEditorControl* editor, INT64 line);
