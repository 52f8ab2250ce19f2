// Errors as the user types: the pane under the editor, the check of the active file after a
// pause in typing, and the squiggles and "Problems" rows of its errors.
#include <cwchar>
#include <new>
#include "TComPtr.h"
#include "ProjectDebugger.h"
#include "TextHelpers.h"
#include "VantraProject.h"

namespace {

// The pause after the last change before the active file is checked.
constexpr UINT kCheckDelay = 300;

const PANE_COLUMN kProblemColumns[] = {{L"File", 24}, {L"Line", 6}, {L"Message", 80}};

COLORREF SquiggleColour(bool dark) { return dark ? RGB(255, 96, 96) : RGB(228, 20, 20); }

const wchar_t* FileName(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  return name;
}

}  // namespace

HRESULT CVantraProject::CreatePane() {
  m_pane = new (std::nothrow) CBottomPane(m_instance);
  if (!m_pane) return E_OUTOFMEMORY;
  HRESULT hr = m_pane->Create(m_window, kBottomPaneId, m_theme && m_theme->isDark);
  if (SUCCEEDED(hr)) hr = m_pane->AddTab(L"Problems", kProblemColumns, ARRAYSIZE(kProblemColumns), &m_problemsTab);
  if (SUCCEEDED(hr) && m_debugger) hr = m_debugger->CreateTabs(m_pane);
  return hr;
}

void CVantraProject::LayoutEditor(int clientHeight) {
  int paneHeight = 0;
  if (m_pane && m_pane->IsShown()) {
    // The editor keeps at least a third of the window.
    paneHeight = m_pane->Height();
    if (paneHeight > clientHeight * 2 / 3) paneHeight = clientHeight * 2 / 3;
    RECT client;
    GetClientRect(m_window, &client);
    m_pane->Move(0, clientHeight - paneHeight, client.right, paneHeight, TRUE);
  }
  m_tabs.LayoutEditor(clientHeight - paneHeight);
}

void CVantraProject::ScheduleCheck() {
  m_checker.Invalidate();
  // Each change restarts the pause, so a check runs once typing stops.
  if (m_window) SetTimer(m_window, kCheckTimer, kCheckDelay, nullptr);
}

HRESULT CVantraProject::StartCheck() {
  CProjectTab* active = ActiveEntry();
  if (!active || !active->fullPath || !m_editor || active->Document() != m_editor->GetDocument()) return S_FALSE;
  CUnsavedTexts* texts = new (std::nothrow) CUnsavedTexts;
  if (!texts) return E_OUTOFMEMORY;
  HRESULT hr = texts->Collect(m_files);
  if (FAILED(hr)) {
    delete texts;
    return hr;
  }
  return m_checker.Request(active->fullPath, texts);
}

void CVantraProject::OnCheckDone(LPARAM lParam) {
  CCheckResult* result = m_checker.Accept(lParam);
  if (result) ShowProblems(result);
}

void CVantraProject::ShowProblems(CCheckResult* result) {
  delete m_problems;
  m_problems = result;
  if (!m_pane) return;
  m_pane->ClearRows(m_problemsTab);
  for (int i = 0; i < result->Count(); ++i) {
    const CHECK_PROBLEM& problem = result->At(i);
    wchar_t line[16];
    swprintf(line, 16, L"%d", problem.line);
    const wchar_t* cells[] = {FileName(problem.file), line, problem.message};
    m_pane->AddRow(m_problemsTab, cells, 3, i);
  }
  // The pane comes up by itself for the first errors; once there, it stays until closed.
  if (result->Count() && !m_pane->IsShown()) m_pane->Reveal(m_problemsTab);
  MarkProblemsInEditor();
}

void CVantraProject::MarkProblemsInEditor() {
  if (!m_editor) return;
  m_editor->ClearIndicators();
  CProjectTab* active = ActiveEntry();
  IEditorDocument* document = m_editor->GetDocument();
  if (!m_problems || !active || !active->fullPath || !document || active->Document() != document) return;
  for (int i = 0; i < m_problems->Count(); ++i) {
    const CHECK_PROBLEM& problem = m_problems->At(i);
    if (problem.line <= 0 || CompareTextNoCase(problem.file, active->fullPath) != 0) continue;
    // The compiler names the line: the squiggle runs under its text, indentation left out.
    INT64 line = problem.line - 1;
    INT64 start = document->LineStart(line);
    INT64 length = document->GetLineLength(line);
    INT32 first = 0;
    while (first < length && (document->CharAt(start + first) == L' ' || document->CharAt(start + first) == L'\t'))
      ++first;
    EDITOR_INDICATOR indicator = {};
    indicator.startLine = indicator.endLine = line;
    indicator.startColumn = first;
    indicator.endColumn = static_cast<INT32>(length);
    indicator.colour = SquiggleColour(m_theme && m_theme->isDark);
    indicator.tip = problem.message;
    m_editor->AddIndicator(&indicator);
  }
}

HRESULT CVantraProject::ShowProblemsPane() {
  if (!m_pane) return E_UNEXPECTED;
  m_pane->Reveal(m_problemsTab);
  HWND list = m_pane->List(m_problemsTab);
  if (list) SetFocus(list);
  return S_OK;
}

HRESULT CVantraProject::NextProblem() {
  if (!m_pane) return E_UNEXPECTED;
  if (!m_pane->IsShown() && m_pane->RowCount(m_problemsTab)) m_pane->Reveal(m_problemsTab);
  return m_pane->ActivateNext(m_problemsTab);
}

HRESULT CVantraProject::GoToProblem(int index) {
  if (!m_problems || index < 0 || index >= m_problems->Count()) return E_INVALIDARG;
  const CHECK_PROBLEM& problem = m_problems->At(index);
  const INT64 line = problem.line > 0 ? problem.line - 1 : 0;
  CProjectTab* active = ActiveEntry();
  if (!active || !active->fullPath || CompareTextNoCase(problem.file, active->fullPath) != 0) {
    CProjectTab* target = nullptr;
    for (int64_t i = 0; i < m_files.entries.count && !target; ++i) {
      CProjectTab* entry = m_files.entries.data[i].value;
      if (entry->fullPath && CompareTextNoCase(problem.file, entry->fullPath) == 0) target = entry;
    }
    // An included file outside the project has no tab to show it in.
    if (!target) return S_FALSE;
    HRESULT hr = OpenFile(target);
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = m_editor->GoToLine(0, line);
  m_editor->Focus();
  return hr;
}
