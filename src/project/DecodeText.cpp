#include "DecodeText.h"
#include <cstdlib>
#include <cstring>
#include "HResult.h"

namespace {
HRESULT Allocate(UINT32 length, wchar_t** text) {
  *text = static_cast<wchar_t*>(malloc((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
  if (!*text) return E_OUTOFMEMORY;
  (*text)[length] = 0;
  return S_OK;
}

HRESULT DecodeUtf16(const BYTE* bytes, UINT32 count, bool bigEndian, wchar_t** text, UINT32* length) {
  if (count % 2) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  UINT32 n = count / 2;
  HRESULT hr = Allocate(n, text);
  if (FAILED(hr)) return hr;
  memcpy(*text, bytes, count);
  if (bigEndian) {
    for (UINT32 i = 0; i < n; ++i) {
      wchar_t c = (*text)[i];
      (*text)[i] = static_cast<wchar_t>((c >> 8) | (c << 8));
    }
  }
  *length = n;
  return S_OK;
}

// True when the bytes are well-formed UTF-8 (no overlong forms, no encoded surrogates, nothing
// above U+10FFFF, no sequence cut short) and at least one of them is not ASCII. Text without a
// mark that passes is far more likely UTF-8 than ANSI: ANSI text with accents almost never forms
// valid multi-byte sequences, while reading UTF-8 as ANSI would garble every such character and
// the next save would write the garbled form back.
bool IsNonAsciiUtf8(const BYTE* bytes, UINT32 count) {
  bool nonAscii = false;
  UINT32 i = 0;
  while (i < count) {
    BYTE lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    nonAscii = true;
    UINT32 trail;
    BYTE low = 0x80, high = 0xBF;  // the allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      if (lead == 0xE0) low = 0xA0;         // shorter forms are overlong
      else if (lead == 0xED) high = 0x9F;   // D800-DFFF are surrogates, never characters
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      if (lead == 0xF0) low = 0x90;
      else if (lead == 0xF4) high = 0x8F;   // nothing above U+10FFFF
    } else {
      return false;  // a stray continuation byte, an overlong C0/C1 lead, or F5-FF
    }
    if (count - i - 1 < trail) return false;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (UINT32 k = 2; k <= trail; ++k)
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
    i += trail + 1;
  }
  return nonAscii;
}

HRESULT DecodeMultiByte(const BYTE* bytes, UINT32 count, UINT codePage, DWORD flags, wchar_t** text, UINT32* length) {
  if (count > kMaxWholeFileBytes) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  const char* source = reinterpret_cast<const char*>(bytes);
  int n = 0;
  if (count) {
    n = MultiByteToWideChar(codePage, flags, source, static_cast<int>(count), nullptr, 0);
    if (n <= 0) return HResultFromLastError();
  }
  HRESULT hr = Allocate(static_cast<UINT32>(n), text);
  if (FAILED(hr)) return hr;
  if (n && MultiByteToWideChar(codePage, flags, source, static_cast<int>(count), *text, n) != n) {
    hr = HResultFromLastError();
    free(*text);
    *text = nullptr;
    return hr;
  }
  *length = static_cast<UINT32>(n);
  return S_OK;
}
}  // namespace

HRESULT DecodeText(const BYTE* bytes, UINT32 count, wchar_t** text, UINT32* length) {
  if (!text || !length || (count && !bytes)) return E_INVALIDARG;
  *text = nullptr;
  *length = 0;
  if (count >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return DecodeUtf16(bytes + 2, count - 2, false, text, length);
  if (count >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return DecodeUtf16(bytes + 2, count - 2, true, text, length);
  if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    return DecodeMultiByte(bytes + 3, count - 3, CP_UTF8, 0, text, length);
  if (IsNonAsciiUtf8(bytes, count)) return DecodeMultiByte(bytes, count, CP_UTF8, 0, text, length);
  return DecodeMultiByte(bytes, count, CP_ACP, MB_PRECOMPOSED, text, length);
}

HRESULT ReadTextFile(const wchar_t* path, wchar_t** text, UINT32* length) {
  if (!text || !length) return E_INVALIDARG;
  *text = nullptr;
  *length = 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HResultFromLastError();
  HRESULT hr = S_OK;
  LARGE_INTEGER size{};
  BYTE* bytes = nullptr;
  DWORD total = 0;
  if (!GetFileSizeEx(file, &size)) {
    hr = HResultFromLastError();
  } else if (size.QuadPart > kMaxWholeFileBytes) {
    hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  } else {
    DWORD wanted = static_cast<DWORD>(size.QuadPart);
    bytes = static_cast<BYTE*>(malloc(wanted ? wanted : 2));
    if (!bytes) hr = E_OUTOFMEMORY;
    while (SUCCEEDED(hr) && total < wanted) {
      DWORD read = 0;
      if (!ReadFile(file, bytes + total, wanted - total, &read, nullptr)) hr = HResultFromLastError();
      else if (read == 0) break;  // the file shrank meanwhile: take what is there
      total += read;
    }
  }
  CloseHandle(file);
  if (SUCCEEDED(hr)) hr = DecodeText(bytes, total, text, length);
  free(bytes);
  return hr;
}
