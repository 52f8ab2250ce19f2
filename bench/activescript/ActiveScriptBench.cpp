// One engine per request, as a web server runs pages: create the engine, give it a Response
// object, parse the page's script, run it, close it. VantraScript.dll (loaded beside this
// program) against Wine's JScript on the same pages, in the same run.
//   activescript_bench.exe [runs]
#include <windows.h>
#include <initguid.h>
#include <activscp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "VantraScriptClass.h"

namespace {

// {F414C260-6AC0-11CF-B6D1-00AA00BBBB58}
const CLSID kJScript = {0xf414c260, 0x6ac0, 0x11cf, {0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58}};

// Response.Write collects the page; Request.Body gives a posted JSON body.
class CPageObjects final : public IDispatch {
 public:
  // Text of every Write call, appended in order; RunOnce copies it out after the engine has
  // closed.
  std::wstring written;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = (iid == IID_IUnknown || iid == IID_IDispatch) ? static_cast<IDispatch*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  // The counts are fixed values: the object lives on RunOnce's stack, so its lifetime is that
  // scope, and Release never deletes it.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Case-insensitive, and only the first name is looked at: Write maps to 1, Body to 2, and any
  // other name fails with DISP_E_UNKNOWNNAME.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    if (_wcsicmp(names[0], L"Write") == 0) { ids[0] = 1; return S_OK; }
    if (_wcsicmp(names[0], L"Body") == 0) { ids[0] = 2; return S_OK; }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  // The flags are not checked, so a property get and a method call on the same DISPID are served
  // alike; both named items reach this one object.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    // Write needs exactly one argument, converted to a string first, so Response.Write(42) appends
    // "42"; a value that cannot be converted is dropped while the call still succeeds.
    if (id == 1 && p->cArgs == 1) {
      VARIANT text;
      VariantInit(&text);
      if (SUCCEEDED(VariantChangeType(&text, &p->rgvarg[0], 0, VT_BSTR))) written += text.bstrVal;
      VariantClear(&text);
      return S_OK;
    }
    // Body returns a new BSTR on each call, owned by the caller; its items 1 to 10 sum to 55, the
    // total the JSON API page writes.
    if (id == 2 && result) {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(L"{\"name\":\"Ada\",\"items\":[1,2,3,4,5,6,7,8,9,10]}");
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};

class CSite final : public IActiveScriptSite {
 public:
  IDispatch* objects = nullptr;
  // Counted by OnScriptError for parse and run errors alike; any nonzero count makes RunOnce
  // report the request as failed.
  int errors = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = (iid == IID_IUnknown || iid == IID_IActiveScriptSite) ? static_cast<IActiveScriptSite*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetLCID(LCID* lcid) override { *lcid = LOCALE_USER_DEFAULT; return S_OK; }
  // The item name and mask are ignored: Response and Request both get the same object, and no type
  // information is given.
  HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR, DWORD, IUnknown** item, ITypeInfo** type) override {
    if (type) *type = nullptr;
    *item = objects;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError*) override { ++errors; return S_OK; }
  HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }
};

// A page in both dialects: vantra goes to VantraScript, jscript to JScript. For hello and the
// table the two texts are identical.
struct TPage {
  const char* name;
  const wchar_t* vantra;
  const wchar_t* jscript;
};

// The JSON API page differs: VantraScript uses JSONParse, JSONFormat and for (var n : ...), while
// the JScript text parses the body with eval and builds the JSON string by hand.
const TPage kPages[] = {
    {"hello", L"Response.Write(\"Hello, world\");", L"Response.Write(\"Hello, world\");"},
    {"table of 100 rows",
     L"Response.Write(\"<table>\");\nfor (var i = 0; i < 100; i++) Response.Write(\"<tr><td>\" + i + \"</td><td>\" + "
     L"(i * i) + \"</td></tr>\");\nResponse.Write(\"</table>\");",
     L"Response.Write(\"<table>\");\nfor (var i = 0; i < 100; i++) Response.Write(\"<tr><td>\" + i + \"</td><td>\" + "
     L"(i * i) + \"</td></tr>\");\nResponse.Write(\"</table>\");"},
    {"JSON API",
     L"var doc = JSONParse(Request.Body);\nvar total = 0;\nfor (var n : doc[\"items\"]) total += n;\n"
     L"Response.Write(JSONFormat({\"hello\": doc[\"name\"], \"total\": total}));",
     L"var doc = eval(\"(\" + Request.Body + \")\");\nvar total = 0;\nfor (var i = 0; i < doc.items.length; i++) "
     L"total += doc.items[i];\nResponse.Write(\"{\\\"hello\\\":\\\"\" + doc.name + \"\\\",\\\"total\\\":\" + total + "
     L"\"}\");"},
};

typedef HRESULT(STDAPICALLTYPE* GetClassObjectFn)(REFCLSID, REFIID, void**);

// A non-null factory selects VantraScript, and null selects JScript through COM. The engine
// pointer starts null, so a creation that leaves it untouched yields null, which RunOnce reports
// as -1.
IActiveScript* NewEngine(IClassFactory* vantra) {
  IActiveScript* engine = nullptr;
  if (vantra) vantra->CreateInstance(nullptr, IID_IActiveScript, reinterpret_cast<void**>(&engine));
  else CoCreateInstance(kJScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript, reinterpret_cast<void**>(&engine));
  return engine;
}

// One request: returns its milliseconds, or -1 when the page failed.
double RunOnce(IClassFactory* vantra, const wchar_t* script, std::wstring* written) {
  // The clock starts before the objects and the engine exist, so each time covers the whole
  // request: create, site, items, parse, run and close.
  auto start = std::chrono::steady_clock::now();
  CPageObjects objects;
  CSite site;
  site.objects = &objects;
  IActiveScript* engine = NewEngine(vantra);
  if (!engine) return -1;
  IActiveScriptParse* parse = nullptr;
  engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&parse));
  engine->SetScriptSite(&site);
  parse->InitNew();
  // The named items are added before the text is parsed, so the script's references to Response
  // and Request resolve to the site's object.
  engine->AddNamedItem(L"Response", SCRIPTITEM_ISVISIBLE);
  engine->AddNamedItem(L"Request", SCRIPTITEM_ISVISIBLE);
  parse->ParseScriptText(script, nullptr, nullptr, nullptr, 0, 0, 0, nullptr, nullptr);
  // Connecting runs the parsed global code; the page's Write calls happen here.
  engine->SetScriptState(SCRIPTSTATE_CONNECTED);
  engine->Close();
  parse->Release();
  engine->Release();
  // The clock stops before the written text is copied, so the copy is not timed.
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  *written = objects.written;
  return site.errors ? -1 : ms;
}

void Measure(const char* engineName, IClassFactory* vantra, const TPage& page, int runs) {
  std::vector<double> times;
  std::wstring written;
  // Twenty untimed runs come first and their results are dropped, so loading and first-use costs
  // stay out of the figures.
  for (int i = 0; i < 20; ++i) RunOnce(vantra, vantra ? page.vantra : page.jscript, &written);  // warm up
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    double ms = RunOnce(vantra, vantra ? page.vantra : page.jscript, &written);
    if (ms < 0) {
      std::printf("%-12s %-18s failed\n", engineName, page.name);
      return;
    }
    times.push_back(ms);
  }
  double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // After sorting, the median is at half the count and p99 at 99 percent of it: with 2000 runs
  // these are indexes 1000 and 1980, and with 10 runs, 5 and 9, the slowest.
  std::sort(times.begin(), times.end());
  // The character count is that of the last request only, since written is overwritten on every
  // run.
  std::printf("%-12s %-18s %8.0f runs/s  median %.3f ms  p99 %.3f ms  (%u characters written)\n", engineName,
              page.name, runs / total, times[times.size() / 2], times[times.size() * 99 / 100],
              unsigned(written.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument reads as 0 and is raised to the minimum of 10, which keeps the p99
  // index inside the vector.
  int runs = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (runs < 10) runs = 10;
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dll(path, n);
  // The DLL is taken from beside this executable, its path cut after the last slash. With no
  // slash, npos + 1 wraps to 0 and the bare name is used.
  dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + vantra::kVantraScriptDll;
  HMODULE module = LoadLibraryW(dll.c_str());
  // DllGetClassObject is called directly, so the engine's class need not be registered with COM.
  auto get = module ? reinterpret_cast<GetClassObjectFn>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")))
                    : nullptr;
  IClassFactory* factory = nullptr;
  if (!get || FAILED(get(vantra::CLSID_VantraScript, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    std::printf("cannot load %ls\n", dll.c_str());
    return 1;
  }
  std::printf("one engine per request, %d requests per row (create, site, items, parse, run, close)\n", runs);
  for (const TPage& page : kPages) {
    Measure("VantraScript", factory, page, runs);
    Measure("JScript", nullptr, page, runs);
  }
  factory->Release();
  CoUninitialize();
  return 0;
}
