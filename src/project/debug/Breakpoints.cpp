/*
 * Keeps a file's breakpoint lines in ascending order, together with each line's breakpoint marker
 * bits, in two parallel malloc'd arrays that Append grows side by side. Keep rebuilds both arrays
 * from the editor's markers, and Restore writes them back onto a document. Add and Move edit the
 * kept lines directly. ToggleBreakpoint works on the editor's markers alone and does not touch the
 * kept arrays.
 */
#include "Breakpoints.h"
#include <cstdlib>

CBreakpointLines::~CBreakpointLines() {
  free(m_lines);
  free(m_markers);
}

HRESULT CBreakpointLines::Append(INT64 line, UINT markers) {
  if (m_count == m_capacity) {
    // Capacity doubles from 8: 0, 8, 16, 32, and so on.
    INT64 capacity = m_capacity ? m_capacity * 2 : 8;
    INT64* lines = static_cast<INT64*>(realloc(m_lines, capacity * sizeof(INT64)));
    if (!lines) return E_OUTOFMEMORY;
    m_lines = lines;
    // m_capacity changes only after both arrays have grown, so the two arrays always have room for
    // m_capacity entries.
    UINT* bits = static_cast<UINT*>(realloc(m_markers, capacity * sizeof(UINT)));
    if (!bits) return E_OUTOFMEMORY;
    m_markers = bits;
    m_capacity = capacity;
  }
  m_lines[m_count] = line;
  m_markers[m_count] = markers;
  ++m_count;
  return S_OK;
}

HRESULT CBreakpointLines::Add(INT64 line) {
  if (line < 0) return E_INVALIDARG;
  INT64 at = 0;
  while (at < m_count && m_lines[at] < line) ++at;
  if (at < m_count && m_lines[at] == line) return S_FALSE;
  HRESULT hr = Append(line, EDITOR_MARKER_BREAKPOINT);
  if (FAILED(hr)) return hr;
  // Append put the new entry at the end; the entries from `at` onward move up one place to open a
  // slot at `at`.
  for (INT64 i = m_count - 1; i > at; --i) {
    m_lines[i] = m_lines[i - 1];
    m_markers[i] = m_markers[i - 1];
  }
  m_lines[at] = line;
  m_markers[at] = EDITOR_MARKER_BREAKPOINT;
  return S_OK;
}

HRESULT CBreakpointLines::Move(INT64 from, INT64 to) {
  INT64 at = 0;
  while (at < m_count && m_lines[at] != from) ++at;
  if (at == m_count) return S_FALSE;
  // The entry for `from` is removed by moving the later entries down, and then Add inserts `to` in
  // its ascending place.
  for (INT64 i = at; i + 1 < m_count; ++i) {
    m_lines[i] = m_lines[i + 1];
    m_markers[i] = m_markers[i + 1];
  }
  --m_count;
  HRESULT hr = Add(to);
  return hr == S_FALSE ? S_OK : hr;  // two breakpoints that land on one line become one
}

HRESULT CBreakpointLines::Keep(IEditorControl* editor) {
  if (!editor || !editor->GetDocument()) return E_INVALIDARG;
  // The storage is kept and reused; only the count restarts.
  m_count = 0;
  for (INT64 line = editor->NextMarkerLine(0, kBreakpointMarkers); line >= 0;
       line = editor->NextMarkerLine(line + 1, kBreakpointMarkers)) {
    HRESULT hr = Append(line, editor->GetLineMarkers(line) & kBreakpointMarkers);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CBreakpointLines::Restore(IEditorControl* editor) const {
  IEditorDocument* document = editor ? editor->GetDocument() : nullptr;
  if (!document) return E_INVALIDARG;
  INT64 lines = document->GetLineCount();
  for (INT64 i = 0; i < m_count && m_lines[i] < lines; ++i) {
    // Only the breakpoint bits are replaced; any other markers on the line stay as they were.
    UINT others = editor->GetLineMarkers(m_lines[i]) & ~kBreakpointMarkers;
    HRESULT hr = editor->SetLineMarkers(m_lines[i], others | m_markers[i]);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ToggleBreakpoint(IEditorControl* editor, INT64 line) {
  IEditorDocument* document = editor ? editor->GetDocument() : nullptr;
  if (!document || line < 0 || line >= document->GetLineCount()) return E_INVALIDARG;
  UINT markers = editor->GetLineMarkers(line);
  // An enabled or disabled breakpoint counts as set, and both bits are cleared; a new breakpoint
  // is always enabled.
  UINT toggled = (markers & kBreakpointMarkers) ? markers & ~kBreakpointMarkers : markers | EDITOR_MARKER_BREAKPOINT;
  return editor->SetLineMarkers(line, toggled);
}
