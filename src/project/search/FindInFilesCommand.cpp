// Ctrl+Shift+F: the "Find in Files" dialog, the search of the project's files on a thread of its
// own (open tabs' unsaved texts in place of their files), and the "Find Results" tab.
#include <cwchar>
#include <new>
#include <vector>
#include "FindInFilesDlg.h"
#include "VantraProject.h"
#include "resource.h"

namespace {

// Enough rows to scroll through; past them the count line says how many more there are.
constexpr int kMaxRowsShown = 10000;

bool IsNameChar(wchar_t c) { return c == L'_' || iswalnum(c); }

}  // namespace

// The selection when it lies on one line, else the name under the caret: what the user most
// likely wants to find.
void CVantraProject::TextToFind(wchar_t* text, int capacity) const {
  text[0] = L'\0';
  if (!m_editor || !IsEditingFile()) return;
  IEditorDocument* document = m_editor->GetDocument();
  INT64 anchor = 0, caret = 0;
  if (!document || FAILED(m_editor->GetSelection(&anchor, &caret))) return;
  INT64 start = anchor < caret ? anchor : caret, end = anchor < caret ? caret : anchor;
  if (start == end) {
    while (start > 0 && IsNameChar(document->CharAt(start - 1))) --start;
    while (end < document->GetLength() && IsNameChar(document->CharAt(end))) ++end;
  }
  if (end - start >= capacity || document->LineFromPosition(start) != document->LineFromPosition(end)) return;
  INT64 copied = 0;
  if (end > start && SUCCEEDED(document->GetText(start, text, end - start, &copied))) text[copied] = L'\0';
}

HRESULT CVantraProject::FindInFiles() {
  if (!m_pane || !m_window) return E_UNEXPECTED;
  wchar_t initial[CFindInFilesDlg::kMaxText];
  TextToFind(initial, CFindInFilesDlg::kMaxText);
  CFindInFilesDlg dialog(m_theme, initial);
  dialog.SetOptions(m_findWholeWord, m_findMatchCase);
  CDialogHost host(m_instance);
  HRESULT hr = host.DoModal(m_window, &dialog);
  if (FAILED(hr)) return hr;
  if (host.Result() != IDOK) return E_ABORT;
  m_findWholeWord = dialog.WholeWord();
  m_findMatchCase = dialog.MatchCase();
  return StartSearch(dialog.Text(), m_findWholeWord, m_findMatchCase);
}

HRESULT CVantraProject::StartSearch(const wchar_t* text, bool wholeWord, bool matchCase) {
  if (!m_pane || !text || !*text) return E_INVALIDARG;
  // A search still running is out of date: it is cancelled and its answer, if any, dropped.
  delete m_searchJob;
  m_searchJob = nullptr;
  ++m_searchGeneration;
  CUnsavedTexts* texts = nullptr;
  HRESULT hr = CUnsavedTexts::CollectNew(m_files, &texts);
  if (FAILED(hr)) return hr;
  m_searchJob = new (std::nothrow) CSearchJob;
  if (!m_searchJob) {
    delete texts;
    return E_OUTOFMEMORY;
  }
  std::vector<const wchar_t*> paths = ProjectPaths();
  TEXT_QUERY query{text, static_cast<UINT32>(wcslen(text)), wholeWord, matchCase};
  hr = m_searchJob->Start(m_window, kSearchDoneMessage, m_searchGeneration, paths.data(), static_cast<int>(paths.size()),
                          texts, query);
  if (FAILED(hr)) {
    delete m_searchJob;
    m_searchJob = nullptr;
    return hr;
  }
  m_findResults.Clear();
  wchar_t note[CFindInFilesDlg::kMaxText + 40];
  swprintf(note, ARRAYSIZE(note), L"Searching for \"%ls\"...", text);
  m_findResults.AddNote(note);
  m_pane->Reveal(m_findResults.Tab());
  return S_OK;
}

void CVantraProject::OnSearchDone(LPARAM lParam) {
  CSearchResults* results = reinterpret_cast<CSearchResults*>(lParam);
  if (!results) return;
  if (results->Generation() != m_searchGeneration || !m_pane) {
    delete results;
    return;
  }
  delete m_searchJob;  // its thread has ended: the answer is posted last
  m_searchJob = nullptr;
  m_findResults.Clear();
  wchar_t note[200];
  const int hits = results->HitCount();
  const int matching = results->MatchingFiles(), searched = results->FileCount();
  int length = swprintf(note, ARRAYSIZE(note), L"%d matching line%ls in %d file%ls (%d file%ls searched)", hits,
                        hits == 1 ? L"" : L"s", matching, matching == 1 ? L"" : L"s", searched, searched == 1 ? L"" : L"s");
  if (length > 0 && results->Unreadable())
    length += swprintf(note + length, ARRAYSIZE(note) - length, L"; %d could not be read", results->Unreadable());
  if (length > 0 && hits > kMaxRowsShown)
    swprintf(note + length, ARRAYSIZE(note) - length, L"; the first %d are listed", kMaxRowsShown);
  if (results->Outcome() == E_ABORT) swprintf(note, ARRAYSIZE(note), L"The search was cancelled");
  m_findResults.AddNote(note);
  HWND list = m_pane->List(m_findResults.Tab());
  // One repaint for the whole list, not one per row.
  if (list) SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < hits && i < kMaxRowsShown; ++i) {
    const SEARCH_HIT& hit = results->Hit(i);
    if (FAILED(m_findResults.Add(results->File(hit.file), hit.line, hit.column, hit.text))) break;
  }
  if (list) {
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
  }
  delete results;
  ShowResultsTab(m_findResults.Tab());
}
