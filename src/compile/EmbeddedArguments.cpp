#include "EmbeddedArguments.h"
#include <shellapi.h>
#include <cwchar>

namespace {
HRESULT Append(CMemoryStream* text, const wchar_t* chars, size_t count) {
  if (count > 0x7FFFFFFF / sizeof(wchar_t)) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  ULONG written = 0;
  return text->Write(chars, static_cast<ULONG>(count * sizeof(wchar_t)), &written);
}

HRESULT AppendQuoted(CMemoryStream* text, const wchar_t* chars, bool quoted) {
  HRESULT hr = quoted ? Append(text, L"\"", 1) : S_OK;
  if (SUCCEEDED(hr)) hr = Append(text, chars, wcslen(chars));
  if (SUCCEEDED(hr) && quoted) hr = Append(text, L"\"", 1);
  return hr;
}
}  // namespace

HRESULT BuildEmbeddedArguments(const wchar_t* sourcePath, const wchar_t* arguments, CMemoryStream* text) {
  if (!sourcePath || !text) return E_INVALIDARG;
  HRESULT hr = AppendQuoted(text, sourcePath, true);
  if (FAILED(hr) || !arguments || !arguments[0]) return hr;
  int count = 0;
  wchar_t** list = CommandLineToArgvW(arguments, &count);
  if (!list) return E_OUTOFMEMORY;
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    hr = Append(text, L" ", 1);
    if (SUCCEEDED(hr)) hr = AppendQuoted(text, list[i], wcspbrk(list[i], L" \t") != nullptr);
  }
  LocalFree(list);
  return hr;
}
