#pragma once
// A small Active Scripting host written for the tests: a site that hands out named items and
// records errors, and a host object with a method, a property, a default member and a child.
#include <windows.h>
#include <activscp.h>

#include <map>
#include <string>
#include <vector>

struct TReportedError {
  std::wstring source, description, lineText;
  DWORDLONG context = 0;
  ULONG line = 0;
};

// One object with a fixed set of members:
//   Log(x)          appends the text of x and "|" to log
//   Add(a, b)       a + b as a Double
//   Kind(x)         the VARIANT type of x as a number
//   Title           a string property (get and put)
//   Child           another host object (made at the first read)
//   Collection      a plain property giving the child (a collection without arguments of its own)
//   Write(x)        appends the text of x to written (what a page's Response does)
//   Fail()          fails with an exception whose description is "host says no"
//   default member  without arguments "default text"; with a key the entry of values (get/put)
//   any other name  an assignment logs "Name=value", a read or call logs "Name(args)" and gives
//                   the text "Name:args" (so a page's Request and Response forms can be checked)
class CHostObject final : public IDispatch {
 public:
  CHostObject() = default;
  std::wstring log, written, title = L"first";
  std::map<std::wstring, std::wstring> values;
  CHostObject* child = nullptr;
  std::vector<std::wstring> otherNames;  // DISPID kFirstOther + index

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info, UINT* badArg) override;

 private:
  ~CHostObject();
  LONG refs_ = 1;
};

class CTestSite final : public IActiveScriptSite {
 public:
  std::map<std::wstring, IDispatch*> items;  // one reference each, released with the site
  std::vector<TReportedError> errors;
  std::vector<SCRIPTSTATE> states;

  ~CTestSite();
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetLCID(LCID* lcid) override { *lcid = LOCALE_USER_DEFAULT; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** type) override;
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR* version) override { *version = nullptr; return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE state) override { states.push_back(state); return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override;
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }
};

// VantraScript.dll beside the test, through its class factory (no registration needed).
// Null when it cannot be made.
IActiveScript* NewVantraEngine();
