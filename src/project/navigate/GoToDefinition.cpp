// "Find name..." and F12: asks the parser what the name at the caret means by the program's
// scopes (a local, a member of a known class, a global); where that finds nothing, looks the word
// of the editor's context menu up by name. Shows the definition's line, in another tab when it
// lies in another file of the project.
#include <cstdlib>
#include <cwchar>
#include <vector>
#include "GotoDefinitionDlg.h"
#include "TextHelpers.h"
#include "UnsavedTexts.h"
#include "VantraProject.h"

namespace {
// Gives back the list and the path whatever way the command ends.
class CDefinitionHolder {
 public:
  ~CDefinitionHolder() {
    RStrRelease(file);
    if (list) list->Release();
  }
  IVantraDefinitionList* list = nullptr;
  RStr file = 0;
};
}  // namespace

HRESULT CVantraProject::GoToDefinition() {
  const int64_t active = m_tabStrip ? m_tabStrip->ActiveIndex() : -1;
  if (active < 0 || !m_editor) return S_FALSE;
  CProjectTab* activeFile = m_tabStrip->EntryAt(active);
  if (!activeFile->fullPath) return S_FALSE;
  if (!m_findDefinitions) return E_NOTIMPL;
  // "obj.member" looks up "member".
  const wchar_t* dot = wcsrchr(Word(), L'.');
  const wchar_t* name = dot ? dot + 1 : Word();

  CUnsavedTexts unsaved;
  HRESULT hr = unsaved.Collect(m_files);
  if (FAILED(hr)) return hr;
  CDefinitionHolder found;
  UINT32 caretLine = 0, caretColumn = 0;
  if (m_definitionAt && CaretPlace(&caretLine, &caretColumn)) {
    std::vector<const wchar_t*> paths = ProjectPaths();
    hr = m_definitionAt(activeFile->fullPath, caretLine, caretColumn, paths.data(), static_cast<unsigned>(paths.size()),
                        unsaved.Texts(), unsaved.Count(), &found.list);
    if (found.list && (FAILED(hr) || found.list->Count() == 0)) {
      found.list->Release();
      found.list = nullptr;
    }
  }
  if (!found.list) {
    hr = m_findDefinitions(activeFile->fullPath, name, unsaved.Texts(), unsaved.Count(), &found.list);
    if (FAILED(hr)) return hr;
    if (!found.list) return E_UNEXPECTED;
  }
  const unsigned int count = found.list->Count();
  if (count == 0) {
    // The user chose a command and nothing moved: say why.
    wchar_t text[260];
    if (SUCCEEDED(FormatToBuffer(text, ARRAYSIZE(text), 0, L"No definition of \"%ls\" found", name)))
      ShowStatusText(text);
    return S_FALSE;
  }
  int selected = 0;
  if (count > 1) {
    if (!m_window) return E_INVALIDARG;
    // The list view's class, in case nothing in the program has registered it yet.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    CGotoDefinitionDlg dialog(found.list);
    CDialogHost host(m_instance);
    hr = host.DoModal(m_window, &dialog);
    if (FAILED(hr)) return hr;
    if (host.Result() != IDOK || dialog.SelectedIndex() < 0) return E_ABORT;
    selected = dialog.SelectedIndex();
  }
  unsigned int line = 0;
  const wchar_t* type = nullptr;
  hr = found.list->GetDefinition(static_cast<unsigned>(selected), &found.file, &line, &type);
  if (FAILED(hr)) return hr;
  const wchar_t* file = found.file ? RStrChars(found.file) : L"";
  const INT64 target = line > 0 ? static_cast<INT64>(line) - 1 : 0;
  if (CompareTextNoCase(file, activeFile->fullPath) == 0) return m_editor->GoToLine(0, target);
  for (int64_t i = 0; i < m_files.entries.count; ++i) {
    CProjectTab* entry = m_files.entries.data[i].value;
    if (!entry->fullPath || CompareTextNoCase(file, entry->fullPath) != 0) continue;
    hr = OpenFile(entry);
    if (FAILED(hr)) return hr;
    return m_editor->GoToLine(0, target);
  }
  // Definitions outside the project cannot be shown.
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

HRESULT CVantraProject::GoToDefinitionAtCaret() {
  UINT32 line = 0, column = 0;
  if (!CaretPlace(&line, &column)) return S_FALSE;
  IEditorDocument* document = m_editor->GetDocument();
  const INT64 start = document->LineStart(line - 1);
  const INT64 length = document->GetLineLength(line - 1);
  wchar_t* text = static_cast<wchar_t*>(malloc(static_cast<size_t>(length + 1) * sizeof(wchar_t)));
  if (!text) return E_OUTOFMEMORY;
  INT64 copied = 0;
  HRESULT hr = length ? document->GetText(start, text, length, &copied) : S_OK;
  if (SUCCEEDED(hr)) {
    text[copied] = L'\0';
    hr = ExtractWordAtCaret(text, column - 1);
  }
  free(text);
  // No word at the caret: nothing to go to.
  if (hr != S_OK) return S_FALSE;
  return GoToDefinition();
}

void CVantraProject::ShowStatusText(const wchar_t* text) {
  HWND parent = m_window ? GetParent(m_window) : nullptr;
  if (!parent) return;
  PROJECT_STATUS_NOTIFY notify{};
  notify.header.hwndFrom = m_window;
  notify.header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(m_window));
  notify.header.code = PROJECT_NOTIFY_STATUS_TEXT;
  notify.text = text;
  SendMessageW(parent, WM_NOTIFY, notify.header.idFrom, reinterpret_cast<LPARAM>(&notify));
}
