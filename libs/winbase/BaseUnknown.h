#pragma once
#include <windows.h>
#include <unknwn.h>

// The virtual operations every COM-style object adds after IUnknown's three, in table order.
class CVirtualUnknown : public IUnknown {
 public:
  // Answers for the object's own interfaces; E_NOINTERFACE for the rest.
  virtual HRESULT QueryOtherInterface(REFIID iid, void** object) = 0;
  // Kept so that the table layout stays the one every object of the program shares; answers 0.
  virtual int Reserved() { return 0; }
  virtual ~CVirtualUnknown() = default;
};

// One interlocked reference count, 1 after construction; the last Release deletes the object.
// Other interfaces of a derived object are base sub-objects whose IUnknown methods forward here
// (VT_FORWARD_UNKNOWN below), so the object has a single count and a single identity.
class CBaseUnknown : public CVirtualUnknown {
 public:
  CBaseUnknown() = default;
  CBaseUnknown(const CBaseUnknown&) = delete;
  CBaseUnknown& operator=(const CBaseUnknown&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // The object's identity: what QueryInterface(IID_IUnknown) returns from any of its interfaces.
  IUnknown* Primary() { return static_cast<CVirtualUnknown*>(this); }

 protected:
  volatile LONG m_refCount = 1;
};

// Placed in a class that derives from CBaseUnknown and from further interfaces (IBaseWindow,
// IOleCommandTarget, ...): gives every base one final overrider, so each interface's IUnknown
// methods act on the primary object.
#define VT_FORWARD_UNKNOWN()                                                       \
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {                \
    return CBaseUnknown::QueryInterface(iid, object);                              \
  }                                                                                \
  STDMETHODIMP_(ULONG) AddRef() override { return CBaseUnknown::AddRef(); }        \
  STDMETHODIMP_(ULONG) Release() override { return CBaseUnknown::Release(); }
