// Toggling breakpoints from the keyboard and the editor's marker margin.
#include "BreakpointStore.h"
#include "Breakpoints.h"
#include "ProjectDebugger.h"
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
  hr = ToggleBreakpoint(m_editor, m_editor->GetDocument()->LineFromPosition(caret));
  return SUCCEEDED(hr) ? OnBreakpointToggled() : hr;
}

HRESULT CVantraProject::OnMarginClick(const EDITOR_MARGIN_NOTIFY* click) {
  if (!click || !IsEditingFile()) return S_FALSE;
  HRESULT hr = ToggleBreakpoint(m_editor, click->line);
  return SUCCEEDED(hr) ? OnBreakpointToggled() : hr;
}

HRESULT CVantraProject::OnBreakpointToggled() {
  if (m_debugger) m_debugger->OnBreakpointsChanged();
  StoreBreakpointsNow();
  return S_OK;
}

void CVantraProject::StoreBreakpointsNow() {
  // The breakpoint is set either way; a project file that cannot be written loses it at closing.
  if (SUCCEEDED(StoreBreakpoints(m_document, m_files, m_editor, ActiveEntry()))) SaveProject();
}

void CVantraProject::OnFileShownToDebugger() {
  if (m_debugger) m_debugger->OnFileShown();
}
