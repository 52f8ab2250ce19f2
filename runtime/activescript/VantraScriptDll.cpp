// VantraScript.dll's COM entry points: the class factory of the engine and the unload check.
// Registration is VantraRegister.exe's work (it writes the ProgID and the class key).
#include <windows.h>
#include <initguid.h>
#include <activscp.h>

#include <new>

#include "CScriptEngine.h"
#include "ModuleLife.h"

namespace vantra {
namespace {

volatile LONG g_inUse = 0;

class CEngineFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // One static factory for the DLL's life; its references count as module use.
  ULONG STDMETHODCALLTYPE AddRef() override { ModuleAddRef(); return 2; }
  ULONG STDMETHODCALLTYPE Release() override { ModuleRelease(); return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    CScriptEngine* engine = new (std::nothrow) CScriptEngine();
    if (!engine) return E_OUTOFMEMORY;
    HRESULT hr = engine->QueryInterface(iid, out);
    engine->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) ModuleAddRef(); else ModuleRelease();
    return S_OK;
  }
};

CEngineFactory g_factory;

}  // namespace

void ModuleAddRef() { InterlockedIncrement(&g_inUse); }
void ModuleRelease() { InterlockedDecrement(&g_inUse); }
bool ModuleInUse() { return g_inUse != 0; }

}  // namespace vantra

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(clsid, vantra::CLSID_VantraScript)) return CLASS_E_CLASSNOTAVAILABLE;
  return vantra::g_factory.QueryInterface(iid, out);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return vantra::ModuleInUse() ? S_FALSE : S_OK; }
