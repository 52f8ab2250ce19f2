// Errors as the user types: the pane under the editor, the check of the active file after a
// pause in typing, and the squiggles and "Problems" rows of its errors.
#include <cwchar>
#include <new>
#include <shlwapi.h>
#include "TComPtr.h"
#include "ProjectDebugger.h"
#include "TextHelpers.h"
#include "VantraProject.h"

namespace {

// The pause after the last change before the active file is checked.
constexpr UINT kCheckDelay = 300;

const PANE_COLUMN kProblemColumns[] = {{L"File", 24}, {L"Line", 6}, {L"Message", 80}};
const PANE_COLUMN kWebServerColumns[] = {{L"Output", 160}};

COLORREF SquiggleColour(bool dark) { return dark ? RGB(255, 96, 96) : RGB(228, 20, 20); }


}  // namespace

HRESULT CVantraProject::CreatePane() {
  m_pane = new (std::nothrow) CBottomPane(m_instance);
  if (!m_pane) return E_OUTOFMEMORY;
  HRESULT hr = m_pane->Create(m_window, kBottomPaneId, m_theme && m_theme->isDark);
  if (SUCCEEDED(hr)) hr = m_pane->AddTab(L"Problems", kProblemColumns, ARRAYSIZE(kProblemColumns), &m_problemsTab);
  if (SUCCEEDED(hr)) hr = m_pane->AddTab(L"Web Server", kWebServerColumns, ARRAYSIZE(kWebServerColumns), &m_webServerTab);
  if (SUCCEEDED(hr)) m_webServer.SetLineSink(m_window, kWebServerLineMessage);
  // Results of the search commands: one column of "file(line): text".
  const PANE_COLUMN place[] = {{L"Location", 140}};
  int tab = -1;
  if (SUCCEEDED(hr)) hr = m_pane->AddTab(L"References", place, 1, &tab);
  m_references.Attach(m_pane, tab);
  if (SUCCEEDED(hr)) hr = m_pane->AddTab(L"Find Results", place, 1, &tab);
  m_findResults.Attach(m_pane, tab);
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
  CUnsavedTexts* texts = nullptr;
  HRESULT hr = CUnsavedTexts::CollectNew(m_files, &texts);
  if (FAILED(hr)) return hr;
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
    const wchar_t* cells[] = {PathFindFileNameW(problem.file), line, problem.message};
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
  return GoToPlace(problem.file, problem.line > 0 ? static_cast<UINT32>(problem.line) : 0, 0);
}
