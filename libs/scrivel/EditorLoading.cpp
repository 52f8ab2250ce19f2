/*
 * Builds a document from text delivered in pieces, kept in `loading` apart from the shown one. The
 * caller runs LoadBegin, then any number of LoadSpace/LoadCommit pairs, and then LoadEnd. Each
 * commit may write at most the room last offered. LoadEnd shows the result only when asked and
 * only if loadingFailed was never set.
 */
#include "EditorControl.h"

// A load still in progress is released and started afresh. The size argument is not used.
STDMETHODIMP CEditorControl::LoadBegin(INT64) {
  if (loading) loading->Release();
  loading = nullptr;
  loadingOffered = 0;
  loadingFailed = false;
  HRESULT hr = CEditorDocument::Create(nullptr, 0, &loading);
  if (FAILED(hr)) return hr;
  if (!loading->BeginLoading()) {
    loading->Release();
    loading = nullptr;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

STDMETHODIMP CEditorControl::LoadSpace(INT64 minimum, wchar_t** space, INT64* available) {
  if (!space || !available) return E_POINTER;
  *space = nullptr;
  *available = 0;
  if (!loading) return E_UNEXPECTED;
  // Accepts requests from 1 to 2^30 units.
  if (minimum < 1 || minimum > (INT64{1} << 30)) return E_INVALIDARG;
  int64_t room = 0;
  char16_t* free = loading->LoadingSpace(minimum, &room);
  if (!free) {
    loadingFailed = true;
    return E_OUTOFMEMORY;
  }
  *space = reinterpret_cast<wchar_t*>(free);
  *available = room;
  loadingOffered = room;
  return S_OK;
}

STDMETHODIMP CEditorControl::LoadCommit(INT64 written) {
  if (!loading) return E_UNEXPECTED;
  // The offer is cleared after each commit, so a second commit without new space accepts only 0.
  if (written < 0 || written > loadingOffered) return E_INVALIDARG;
  loadingOffered = 0;
  if (!loading->CommitLoading(written)) {
    loadingFailed = true;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

STDMETHODIMP CEditorControl::LoadEnd(BOOL show) {
  if (!loading) return E_UNEXPECTED;
  CEditorDocument* loaded = loading;
  loading = nullptr;
  // A text that lost a piece on the way is never shown.
  HRESULT hr = S_FALSE;
  if (show && loadingFailed) {
    hr = E_OUTOFMEMORY;
  } else if (show) {
    // When show is FALSE the text is discarded and S_FALSE is returned.
    hr = loaded->EndLoading() ? SetDocument(loaded) : E_OUTOFMEMORY;
  }
  loaded->Release();
  return hr;
}
