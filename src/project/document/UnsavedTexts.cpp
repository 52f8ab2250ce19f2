/*
 * Builds owned copies of the paths and texts of modified project tabs in a growable array of
 * VpSourceText entries. Collect walks the tab map and calls Add for each tab that has a path, a
 * document and unsaved changes. Add allocates both strings with malloc, so the destructor frees
 * them with free. CollectNew runs Collect on a heap holder and deletes that holder again when any
 * Add fails.
 */
#include "UnsavedTexts.h"

#include <cstdlib>
#include <cwchar>
#include <new>

// Each of the first m_count entries owns its path and text; the casts only drop the const of the
// entry's fields.
CUnsavedTexts::~CUnsavedTexts() {
  for (unsigned int i = 0; i < m_count; ++i) {
    free(const_cast<wchar_t*>(m_texts[i].text));
    free(const_cast<wchar_t*>(m_texts[i].path));
  }
  free(m_texts);
}

HRESULT CUnsavedTexts::Collect(TRStrMap<CProjectTab*>& files) {
  for (int64_t i = 0; i < files.entries.count; ++i) {
    CProjectTab* entry = files.entries.data[i].value;
    IEditorDocument* document = entry->Document();
    // Tabs with no path, no document or no changes are skipped, so a map with no modified tab
    // gives S_OK and no entries.
    if (!entry->fullPath || !document || !entry->IsModified()) continue;
    HRESULT hr = Add(entry->fullPath, document);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CUnsavedTexts::CollectNew(TRStrMap<CProjectTab*>& files, CUnsavedTexts** texts) {
  *texts = new (std::nothrow) CUnsavedTexts;
  if (!*texts) return E_OUTOFMEMORY;
  HRESULT hr = (*texts)->Collect(files);
  // On a failure *texts is null, so the caller never gets a partly filled holder.
  if (FAILED(hr)) {
    delete *texts;
    *texts = nullptr;
  }
  return hr;
}

HRESULT CUnsavedTexts::Add(const wchar_t* path, IEditorDocument* document) {
  if (!path || !document) return E_INVALIDARG;
  if (m_count == m_capacity) {
    // Capacity doubles from 8 (8, 16, 32...), so the array is reallocated only when it is full;
    // when realloc fails, the old array stays in m_texts.
    unsigned int grown = m_capacity ? m_capacity * 2 : 8;
    VpSourceText* texts = static_cast<VpSourceText*>(realloc(m_texts, grown * sizeof(VpSourceText)));
    if (!texts) return E_OUTOFMEMORY;
    m_texts = texts;
    m_capacity = grown;
  }
  const INT64 length = document->GetLength();
  // A negative or too large length is reported as out of memory before the byte count is computed.
  if (length < 0 || length > 0x3FFFFFFF) return E_OUTOFMEMORY;
  wchar_t* text = static_cast<wchar_t*>(malloc(static_cast<size_t>(length + 1) * sizeof(wchar_t)));
  wchar_t* pathCopy = _wcsdup(path);
  INT64 copied = 0;
  // An empty document skips GetText and stores length 0. If either allocation failed, both are
  // freed, and free on null does nothing.
  HRESULT hr = !text || !pathCopy ? E_OUTOFMEMORY : (length ? document->GetText(0, text, length, &copied) : S_OK);
  if (FAILED(hr)) {
    free(text);
    free(pathCopy);
    return hr;
  }
  // The stored length is what GetText copied, which can be less than the document's length.
  m_texts[m_count++] = VpSourceText{pathCopy, text, static_cast<unsigned int>(copied)};
  return S_OK;
}
