// Toggling breakpoints from the keyboard and the editor's marker margin.
#include "Breakpoints.h"
#include "VantraProject.h"

bool CVantraProject::IsEditingFile() const {
  CProjectTab* active = ActiveEntry();
  return m_editor && active && active->Document() && active->Document() == m_editor->GetDocument();
}

HRESULT CVantraProject::ToggleBreakpointAtCaret() {
  // With no file shown the editor's blank text has no lines to stop on.
  if (!IsEditingFile()) return S_FALSE;
  INT64 anchor = 0, caret = 0;
  HRESULT hr = m_editor->GetSelection(&anchor, &caret);
  if (FAILED(hr)) return hr;
  return ToggleBreakpoint(m_editor, m_editor->GetDocument()->LineFromPosition(caret));
}

HRESULT CVantraProject::OnMarginClick(const EDITOR_MARGIN_NOTIFY* click) {
  if (!click || !IsEditingFile()) return S_FALSE;
  return ToggleBreakpoint(m_editor, click->line);
}
