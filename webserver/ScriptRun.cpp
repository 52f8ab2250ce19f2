// The engine interfaces' identifiers live here: the import library lacks some of them.
#include <windows.h>
#include <cguid.h>
#include <initguid.h>

#include "ScriptRun.h"

#include <oleauto.h>

#include <map>

// The engine's view of the host. It lives inside CScriptRun's Run call and is not counted beyond
// what the engine holds between SetScriptSite and Close.
class CScriptSite : public IActiveScriptSite, public IActiveScriptSiteInterruptPoll {
 public:
  // The site holds the run by reference: it reads the run's named items and writes its error and
  // flags, so it must not outlive the run, which owns it through site_.
  explicit CScriptSite(CScriptRun& run) : run_(run) {}

  // Both interfaces come from this one object, and IUnknown answers with the IActiveScriptSite
  // base, so every query for it yields the same pointer; each success adds a reference.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IActiveScriptSite)
      *object = static_cast<IActiveScriptSite*>(this);
    else if (iid == IID_IActiveScriptSiteInterruptPoll)
      *object = static_cast<IActiveScriptSiteInterruptPoll*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  // The count is kept, but nothing is freed at zero: the run's site_ owns and deletes the object,
  // so these calls only balance the engine's.
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }

  STDMETHODIMP GetLCID(LCID* lcid) override {
    if (!lcid) return E_POINTER;
    *lcid = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  // Answers the engine's request for an object given through AddNamedItem, matching the name
  // without regard to case. Type information is never offered, so a request for it fails even for
  // a known name. The object handed back carries its own reference for the engine to release.
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override {
    if (item) *item = nullptr;
    if (info) *info = nullptr;
    if (mask & SCRIPTINFO_ITYPEINFO) return TYPE_E_ELEMENTNOTFOUND;
    for (const NamedItem& named : run_.items_) {
      if (_wcsicmp(named.name, name) != 0) continue;
      if (mask & SCRIPTINFO_IUNKNOWN) {
        if (!item) return E_POINTER;
        named.object->AddRef();
        *item = named.object;
      }
      return S_OK;
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  STDMETHODIMP GetDocVersionString(BSTR* version) override {
    if (version) *version = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
  STDMETHODIMP OnScriptError(IActiveScriptError* error) override {
    // Only the first error is kept, and none once the page has asked to end, because the error
    // that unwinds the script after Response.End is no script error.
    if (!error || run_.error_.raised || run_.endRequested) return S_OK;
    ScriptError& out = run_.error_;
    out.raised = true;
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    if (SUCCEEDED(error->GetSourcePosition(&context, &line, &column))) {
      out.line = line;
      out.column = column;
    }
    EXCEPINFO info = {};
    if (SUCCEEDED(error->GetExceptionInfo(&info))) {
      // The engine may leave the description to be filled in by this callback, so it must run
      // before the strings are read.
      if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
      if (info.bstrDescription) out.message = info.bstrDescription;
      // Without a description, the code is shown as eight hex digits, so an scode of 0x80004005
      // gives "error 80004005".
      if (out.message.empty() && info.scode) {
        wchar_t code[32];
        swprintf(code, 32, L"error %08lX", static_cast<unsigned long>(info.scode));
        out.message = code;
      }
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
    }
    // After Interrupt, the engine's own report is replaced, so a timed-out page always shows the
    // timeout message.
    if (run_.interrupted) out.message = L"the page ran longer than Server.ScriptTimeout allows";
    if (out.message.empty()) out.message = L"script error";
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override { return S_OK; }
  STDMETHODIMP OnLeaveScript() override { return S_OK; }

  // Polled by engines that ask the host whether to go on.
  STDMETHODIMP QueryContinue() override { return run_.interrupted ? S_FALSE : S_OK; }

 private:
  CScriptRun& run_;
  ULONG references_ = 1;
};

namespace {
// Each engine's class object, found once per language: the ProgID and CLSID look-ups read the
// registry, which costs a server round trip per key under Wine, on every page otherwise. Pages run
// in the multithreaded apartment, so one class object serves every script thread.
CSlimLock g_factoriesMutex;
// Keyed by the ProgID exactly as given, so spellings that differ in case get separate entries;
// each entry keeps the reference from CoGetClassObject.
std::map<std::wstring, IClassFactory*> g_factories;

// Looks up and creates under one lock, so two threads asking for a new language make a single
// entry; the factory returned carries a reference that the caller releases.
HRESULT EngineFactory(const std::wstring& progId, IClassFactory** factory) {
  std::lock_guard<CSlimLock> lock(g_factoriesMutex);
  auto found = g_factories.find(progId);
  if (found == g_factories.end()) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    IClassFactory* created = nullptr;
    if (SUCCEEDED(hr))
      hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&created));
    if (FAILED(hr)) return hr;  // not kept: the engine may be registered later
    found = g_factories.emplace(progId, created).first;
  }
  *factory = found->second;
  (*factory)->AddRef();
  return S_OK;
}
}  // namespace

CScriptRun::CScriptRun() = default;
CScriptRun::~CScriptRun() { Close(); }

// Holds engineMutex_ so that Interrupt, called on the watchdog's thread, never reaches an engine
// that is being closed or released.
void CScriptRun::Close() {
  std::lock_guard<CSlimLock> lock(engineMutex_);
  if (parse_) parse_->Release();
  parse_ = nullptr;
  if (engine_) {
    engine_->Close();
    engine_->Release();
  }
  engine_ = nullptr;
}

HRESULT CScriptRun::Run(const std::wstring& progId, const std::wstring& script, const std::vector<NamedItem>& items) {
  // Copied because GetItemInfo reads the items whenever the engine asks, which can happen during
  // parsing and running.
  items_ = items;
  IClassFactory* factory = nullptr;
  HRESULT hr = EngineFactory(progId, &factory);
  if (FAILED(hr)) {
    error_.raised = true;
    error_.message = L"no script engine is registered for the language \"" + progId + L"\"";
    return hr;
  }
  hr = factory->CreateInstance(nullptr, IID_IActiveScript, reinterpret_cast<void**>(&engine_));
  factory->Release();
  if (SUCCEEDED(hr)) hr = engine_->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parse_));
  if (FAILED(hr)) {
    error_.raised = true;
    error_.message = L"the script engine for \"" + progId + L"\" cannot be started";
    return hr;
  }
  // The engine holds the site until Close; it lives as long as this run.
  site_.reset(new CScriptSite(*this));
  // Each step runs only if the ones before it succeeded; the engine gets its site before InitNew,
  // and its items before the text that names them.
  hr = engine_->SetScriptSite(site_.get());
  if (SUCCEEDED(hr)) hr = parse_->InitNew();
  for (const NamedItem& item : items_)
    if (SUCCEEDED(hr)) hr = engine_->AddNamedItem(item.name, SCRIPTITEM_ISVISIBLE);
  // This id of the script thread is what Interrupt passes to InterruptScriptThread.
  engine_->GetCurrentScriptThreadID(&threadId_);
  if (SUCCEEDED(hr)) {
    EXCEPINFO exception = {};
    HRESULT parsed = parse_->ParseScriptText(script.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &exception);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    // Moving the engine to the connected state runs the text's global code, which is where the
    // page executes.
    if (SUCCEEDED(parsed)) engine_->SetScriptState(SCRIPTSTATE_CONNECTED);
    else if (!error_.raised && !endRequested) {
      error_.raised = true;
      error_.message = L"the script could not be parsed";
    }
  }
  // Returns the result of the setup steps; a parse or run error is reported in error_, not here.
  return hr;
}

HRESULT CScriptRun::CallFunction(const wchar_t* name) {
  if (!engine_) return E_UNEXPECTED;
  IDispatch* script = nullptr;
  HRESULT hr = engine_->GetScriptDispatch(nullptr, &script);
  if (FAILED(hr)) return hr;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  // A name the script does not define is not an error: S_FALSE tells the caller that there was no
  // such function.
  if (FAILED(script->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
    script->Release();
    return S_FALSE;
  }
  DISPPARAMS none = {};
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception = {};
  hr = script->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, &exception, nullptr);
  VariantClear(&result);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  script->Release();
  return hr;
}

void CScriptRun::Interrupt() {
  // The flag is set before the lock is taken, so the site sees it at once, even while Close holds
  // the lock or before an engine exists.
  interrupted = true;
  std::lock_guard<CSlimLock> lock(engineMutex_);
  if (!engine_) return;
  EXCEPINFO exception = {};
  exception.scode = E_ABORT;
  engine_->InterruptScriptThread(threadId_, &exception, 0);
}
