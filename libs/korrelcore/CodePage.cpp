// Conversions between wide text and 8-bit text (ordinals 35 and 36).
#include "RStrBlock.h"

// Decodes in two calls to MultiByteToWideChar: the first, with no buffer, measures the wide
// length, the string is allocated at that length, and the second call fills it. Only code pages 0
// (ANSI) and 65001 (UTF-8) are accepted.
HRESULT RStrFromCodePage(unsigned int codePage, unsigned int count, const char* bytes, RStr* out) {
  if (!out) return E_POINTER;
  *out = 0;
  if (codePage != CP_ACP && codePage != CP_UTF8) return E_INVALIDARG;
  if (count && !bytes) return E_INVALIDARG;
  // The Windows conversion functions take int counts, so a count above 0x7FFFFFFF is refused
  // before the cast.
  if (count > 0x7FFFFFFF) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  int length = 0;
  if (count) {
    length = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(count), nullptr, 0);
    if (length <= 0) {
      DWORD error = GetLastError();
      // A measuring call that fails may leave the last error at 0; the fallback code keeps the
      // result a failure.
      return HRESULT_FROM_WIN32(error ? error : ERROR_NO_UNICODE_TRANSLATION);
    }
  }
  void* chars = nullptr;
  HRESULT hr = AllocateCounted(static_cast<unsigned int>(length), sizeof(wchar_t), out, &chars);
  // For zero bytes the empty string from AllocateCounted is the result, and no conversion runs.
  if (FAILED(hr) || !count) return hr;
  MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(count), static_cast<wchar_t*>(chars), length);
  return S_OK;
}

// Same measure, allocate and fill order as RStrFromCodePage, with WideCharToMultiByte into the
// ANSI code page; the handle holds one byte per unit.
HRESULT RStrToAnsi(unsigned int length, const wchar_t* chars, RStr* out) {
  if (!out) return E_POINTER;
  *out = 0;
  if (length && !chars) return E_INVALIDARG;
  if (length > 0x7FFFFFFF) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  int bytes = 0;
  if (length) {
    bytes = WideCharToMultiByte(CP_ACP, 0, chars, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
      DWORD error = GetLastError();
      return HRESULT_FROM_WIN32(error ? error : ERROR_NO_UNICODE_TRANSLATION);
    }
  }
  void* text = nullptr;
  HRESULT hr = AllocateCounted(static_cast<unsigned int>(bytes), sizeof(char), out, &text);
  if (FAILED(hr) || !length) return hr;
  WideCharToMultiByte(CP_ACP, 0, chars, static_cast<int>(length), static_cast<char*>(text), bytes, nullptr, nullptr);
  return S_OK;
}
