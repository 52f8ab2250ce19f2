/*
 * Provides interlocked reference counting for COM objects: IUnknown answers with Primary(), every
 * other interface goes to QueryOtherInterface, and the object deletes itself when its count
 * reaches zero.
 */
#include "BaseUnknown.h"

STDMETHODIMP CBaseUnknown::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *object = Primary();
    AddRef();
    return S_OK;
  }
  return QueryOtherInterface(iid, object);
}

STDMETHODIMP_(ULONG) CBaseUnknown::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_refCount)); }

STDMETHODIMP_(ULONG) CBaseUnknown::Release() {
  LONG count = InterlockedDecrement(&m_refCount);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}
