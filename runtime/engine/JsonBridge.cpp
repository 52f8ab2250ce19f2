// JSONParse through Dovrix.dll, loaded when a script first parses JSON (so that compiled
// programs that never do need no Dovrix.dll beside them). The document becomes the language's
// own values.
#include <cstdio>

#include "DovrixAccess.h"
#include "EngineHost.h"

namespace vantra {
namespace {

// Signatures of the entry points looked up by ordinal below.
typedef HRESULT(WINAPI* ParseFunction)(DWORD, const wchar_t*, UINT, IJSONValue**);
typedef unsigned(WINAPI* LengthFunction)(RStr);
typedef void(WINAPI* ReleaseFunction)(RStr);

// parse stays null unless all three entry points were found, so parse alone tells whether JSON can
// be read.
struct CDovrix {
  ParseFunction parse = nullptr;
  LengthFunction length = nullptr;
  ReleaseFunction release = nullptr;
  // Set by the first Load, so later calls only repeat its result and a failed load is not retried.
  bool tried = false;

  bool Load() {
    if (tried) return parse != nullptr;
    tried = true;
    // Beside this program, else beside the registered engine (a compiled program is usually
    // elsewhere), else wherever the system finds it.
    // The altered search path finds Dovrix.dll's own KorrelCore.dll beside it (a DLL host's
    // folder is not searched for it).
    HMODULE dovrix = LoadLibraryExW((ModuleFolder() + L"Dovrix.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    std::wstring engine = RegisteredEngineFolder();
    if (!dovrix && !engine.empty()) dovrix = LoadLibraryW((engine + L"Dovrix.dll").c_str());
    if (!dovrix) dovrix = LoadLibraryW(L"Dovrix.dll");
    // KorrelCore.dll is only looked up, not loaded: it is found when loading Dovrix.dll brought it
    // in, and otherwise Load fails.
    HMODULE korrel = GetModuleHandleW(L"KorrelCore.dll");
    if (!dovrix || !korrel) return false;
    parse = ProcAs<ParseFunction>(GetProcAddress(dovrix, MAKEINTRESOURCEA(5)));
    length = ProcAs<LengthFunction>(GetProcAddress(korrel, MAKEINTRESOURCEA(5)));
    release = ProcAs<ReleaseFunction>(GetProcAddress(korrel, MAKEINTRESOURCEA(6)));
    // Any missing export clears parse, so a partial set is never used.
    if (!parse || !length || !release) parse = nullptr;
    return parse != nullptr;
  }

  // Copies the string's length() UTF-16 units and then releases it, so the RStr must not be used
  // after this call.
  std::u16string Take(RStr s) {
    std::u16string text(reinterpret_cast<const char16_t*>(RStrChars(s)), length(s));
    release(s);
    return text;
  }

  // Builds the language value for one node, recursing into array items and object members; the
  // node's own reference stays with the caller.
  HRESULT Convert(CVm& vm, IJSONValue* v, Value* out) {
    DVX_KIND kind;
    HRESULT hr = v->GetKind(&kind);
    if (FAILED(hr)) return hr;
    switch (kind) {
      case DVX_KIND_NULL: *out = Value(); return S_OK;
      case DVX_KIND_BOOLEAN: {
        bool b = false;
        hr = v->GetBoolean(&b);
        *out = Value::Bool(b);
        return hr;
      }
      case DVX_KIND_NUMBER: {
        RStr text = 0;
        if (FAILED(hr = v->GetNumberText(&text))) return hr;
        std::u16string t = Take(text);
        // The number's text decides the kind: "42" has no '.', 'e' or 'E' and becomes Int 42 when
        // GetInteger succeeds, while "1e3" becomes Double 1000 though it is whole.
        bool real = t.find_first_of(u".eE") != std::u16string::npos;
        LONGLONG i;
        if (!real && SUCCEEDED(v->GetInteger(&i))) {
          *out = Value::Int(i);
          return S_OK;
        }
        double d = 0;
        hr = v->GetNumber(&d);
        *out = Value::Double(d);
        return hr;
      }
      case DVX_KIND_STRING: {
        RStr s = 0;
        if (FAILED(hr = v->GetString(&s))) return hr;
        *out = vm.Str(Take(s));
        return S_OK;
      }
      case DVX_KIND_ARRAY: {
        IJSONArray* arr = nullptr;
        if (FAILED(hr = v->GetArray(&arr))) return hr;
        GcArray* result = vm.NewArray();
        *out = Value::Object(VK_ARRAY, result);
        ULONGLONG n = arr->Count();
        // The loop stops at the first failed HRESULT, which is returned.
        for (ULONGLONG k = 0; k < n && SUCCEEDED(hr); ++k) {
          IJSONValue* item = nullptr;
          if (SUCCEEDED(hr = arr->GetValue(k, &item))) {
            Value converted;
            hr = Convert(vm, item, &converted);
            item->Release();
            result->items.push_back(converted);
          }
        }
        arr->Release();
        return hr;
      }
      case DVX_KIND_OBJECT: {
        IJSONObject* obj = nullptr;
        if (FAILED(hr = v->GetObject(&obj))) return hr;
        GcMap* result = vm.NewMap();
        *out = Value::Object(VK_MAP, result);
        ULONGLONG n = obj->Count();
        for (ULONGLONG k = 0; k < n && SUCCEEDED(hr); ++k) {
          RStr name = 0;
          IJSONValue* item = nullptr;
          if (FAILED(hr = obj->GetMemberName(k, &name))) break;
          Value key = vm.Str(Take(name));
          if (SUCCEEDED(hr = obj->GetMemberValue(k, &item))) {
            Value converted;
            hr = Convert(vm, item, &converted);
            item->Release();
            *result->Insert(key) = converted;
          }
        }
        obj->Release();
        return hr;
      }
    }
    return E_UNEXPECTED;
  }
};

CDovrix& Dovrix() {
  // Loaded inside the static's own initialisation, which is guarded: the in-process engine may
  // parse JSON on several threads at once.
  static CDovrix d = [] {
    CDovrix loaded;
    loaded.Load();
    return loaded;
  }();
  return d;
}

}  // namespace

int CEngineHost::JsonParse(CVm& vm, const std::u16string& text, Value* result) {
  CDovrix& d = Dovrix();
  if (!d.Load()) return vm.Error("JSONParse: Dovrix.dll is not available");
  IJSONValue* value = nullptr;
  HRESULT hr = d.parse(0, WideChars(text), UINT(text.size()), &value);
  if (FAILED(hr)) {
    // Known parse failures get a readable reason, any other code reads "cannot parse", and the
    // HRESULT is appended in hex either way.
    const char* reason = hr == DVX_E_SYNTAX      ? "not valid JSON text"
                         : hr == DVX_E_TOO_DEEP  ? "nested too deeply"
                         : hr == DVX_E_DUPLICATE ? "an object has two members of one name"
                                                 : "cannot parse";
    return vm.Error("JSONParse: %s (0x%08lX)", reason, static_cast<unsigned long>(hr));
  }
  hr = d.Convert(vm, value, result);
  // The tree is released whether or not conversion succeeded.
  value->Release();
  if (FAILED(hr)) return vm.Error("JSONParse: cannot read the document (0x%08lX)", static_cast<unsigned long>(hr));
  return ST_OK;
}

// *value is nulled first so it stays null when the DLL is unavailable; on success the caller must
// Release it.
HRESULT DovrixParse(const std::u16string& text, IJSONValue** value) {
  *value = nullptr;
  CDovrix& d = Dovrix();
  if (!d.Load()) return E_NOINTERFACE;
  return d.parse(0, WideChars(text), UINT(text.size()), value);
}

// Lets other files turn an RStr into text, releasing it.
std::u16string DovrixTake(RStr s) { return Dovrix().Take(s); }

}  // namespace vantra
