/*
 * Wraps a copy of a ScriptErrorInfo in a COM object answering IActiveScriptError and its 64-bit
 * form, which the engine hands to the site's OnScriptError. Each getter reads the stored fields;
 * the two source-position calls differ only in the width of the context cookie, which the 32-bit
 * call truncates.
 */
#include "CScriptError.h"

#include <new>

#include "TComObject.h"

namespace vantra {
namespace {

// Every error carries the code of an exception raised inside a call (DISP_E_EXCEPTION).
constexpr SCODE kScriptErrorCode = DISP_E_EXCEPTION;

class CScriptError final : public TComObject<IActiveScriptError64> {
 public:
  explicit CScriptError(const ScriptErrorInfo& info) : info_(info) {}

  HRESULT STDMETHODCALLTYPE GetExceptionInfo(EXCEPINFO* info) override {
    if (!info) return E_POINTER;
    *info = EXCEPINFO();
    // The caller of GetExceptionInfo owns the BSTRs allocated here.
    info->bstrSource = SysAllocString(info_.source.c_str());
    info->bstrDescription = SysAllocString(info_.description.c_str());
    info->scode = kScriptErrorCode;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSourcePosition(DWORD* context, ULONG* line, LONG* column) override {
    // A null out-pointer is skipped rather than treated as an error.
    if (context) *context = DWORD(info_.context);
    if (line) *line = info_.line;
    if (column) *column = info_.column;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSourcePosition64(DWORDLONG* context, ULONG* line, LONG* column) override {
    if (context) *context = info_.context;
    if (line) *line = info_.line;
    if (column) *column = info_.column;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSourceLineText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = SysAllocString(info_.lineText.c_str());
    return *text ? S_OK : E_OUTOFMEMORY;
  }

 private:
  bool Answers(REFIID iid) const override { return iid == IID_IActiveScriptError || iid == IID_IActiveScriptError64; }
  ScriptErrorInfo info_;
};

}  // namespace

IActiveScriptError* NewScriptError(const ScriptErrorInfo& info) {
  // The new object starts with the single reference the caller owns; null means allocation failed.
  return new (std::nothrow) CScriptError(info);
}

}  // namespace vantra
