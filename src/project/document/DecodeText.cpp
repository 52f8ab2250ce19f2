/*
 * Turns raw bytes, or a whole file, into a malloc'd, NUL-terminated wide-character string.
 * DecodeText asks DetectTextForm for the encoding and mark length, skips the mark, and sends
 * UTF-16 to a byte-order copy and UTF-8 or ANSI to MultiByteToWideChar, with a direct widening
 * path for all-ASCII bytes. ReadTextFile reads the file into a scratch buffer, closes it, then
 * hands the bytes to DecodeText. On every failure through DecodeText, *text is left null and
 * *length zero.
 */
#include "DecodeText.h"
#include <cstdlib>
#include <cstring>
#include "HResult.h"
#include "TextDecode.h"

namespace {
// Room for length units plus the terminator; length zero still yields a one-unit empty string. The
// sum is taken in size_t, not UINT32.
HRESULT Allocate(UINT32 length, wchar_t** text) {
  *text = static_cast<wchar_t*>(malloc((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
  if (!*text) return E_OUTOFMEMORY;
  (*text)[length] = 0;
  return S_OK;
}

HRESULT DecodeUtf16(const BYTE* bytes, UINT32 count, bool bigEndian, wchar_t** text, UINT32* length) {
  // An odd byte count cannot be whole UTF-16 units; LoadDocument turns this error code into its
  // UTF-16 message.
  if (count % 2) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  // Two bytes per unit, e.g. 10 bytes give 5 units.
  UINT32 n = count / 2;
  HRESULT hr = Allocate(n, text);
  if (FAILED(hr)) return hr;
  // The terminator at index n was already written by Allocate.
  vantra::CopyUtf16Units(bytes, count, bigEndian, reinterpret_cast<char16_t*>(*text));
  *length = n;
  return S_OK;
}

// Most scripts are plain ASCII, which reads the same in UTF-8 and every ANSI code page: widened
// directly, without the converter's round of counting and converting (Find in Files reads
// thousands of files; under Wine the converter took about as long as reading them).
bool IsAscii(const BYTE* bytes, UINT32 count) {
  // OR-ing every byte leaves the high bit set exactly when some byte is 0x80 or above; empty input
  // gives 0 and counts as ASCII.
  BYTE any = 0;
  for (UINT32 i = 0; i < count; ++i) any |= bytes[i];
  return any < 0x80;
}

HRESULT DecodeMultiByte(const BYTE* bytes, UINT32 count, UINT codePage, DWORD flags, wchar_t** text, UINT32* length) {
  // Checked before the counts are cast to int below, where a larger count would turn negative.
  if (count > kMaxWholeFileBytes) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
  // Empty input also takes this path, so a zero count never reaches the converter.
  if (IsAscii(bytes, count)) {
    HRESULT hr = Allocate(count, text);
    if (FAILED(hr)) return hr;
    // Each byte below 0x80 is its own UTF-16 unit, e.g. 0x41 becomes L'A'.
    for (UINT32 i = 0; i < count; ++i) (*text)[i] = bytes[i];
    *length = count;
    return S_OK;
  }
  const char* source = reinterpret_cast<const char*>(bytes);
  int n = 0;
  if (count) {
    // With a null output buffer the converter returns the units needed; zero or less means failure
    // with the last error set.
    n = MultiByteToWideChar(codePage, flags, source, static_cast<int>(count), nullptr, 0);
    if (n <= 0) return HResultFromLastError();
  }
  HRESULT hr = Allocate(static_cast<UINT32>(n), text);
  if (FAILED(hr)) return hr;
  // A second call fills the buffer; a short result frees it so the caller never gets partial text.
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
  // bytes may be null only when count is zero.
  if (!text || !length || (count && !bytes)) return E_INVALIDARG;
  *text = nullptr;
  *length = 0;
  vantra::TextForm form = vantra::DetectTextForm(bytes, count);
  // With no mark, markLength is zero and rest is bytes itself.
  const BYTE* rest = bytes + form.markLength;
  UINT32 restCount = count - static_cast<UINT32>(form.markLength);
  switch (form.encoding) {
    case vantra::TextEncoding::kUtf16Le: return DecodeUtf16(rest, restCount, false, text, length);
    case vantra::TextEncoding::kUtf16Be: return DecodeUtf16(rest, restCount, true, text, length);
    // After a mark, broken sequences become the converter's replacement characters.
    case vantra::TextEncoding::kUtf8: return DecodeMultiByte(rest, restCount, CP_UTF8, 0, text, length);
    // ANSI decoding below uses the whole buffer, bytes and count, not rest, and asks for
    // precomposed characters.
    case vantra::TextEncoding::kAnsi: break;
  }
  return DecodeMultiByte(bytes, count, CP_ACP, MB_PRECOMPOSED, text, length);
}

HRESULT ReadTextFile(const wchar_t* path, wchar_t** text, UINT32* length) {
  if (!text || !length) return E_INVALIDARG;
  *text = nullptr;
  *length = 0;
  // FILE_SHARE_READ lets others read the file while it is open here, but not write it.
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
    // An empty file still gets a non-null two-byte buffer rather than malloc(0).
    bytes = static_cast<BYTE*>(malloc(wanted ? wanted : 2));
    if (!bytes) hr = E_OUTOFMEMORY;
    // ReadFile may return fewer bytes than asked, so reading repeats until wanted bytes are in; a
    // failure sets hr and ends the loop.
    while (SUCCEEDED(hr) && total < wanted) {
      DWORD read = 0;
      if (!ReadFile(file, bytes + total, wanted - total, &read, nullptr)) hr = HResultFromLastError();
      else if (read == 0) break;  // the file shrank meanwhile: take what is there
      total += read;
    }
  }
  // The handle is closed before decoding, so it is not held during conversion.
  CloseHandle(file);
  // total can be below the size reported if the file shrank while being read.
  if (SUCCEEDED(hr)) hr = DecodeText(bytes, total, text, length);
  free(bytes);
  return hr;
}
