/*
 * Answers the definition list's COM calls over the Definition vector it owns. GetDefinition copies
 * each file path into a new RStr that the caller must release. The kind text is handed out as a
 * pointer, not copied.
 */
#include "CDefinitionList.h"

STDMETHODIMP CDefinitionList::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IVantraDefinitionList)) {
    *object = static_cast<IVantraDefinitionList*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CDefinitionList::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CDefinitionList::Release() {
  LONG n = InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

STDMETHODIMP_(unsigned int) CDefinitionList::Count() { return static_cast<unsigned int>(items_.size()); }

STDMETHODIMP CDefinitionList::GetDefinition(unsigned int index, RStr* file, unsigned int* line, const wchar_t** type) {
  if (!file || !line || !type) return E_POINTER;
  *file = 0;
  *line = 0;
  *type = nullptr;
  // An index past the end gives E_INVALIDARG, with the file, line and kind already zeroed.
  if (index >= items_.size()) return E_INVALIDARG;
  const vantra::Definition& d = items_[index];
  // If creating the RStr fails, its failure is returned and the line and kind stay zero and null.
  HRESULT hr = RStrCreate(static_cast<unsigned int>(d.file.size()), reinterpret_cast<const wchar_t*>(d.file.c_str()), file);
  if (FAILED(hr)) return hr;
  *line = d.line;
  *type = reinterpret_cast<const wchar_t*>(d.type);
  return S_OK;
}
