// Shift+F12: every use of the symbol at the caret, by the program's scopes, in the "References"
// tab; and the place a row of a results tab leads to.
#include <vector>
#include "TextHelpers.h"
#include "UnsavedTexts.h"
#include "VantraProject.h"

namespace {

// Gives the list back whichever way the command ends.
class CReferencesHolder {
 public:
  // Releasing the list in the destructor lets FindAllReferences return early after the lookup
  // without leaking it.
  ~CReferencesHolder() {
    if (list) list->Release();
  }
  IVantraReferenceList* list = nullptr;
};

}  // namespace

bool CVantraProject::CaretPlace(UINT32* line, UINT32* column) const {
  // Returns false when no file is being edited, the document is missing or the selection cannot be
  // read; the outputs are then left untouched.
  if (!m_editor || !IsEditingFile()) return false;
  IEditorDocument* document = m_editor->GetDocument();
  INT64 anchor = 0, caret = 0;
  if (!document || FAILED(m_editor->GetSelection(&anchor, &caret))) return false;
  const INT64 index = document->LineFromPosition(caret);
  *line = static_cast<UINT32>(index + 1);
  *column = static_cast<UINT32>(caret - document->LineStart(index) + 1);
  return true;
}

// The pointers belong to the project's tabs and stay valid only while those tabs do; tabs without
// a path are left out.
std::vector<const wchar_t*> CVantraProject::ProjectPaths() {
  std::vector<const wchar_t*> paths;
  for (int64_t i = 0; i < m_files.entries.count; ++i)
    if (const wchar_t* path = m_files.entries.data[i].value->fullPath) paths.push_back(path);
  return paths;
}

// Returns S_FALSE when there is nothing to look up (no active file with a path, or no caret), and
// E_NOTIMPL when the parser operation or the pane is missing. Unsaved texts are collected first so
// the parser reads the edited buffers instead of the disk.
HRESULT CVantraProject::FindAllReferences() {
  CProjectTab* active = ActiveEntry();
  UINT32 line = 0, column = 0;
  if (!active || !active->fullPath || !CaretPlace(&line, &column)) return S_FALSE;
  if (!m_findReferences || !m_pane) return E_NOTIMPL;
  CUnsavedTexts unsaved;
  HRESULT hr = unsaved.Collect(m_files);
  if (FAILED(hr)) return hr;
  std::vector<const wchar_t*> paths = ProjectPaths();
  CReferencesHolder found;
  hr = m_findReferences(active->fullPath, line, column, paths.data(), static_cast<unsigned>(paths.size()),
                        unsaved.Texts(), unsaved.Count(), &found.list);
  if (FAILED(hr)) return hr;
  if (!found.list) return E_UNEXPECTED;
  // Old rows are cleared only after the lookup succeeds, so a failed lookup keeps the previous
  // results.
  m_references.Clear();
  const unsigned int count = found.list->Count();
  // The loop stops at the first failing reference. Rows already added stay, the tab is still
  // shown, and that failure is returned.
  for (unsigned int i = 0; i < count && SUCCEEDED(hr); ++i) {
    const wchar_t* file = nullptr;
    const wchar_t* text = nullptr;
    UINT32 refLine = 0, refColumn = 0, length = 0;
    hr = found.list->GetReference(i, &file, &refLine, &refColumn, &length, &text);
    if (SUCCEEDED(hr)) hr = m_references.Add(file, refLine, refColumn, text);
  }
  // With no references, the tab gets a single note row, which leads nowhere when opened.
  if (count == 0) m_references.AddNote(L"No references found at the caret");
  ShowResultsTab(m_references.Tab());
  return hr;
}

// Selects and focuses the first row so the keyboard can move through the results at once.
void CVantraProject::ShowResultsTab(int tab) {
  m_pane->Reveal(tab);
  HWND list = m_pane->List(tab);
  if (list) {
    ListView_SetItemState(list, 0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    SetFocus(list);
  }
}

// The path is compared without case, first with the active tab and then with each tab. A file with
// no tab gives S_FALSE and leaves the caret where it was.
HRESULT CVantraProject::GoToPlace(const wchar_t* path, UINT32 line, UINT32 column) {
  if (!m_editor) return E_UNEXPECTED;
  CProjectTab* active = ActiveEntry();
  if (!active || !active->fullPath || CompareTextNoCase(path, active->fullPath) != 0) {
    CProjectTab* target = nullptr;
    for (int64_t i = 0; i < m_files.entries.count && !target; ++i) {
      CProjectTab* entry = m_files.entries.data[i].value;
      if (entry->fullPath && CompareTextNoCase(path, entry->fullPath) == 0) target = entry;
    }
    // An included file outside the project has no tab to show it in.
    if (!target) return S_FALSE;
    HRESULT hr = OpenFile(target);
    if (FAILED(hr)) return hr;
  }
  const INT64 index = line > 0 ? line - 1 : 0;
  HRESULT hr = m_editor->GoToLine(0, index);
  IEditorDocument* document = m_editor->GetDocument();
  if (SUCCEEDED(hr) && document && column > 1) {
    const INT64 at = document->LineStart(index) + column - 1;
    m_editor->SetSelection(at, at);
  }
  m_editor->Focus();
  return hr;
}

// Only the list whose tab matches is asked, and PlaceOf is false for note rows, so a note or an
// unknown tab gives S_FALSE.
HRESULT CVantraProject::OpenResultRow(int tab, LPARAM data) {
  const CPlaceList* lists[] = {&m_references, &m_findResults};
  for (const CPlaceList* list : lists) {
    const wchar_t* path = nullptr;
    UINT32 line = 0, column = 0;
    if (list->Tab() == tab && list->PlaceOf(data, &path, &line, &column)) return GoToPlace(path, line, column);
  }
  return S_FALSE;
}
