/*
 * Answers the reference list's COM calls over the Reference vector it owns. GetReference hands out
 * the file path and the line text as pointers into the stored strings, with nothing copied, so
 * they are valid only while the list is alive.
 */
#include "CReferenceList.h"

STDMETHODIMP CReferenceList::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // Only IUnknown and the reference-list interface are answered; any other IID nulls *object.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IVantraReferenceList)) {
    *object = static_cast<IVantraReferenceList*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CReferenceList::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CReferenceList::Release() {
  LONG n = InterlockedDecrement(&refs_);
  if (n == 0) delete this;
  return static_cast<ULONG>(n);
}

STDMETHODIMP_(unsigned int) CReferenceList::Count() { return static_cast<unsigned int>(items_.size()); }

STDMETHODIMP CReferenceList::GetReference(unsigned int index, const wchar_t** file, unsigned int* line,
                                          unsigned int* column, unsigned int* length, const wchar_t** lineText) {
  if (!file || !line || !column || !length || !lineText) return E_POINTER;
  *file = nullptr;
  *lineText = nullptr;
  *line = *column = *length = 0;
  // An index past the end gives E_INVALIDARG, with every output already null or zero.
  if (index >= items_.size()) return E_INVALIDARG;
  const vantra::Reference& r = items_[index];
  *file = reinterpret_cast<const wchar_t*>(r.file.c_str());
  *lineText = reinterpret_cast<const wchar_t*>(r.lineText.c_str());
  *line = r.line;
  *column = r.column;
  *length = r.length;
  return S_OK;
}
