/*
 * Gives each project script an editor document of its own and moves it in and out of the shared
 * editor. CProjectTab frees the path strings; CProjectFile holds at most one reference to its
 * document, adopted with TakeDocument after the editor loads text, lent to the editor by Attach,
 * and written to disk by Save. Detach keeps the editor's view state and breakpoints only when the
 * editor still shows the entry's document. Typed characters drive automatic indentation through
 * CountNesting.
 */
#include "ProjectFile.h"
#include <cstdlib>
#include "MemoryStream.h"
#include "TextFile.h"

CProjectTab::~CProjectTab() {
  free(fullPath);
  RStrRelease(path);
}

CProjectFile::~CProjectFile() { ReleaseDocument(); }

void CProjectFile::ReleaseDocument() {
  if (m_document) m_document->Release();
  m_document = nullptr;
}

HRESULT CProjectFile::TakeDocument(IEditorControl* editor) {
  IEditorDocument* shown = editor->GetDocument();
  if (!shown) return E_UNEXPECTED;
  // AddRef comes before ReleaseDocument, so when shown is already m_document its count never falls
  // to zero in between.
  shown->AddRef();
  ReleaseDocument();
  m_document = shown;
  // A file read again gets back the breakpoints it had before its document was let go; the text
  // is what matters, so a marker that cannot be set does not fail the load.
  breakpoints.Restore(editor);
  return S_OK;
}

bool CProjectFile::IsModified() { return m_document && m_document->IsModified(); }

HRESULT CProjectFile::Detach(IEditorControl* editor) {
  // Only the view of the entry's own document is the entry's to keep.
  if (!m_document || editor->GetDocument() != m_document) return S_FALSE;
  editor->SaveViewState(viewState);
  return breakpoints.Keep(editor);
}

HRESULT CProjectFile::Attach(IEditorControl* editor) {
  if (!m_document) return S_FALSE;
  HRESULT hr = editor->SetDocument(m_document);
  if (FAILED(hr)) return hr;
  editor->RestoreViewState(viewState);
  return S_OK;
}

HRESULT CProjectFile::Save() {
  if (!m_document) return S_FALSE;
  CMemoryStream stream;
  HRESULT hr = m_document->WriteText(&stream);
  if (SUCCEEDED(hr)) {
    UINT32 characters = stream.ContentLength() / sizeof(wchar_t);
    // WriteUtf8File takes the count as an int, so more than 0x7FFFFFFF characters fail instead.
    if (characters > 0x7FFFFFFF) hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    else hr = WriteUtf8File(reinterpret_cast<const wchar_t*>(stream.Contents()), static_cast<int>(characters), fullPath);
  }
  // Only a successful write clears the modified state; a failed save leaves the document modified.
  if (SUCCEEDED(hr)) m_document->MarkSaved();
  return hr;
}

bool CProjectFile::OnShow(IEditorControl*) { return true; }

bool CProjectFile::LayoutAbove(int, int, int, int, int* used) {
  *used = 0;
  return true;
}

bool CProjectFile::OnHide() { return true; }

void CProjectFile::OnCharTyped(IEditorControl* editor, int line, wchar_t character) {
  if (character != L'\n' && character != L':' && character != L'}') return;
  IEditorDocument* document = editor->GetDocument();
  if (!document) return;
  INT64 start = document->LineStart(line);
  INT64 previous = document->LineStart(line - 1);
  INT64 next = document->LineStart(line + 1);
  INT64 previousCount = start - previous, currentCount = next - start;
  // A negative count, from line starts out of order, ends without indenting.
  if (previousCount < 0 || currentCount < 0) return;
  wchar_t* above = static_cast<wchar_t*>(malloc((previousCount + 1) * sizeof(wchar_t)));
  wchar_t* current = static_cast<wchar_t*>(malloc((currentCount + 1) * sizeof(wchar_t)));
  INT64 copied = 0;
  if (above && current && SUCCEEDED(document->GetText(previous, above, previousCount, &copied)) &&
      SUCCEEDED(document->GetText(start, current, currentCount, &copied))) {
    INT64 tabs = 0;
    while (tabs < previousCount && above[tabs] == L'\t') ++tabs;
    // The indent is the previous line's leading tabs plus what both lines open, e.g. above "\t\tif
    // x {" gives 2 + 1 and current "}" gives -1, so level 2.
    INT64 level = tabs + CountNesting(above + tabs, previousCount - tabs) + CountNesting(current, currentCount);
    // A negative level is held at zero.
    editor->SetLineIndent(line, level > 0 ? static_cast<int>(level) : 0);
  }
  free(above);
  free(current);
}

// Quotes toggle string state, so braces inside strings are not counted: a: "x{" gives 1, from the
// ':' alone.
int CountNesting(const wchar_t* characters, INT64 count) {
  int nesting = 0;
  bool inString = false;
  for (INT64 i = 0; i < count; ++i) {
    wchar_t c = characters[i];
    if (c == L'"') {
      inString = !inString;
    } else if (!inString) {
      if (c == L'{' || c == L':') ++nesting;
      else if (c == L'}') --nesting;
      else if (c == L'/' && i + 1 < count && (characters[i + 1] == L'/' || characters[i + 1] == L'*')) break;
    }
  }
  return nesting;
}
