#pragma once
// The stream the compiler writes byte code into: a growing byte vector on the compiling
// thread's stack.
#include <windows.h>
#include <objidl.h>

#include <vector>

namespace vantra {

class CByteSink final : public ISequentialStream {
 public:
  std::vector<uint8_t> bytes;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream) {
      *out = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the caller's stack for the whole compile: the count only guards misuse.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE Read(void*, ULONG, ULONG* read) override {
    if (read) *read = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG size, ULONG* written) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
    if (written) *written = size;
    return S_OK;
  }

 private:
  ULONG refs_ = 1;
};

}  // namespace vantra
