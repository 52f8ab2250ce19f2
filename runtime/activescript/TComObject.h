#pragma once
// The counted COM objects this DLL hands out: one interface (with its bases), deleted at the last
// Release. The count is interlocked because hosts may release from any thread.
#include <windows.h>
#include <unknwn.h>

namespace vantra {

template <class I>
class TComObject : public I {
 public:
  TComObject() = default;
  TComObject(const TComObject&) = delete;
  TComObject& operator=(const TComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = (iid == IID_IUnknown || Answers(iid)) ? static_cast<I*>(this) : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }

 protected:
  virtual ~TComObject() {}
  // Whether the object answers this interface besides IUnknown.
  virtual bool Answers(REFIID iid) const = 0;

 private:
  LONG refs_ = 1;
};

}  // namespace vantra
