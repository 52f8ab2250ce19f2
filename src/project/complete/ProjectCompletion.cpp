// The project's side of completion: the parser asked about the active file as the editor shows it.
#include "UnsavedTexts.h"
#include "VantraProject.h"

HRESULT CVantraProject::CompletionsAt(INT64 position, IVantraCompletionList** items) {
  if (!items) return E_POINTER;
  *items = nullptr;
  CProjectTab* active = ActiveEntry();
  if (!IsEditingFile() || !active->fullPath || position < 0 || position > 0xFFFFFFFF) return S_FALSE;
  if (!m_complete) return E_NOTIMPL;
  CUnsavedTexts unsaved;
  // The position counts in the editor's text: the parser must read that text, saved or not.
  HRESULT hr = active->IsModified() ? S_OK : unsaved.Add(active->fullPath, m_editor->GetDocument());
  if (SUCCEEDED(hr)) hr = unsaved.Collect(m_files);
  if (FAILED(hr)) return hr;
  return m_complete(active->fullPath, static_cast<unsigned int>(position), unsaved.Texts(), unsaved.Count(), items);
}
