/*
 * Loads VantraParser.dll beside the engine, calls its compile export with a byte sink for the
 * output and a status object, and swaps the compiled bytes into the caller's vector on success.
 * The status object collects error lines as they are reported and answers the compiler's
 * debug-names query.
 */
#include "ScriptCompiler.h"

#include <objidl.h>

#include "ByteSink.h"
#include "EngineHost.h"
#include "VantraParser.h"

namespace vantra {
namespace {

class CErrorCollector : public IVantraCompilerStatus {
 public:
  explicit CErrorCollector(bool debugNames) : debugNames_(debugNames) {}
  std::wstring text;
  void STDMETHODCALLTYPE BeginFile(const wchar_t*) override {}
  void STDMETHODCALLTYPE EndCompile(HRESULT) override {}
  void STDMETHODCALLTYPE ReportError(HRESULT code, int line, const wchar_t* file, const wchar_t* message) override {
    wchar_t buf[64];
    text += file ? file : L"";
    if (line > 0) {
      wsprintfW(buf, L"(%d)", line);
      text += buf;
    }
    text += L": ";
    if (message && *message) {
      text += message;
    } else {
      wsprintfW(buf, L"error 0x%08lX", static_cast<unsigned long>(code));
      text += buf;
    }
    text += L"\n";
  }
  HRESULT STDMETHODCALLTYPE QueryOption(unsigned int id, unsigned int* value) override {
    if (id != VP_OPTION_DEBUG_NAMES) return E_NOTIMPL;
    *value = debugNames_ ? 1 : 0;
    return S_OK;
  }

 private:
  bool debugNames_;
};

}  // namespace

HRESULT CompileScript(const std::wstring& path, std::vector<uint8_t>* bytes, std::wstring* errors, bool debugNames) {
  errors->clear();
  std::wstring dll = ModuleFolder() + L"VantraParser.dll";
  HMODULE module = LoadLibraryW(dll.c_str());
  if (!module) {
    HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    *errors = L"cannot load the compiler " + dll + L"\n";
    return hr;
  }
  auto compile = ProcAs<CompileOperation>(GetProcAddress(module, MAKEINTRESOURCEA(1)));
  if (!compile) {
    *errors = L"the compiler " + dll + L" has no compile operation\n";
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  }
  CByteSink sink;
  CErrorCollector status(debugNames);
  HRESULT hr = compile(path.c_str(), 0, &sink, 0, &status, 0);
  if (FAILED(hr)) {
    *errors = status.text;
    // A failure the compiler did not report still gets one line, the path and the code.
    if (errors->empty()) {
      wchar_t buf[64];
      wsprintfW(buf, L": cannot compile (0x%08lX)\n", static_cast<unsigned long>(hr));
      *errors = path + buf;
    }
    return hr;
  }
  // Swapping hands over the buffer without a copy.
  bytes->swap(sink.bytes);
  return S_OK;
}

}  // namespace vantra
