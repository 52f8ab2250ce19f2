#include "EmbeddedArguments.h"
#include <shellapi.h>
#include <cstdlib>
#include <cwchar>

namespace {
HRESULT Append(CMemoryStream* text, const wchar_t* chars, size_t count) {
  if (count > 0x7FFFFFFF / sizeof(wchar_t)) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  ULONG written = 0;
  return text->Write(chars, static_cast<ULONG>(count * sizeof(wchar_t)), &written);
}

HRESULT AppendBackslashes(CMemoryStream* text, size_t count) {
  HRESULT hr = S_OK;
  for (size_t i = 0; i < count && SUCCEEDED(hr); ++i) hr = Append(text, L"\\", 1);
  return hr;
}

// One argument written so that the ordinary splitting rules give it back unchanged: an empty
// one or one with a blank or a quote goes in quotes, a quote is escaped, and the backslashes
// before a quote (the argument's own, or the closing one) are doubled.
HRESULT AppendArgument(CMemoryStream* text, const wchar_t* chars) {
  size_t length = wcslen(chars);
  if (length > 0 && !wcspbrk(chars, L" \t\n\v\"")) return Append(text, chars, length);
  HRESULT hr = Append(text, L"\"", 1);
  size_t backslashes = 0;
  for (size_t i = 0; i < length && SUCCEEDED(hr); ++i) {
    if (chars[i] == L'\\') {
      ++backslashes;
      continue;
    }
    if (chars[i] == L'"') {
      hr = AppendBackslashes(text, backslashes * 2 + 1);
    } else {
      hr = AppendBackslashes(text, backslashes);
    }
    backslashes = 0;
    if (SUCCEEDED(hr)) hr = Append(text, chars + i, 1);
  }
  if (SUCCEEDED(hr)) hr = AppendBackslashes(text, backslashes * 2);
  if (SUCCEEDED(hr)) hr = Append(text, L"\"", 1);
  return hr;
}
}  // namespace

HRESULT BuildEmbeddedArguments(const wchar_t* sourcePath, const wchar_t* arguments, CMemoryStream* text) {
  if (!sourcePath || !text) return E_INVALIDARG;
  // The path holds no quote (Windows names cannot), so plain quotes keep it whole.
  HRESULT hr = Append(text, L"\"", 1);
  if (SUCCEEDED(hr)) hr = Append(text, sourcePath, wcslen(sourcePath));
  if (SUCCEEDED(hr)) hr = Append(text, L"\"", 1);
  if (FAILED(hr) || !arguments || !arguments[0]) return hr;
  // CommandLineToArgvW reads its first word as a program name, without escapes; a placeholder
  // in that place puts every typed argument under the ordinary rules, as the engines read them.
  size_t typedLength = wcslen(arguments);
  wchar_t* line = static_cast<wchar_t*>(malloc((typedLength + 3) * sizeof(wchar_t)));
  if (!line) return E_OUTOFMEMORY;
  line[0] = L'x';
  line[1] = L' ';
  wmemcpy(line + 2, arguments, typedLength + 1);
  int count = 0;
  wchar_t** list = CommandLineToArgvW(line, &count);
  free(line);
  if (!list) return E_OUTOFMEMORY;
  for (int i = 1; i < count && SUCCEEDED(hr); ++i) {
    hr = Append(text, L" ", 1);
    if (SUCCEEDED(hr)) hr = AppendArgument(text, list[i]);
  }
  LocalFree(list);
  return hr;
}
