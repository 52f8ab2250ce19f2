// Defines the script interfaces' identifiers that the uuid library lacks (the 64-bit ones).
#include <initguid.h>

#include "TestHost.h"

#include <cstdio>

#include "VantraScriptClass.h"

namespace {

// Fixed members take consecutive ids from 1, so they never clash with DISPID_VALUE (0), which is
// the default member. Ids from 100 upward are handed out to unknown names in the order they are
// first asked for.
enum : DISPID { ID_LOG = 1, ID_ADD, ID_KIND, ID_TITLE, ID_CHILD, ID_COLLECTION, ID_WRITE, ID_FAIL, ID_FIRST_OTHER = 100 };

// Names matched case-insensitively by GetIDsOfNames; each maps to one of the fixed ids above.
const struct {
  const wchar_t* name;
  DISPID id;
} kMembers[] = {{L"Log", ID_LOG},     {L"Add", ID_ADD},     {L"Kind", ID_KIND},   {L"Title", ID_TITLE},
                {L"Child", ID_CHILD}, {L"Collection", ID_COLLECTION},   {L"Write", ID_WRITE}, {L"Fail", ID_FAIL}};

// Text of a variant as the tests compare it. VT_NULL gives "<null>", a value that cannot become a
// BSTR gives "<no text>", and an integer 42 gives "42".
std::wstring TextOf(const VARIANT& v) {
  VARIANT text;
  VariantInit(&text);
  std::wstring result = L"<no text>";
  if (v.vt == VT_NULL) result = L"<null>";
  else if (SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&v), 0, VT_BSTR))) result = text.bstrVal ? text.bstrVal : L"";
  VariantClear(&text);
  return result;
}

// Expects the result already cleared by VariantInit at the top of Invoke; the caller of Invoke
// owns and frees the BSTR.
void SetText(VARIANT* result, const std::wstring& text) {
  if (!result) return;
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocString(text.c_str());
}

}  // namespace

HRESULT CHostObject::QueryInterface(REFIID iid, void** out) {
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CHostObject::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

// Drops the reference the object kept since it created its child in Invoke.
CHostObject::~CHostObject() {
  if (child) child->Release();
}

HRESULT CHostObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  // Every id starts as DISPID_UNKNOWN and only names[0] is resolved, so named-argument ids always
  // stay unknown.
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (!count) return DISP_E_UNKNOWNNAME;
  for (const auto& m : kMembers)
    if (_wcsicmp(names[0], m.name) == 0) {
      ids[0] = m.id;
      return S_OK;
    }
  // "Nope" is the one name refused outright, letting tests see an unknown-name failure.
  if (_wcsicmp(names[0], L"Nope") == 0) return DISP_E_UNKNOWNNAME;
  // Unlike the fixed members, this comparison is case-sensitive, so "foo" and "Foo" get different
  // ids. For example, the first new name "Foo" gets 100 and a later "Bar" gets 101, and asking for
  // "Foo" again returns 100.
  for (size_t i = 0; i < otherNames.size(); ++i)
    if (otherNames[i] == names[0]) {
      ids[0] = DISPID(ID_FIRST_OTHER + i);
      return S_OK;
    }
  otherNames.push_back(names[0]);
  ids[0] = DISPID(ID_FIRST_OTHER + otherNames.size() - 1);
  return S_OK;
}

HRESULT CHostObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info,
                            UINT*) {
  if (result) VariantInit(result);
  bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  // Arguments come last first; an assigned value is rgvarg[0] and not counted among them.
  UINT argc = p->cArgs - (put ? 1 : 0);
  // Maps a left-to-right index onto the reversed rgvarg. For Add(2, 3), cArgs is 2 and arg(0)
  // reads rgvarg[1], which holds 2. For x("k") = v, cArgs is 2, arg(0) reads "k" at rgvarg[1], and
  // v sits at rgvarg[0].
  auto arg = [&](UINT i) -> const VARIANT& { return p->rgvarg[p->cArgs - 1 - i]; };
  switch (id) {
    case DISPID_VALUE:
      if (put) {
        if (argc != 1) return DISP_E_BADPARAMCOUNT;
        values[TextOf(arg(0))] = TextOf(p->rgvarg[0]);
        return S_OK;
      }
      if (argc == 0) { SetText(result, L"default text"); return S_OK; }
      if (argc != 1) return DISP_E_BADPARAMCOUNT;
      {
        auto it = values.find(TextOf(arg(0)));
        // A key never assigned reads as VT_EMPTY rather than failing.
        if (it == values.end()) { if (result) result->vt = VT_EMPTY; return S_OK; }
        SetText(result, it->second);
      }
      return S_OK;
    case ID_LOG:
      for (UINT i = 0; i < argc; ++i) log += TextOf(arg(i)) + L"|";
      return S_OK;
    case ID_WRITE:
      if (argc == 1) written += TextOf(arg(0));
      return argc == 1 ? S_OK : DISP_E_BADPARAMCOUNT;
    case ID_ADD: {
      if (argc != 2) return DISP_E_BADPARAMCOUNT;
      VARIANT a, b;
      VariantInit(&a);
      VariantInit(&b);
      if (FAILED(VariantChangeType(&a, const_cast<VARIANT*>(&arg(0)), 0, VT_R8)) || FAILED(VariantChangeType(&b, const_cast<VARIANT*>(&arg(1)), 0, VT_R8)))
        return DISP_E_TYPEMISMATCH;
      if (result) { result->vt = VT_R8; result->dblVal = a.dblVal + b.dblVal; }
      return S_OK;
    }
    case ID_KIND:
      if (argc != 1) return DISP_E_BADPARAMCOUNT;
      // Gives the argument's own VARTYPE, so a string argument yields VT_BSTR.
      if (result) { result->vt = VT_I4; result->lVal = arg(0).vt; }
      return S_OK;
    case ID_TITLE:
      if (put) { title = TextOf(p->rgvarg[0]); return S_OK; }
      if (argc) return DISP_E_BADPARAMCOUNT;
      SetText(result, title);
      return S_OK;
    case ID_CHILD: case ID_COLLECTION:
      // A plain property: arguments are refused, as objects with collections often do.
      if (argc || put) return DISP_E_BADPARAMCOUNT;
      // The child is made once and reused, so repeated reads of Child or Collection return the
      // same object. The host holds the creation reference, and the caller gets an added one.
      if (!child) child = new CHostObject();
      if (result) {
        result->vt = VT_DISPATCH;
        result->pdispVal = child;
        child->AddRef();
      }
      return S_OK;
    case ID_FAIL:
      if (info) {
        *info = EXCEPINFO();
        info->bstrDescription = SysAllocString(L"host says no");
      }
      return DISP_E_EXCEPTION;
    default: {
      // Rejects ids below 100 as well as ones never handed out by GetIDsOfNames.
      if (id < ID_FIRST_OTHER || size_t(id - ID_FIRST_OTHER) >= otherNames.size()) return DISP_E_MEMBERNOTFOUND;
      const std::wstring& name = otherNames[size_t(id - ID_FIRST_OTHER)];
      if (put) {
        log += name + L"=" + TextOf(p->rgvarg[0]) + L"|";
        return S_OK;
      }
      std::wstring args;
      // For Foo(1, 2), this logs "Foo(1,2)|" and returns the text "Foo:1,2".
      for (UINT i = 0; i < argc; ++i) args += (i ? L"," : L"") + TextOf(arg(i));
      log += name + L"(" + args + L")|";
      SetText(result, name + L":" + args);
      return S_OK;
    }
  }
}

CTestSite::~CTestSite() {
  // Each stored item carries one reference, given up here.
  for (auto& item : items) item.second->Release();
}

HRESULT CTestSite::QueryInterface(REFIID iid, void** out) {
  if (iid == IID_IUnknown || iid == IID_IActiveScriptSite) {
    *out = static_cast<IActiveScriptSite*>(this);
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT CTestSite::GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** type) {
  if (type) *type = nullptr;
  // Only the object itself is served; type information is never supplied.
  if (!(mask & SCRIPTINFO_IUNKNOWN) || !item) return E_INVALIDARG;
  *item = nullptr;
  auto it = items.find(name);
  if (it == items.end()) return TYPE_E_ELEMENTNOTFOUND;
  *item = it->second;
  (*item)->AddRef();
  return S_OK;
}

HRESULT CTestSite::OnScriptError(IActiveScriptError* error) {
  TReportedError r;
  EXCEPINFO info = {};
  // The BSTRs are copied into the record and then freed, since the engine passes ownership of them
  // to the site.
  if (SUCCEEDED(error->GetExceptionInfo(&info))) {
    r.source = info.bstrSource ? info.bstrSource : L"";
    r.description = info.bstrDescription ? info.bstrDescription : L"";
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  IActiveScriptError64* error64 = nullptr;
  LONG column = 0;
  // Context and line come only through the 64-bit error interface; the column is read and then
  // discarded.
  if (SUCCEEDED(error->QueryInterface(IID_IActiveScriptError64, reinterpret_cast<void**>(&error64)))) {
    error64->GetSourcePosition64(&r.context, &r.line, &column);
    error64->Release();
  }
  BSTR text = nullptr;
  if (SUCCEEDED(error->GetSourceLineText(&text)) && text) r.lineText = text;
  SysFreeString(text);
  errors.push_back(r);
  return S_OK;
}

IActiveScript* NewVantraEngine() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dll(path, n);
  // Puts the library beside the running executable. If the path had no separator, find_last_of
  // gives npos, npos + 1 is 0, and only the library name remains.
  dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + vantra::kVantraScriptDll;
  HMODULE module = LoadLibraryW(dll.c_str());
  if (!module) return nullptr;
  typedef HRESULT(STDAPICALLTYPE * GetClassObject)(REFCLSID, REFIID, void**);
  auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
  IClassFactory* factory = nullptr;
  // Uses the library's class factory directly, so no registry entry is needed.
  if (!get || FAILED(get(vantra::CLSID_VantraScript, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
    return nullptr;
  IActiveScript* engine = nullptr;
  // The result is unchecked, so a failed creation leaves engine null, which callers treat as
  // unavailable.
  factory->CreateInstance(nullptr, IID_IActiveScript, reinterpret_cast<void**>(&engine));
  factory->Release();
  return engine;
}
