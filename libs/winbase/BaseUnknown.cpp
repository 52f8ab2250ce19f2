/*
 * The shared IUnknown: IID_IUnknown always yields the primary pointer, and other interfaces are
 * answered by QueryOtherInterface.
 */
#include "BaseUnknown.h"
#include "RefCount.h"

STDMETHODIMP CBaseUnknown::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    *object = Primary();
    AddRef();
    return S_OK;
  }
  return QueryOtherInterface(iid, object);
}

STDMETHODIMP_(ULONG) CBaseUnknown::AddRef() { return AddReference(&m_refCount); }
STDMETHODIMP_(ULONG) CBaseUnknown::Release() { return ReleaseReference(this, &m_refCount); }
