/*
 * Turns the dialog's fields into WinHTTP request parts, and a received response into the text the
 * dialog shows. SplitWebUrl and BuildObjectName split the URL into host, port and an object name
 * that carries the query, and BuildRequestHeaders writes the header block as wide text.
 * FormatResponseText decodes text types in their charset and renders other types with
 * KcRenderBody. It then appends a count of the bytes that were not shown. Streams count bytes, so
 * character counts are scaled by sizeof(wchar_t).
 */
#include "WebRequestText.h"
#include "AsciiNoCase.h"
#include "HResult.h"
#include "ResponseCharset.h"

namespace {

bool IsSpace(wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r' || c == L' '; }

HRESULT AppendWide(CMemoryStream* stream, const wchar_t* text, size_t characters) {
  if (!characters) return S_OK;
  // Caps the count so that its byte size, at most 0x7FFFFFFE, fits the UINT32 that AppendSpace
  // takes.
  if (characters > 0x3FFFFFFF) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  BYTE* space = nullptr;
  HRESULT hr = stream->AppendSpace(static_cast<UINT32>(characters * sizeof(wchar_t)), &space);
  if (FAILED(hr)) return hr;
  memcpy(space, text, characters * sizeof(wchar_t));
  return S_OK;
}

HRESULT AppendHeaderLine(CMemoryStream* stream, const wchar_t* name, const wchar_t* value) {
  RStr line = 0;
  HRESULT hr = RStrFormat(&line, L"%ls: %ls\r\n", name, value ? value : L"");
  if (FAILED(hr)) return hr;
  hr = AppendWide(stream, RStrChars(line), RStrLength(line));
  RStrRelease(line);
  return hr;
}

// Appends "\r\n<n> bytes not shown\r\n".
HRESULT AppendNotShown(CMemoryStream* stream, UINT64 notShown) {
  wchar_t line[48];
  // 48 characters hold the 20 digits of the largest UINT64, the 20 characters of text and the NUL.
  int n = wsprintfW(line, L"\r\n%I64u bytes not shown\r\n", notShown);
  return AppendWide(stream, line, static_cast<size_t>(n));
}

// Appends decoded text with every line break as CR LF, the only break a multi-line edit shows;
// a NUL, which would end the text the edit is given, shows as a replacement character.
HRESULT AppendShownText(CMemoryStream* stream, const wchar_t* text, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i < length; ++i) {
    wchar_t c = text[i];
    // Example: in "a\nb\r\nc\rd" the LF at 1 and the CR at 6 are lone and each becomes CR LF. The
    // pair at 3 and 4 is copied as it is.
    bool lone = (c == L'\n' && (i == 0 || text[i - 1] != L'\r')) ||
                (c == L'\r' && (i + 1 == length || text[i + 1] != L'\n'));
    if (!lone && c != L'\0') continue;
    HRESULT hr = AppendWide(stream, text + start, i - start);
    if (SUCCEEDED(hr)) hr = c ? AppendWide(stream, L"\r\n", 2) : AppendWide(stream, L"\uFFFD", 1);
    if (FAILED(hr)) return hr;
    start = i + 1;
  }
  return AppendWide(stream, text + start, length - start);
}

// Decodes into a new buffer the caller frees. UTF-16 comes in either order; a byte-order mark
// overrides the charset's order and is not shown.
HRESULT DecodeBytes(UINT codePage, const BYTE* bytes, UINT32 count, wchar_t** text, UINT32* units) {
  *text = nullptr;
  *units = 0;
  const bool utf16 = codePage == kCodePageUtf16Le || codePage == kCodePageUtf16Be;
  bool bigEndian = codePage == kCodePageUtf16Be;
  // Only UTF-16 is checked for a byte-order mark; a UTF-8 mark is decoded with the rest.
  if (utf16 && count >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    bigEndian = bytes[0] == 0xFE;
    bytes += 2;
    count -= 2;
  }
  // Whole units only, so an odd final byte is dropped: 7 bytes give 3 units.
  int length = utf16 ? static_cast<int>(count / 2)
                     : MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(count),
                                           nullptr, 0);
  // A length of 0 is S_OK with no text when there are no bytes or fewer than two UTF-16 bytes. For
  // any other code page it means the conversion failed.
  if (length <= 0) return count && !utf16 ? HResultFromLastError() : S_OK;
  wchar_t* decoded = static_cast<wchar_t*>(malloc(static_cast<size_t>(length) * sizeof(wchar_t)));
  if (!decoded) return E_OUTOFMEMORY;
  if (utf16) {
    for (int i = 0; i < length; ++i) {
      BYTE first = bytes[2 * i], second = bytes[2 * i + 1];
      decoded[i] = static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
  } else if (MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(count), decoded,
                                 length) != length) {
    free(decoded);
    return HResultFromLastError();
  }
  *text = decoded;
  *units = static_cast<UINT32>(length);
  return S_OK;
}

HRESULT AppendInCodePage(CMemoryStream* stream, UINT codePage, const BYTE* bytes, UINT32 count) {
  if (!count) return S_OK;
  wchar_t* text = nullptr;
  UINT32 units = 0;
  HRESULT hr = DecodeBytes(codePage, bytes, count, &text, &units);
  if (SUCCEEDED(hr)) hr = AppendShownText(stream, text, units);
  free(text);
  return hr;
}

// The longest prefix of at most `limit` bytes that does not end inside a character: a UTF-8
// sequence or a UTF-16 unit. Other code pages are cut at the limit.
UINT32 ShownPrefix(UINT codePage, const BYTE* bytes, UINT32 count, UINT32 limit) {
  if (count <= limit) return count;
  // Even, so no unit is split: a limit of 9 keeps 8 bytes.
  if (codePage == kCodePageUtf16Le || codePage == kCodePageUtf16Be) return limit & ~1u;
  if (codePage != CP_UTF8) return limit;
  // Steps back over continuation bytes (10xxxxxx), starting at the first byte left out and going
  // at most 3 places. Example: with limit 10 and a 3-byte character at 8 to 10, bytes 10 and 9 are
  // continuations and byte 8 is a lead byte, so 8 bytes are kept.
  UINT32 end = limit;
  while (end > 0 && (bytes[end] & 0xC0) == 0x80 && limit - end < 4) --end;
  return end;
}

}  // namespace

HRESULT SplitWebUrl(const wchar_t* url, WebUrlParts* parts) {
  if (!url || !parts) return E_INVALIDARG;
  const wchar_t* rest = url;
  parts->port = INTERNET_DEFAULT_HTTP_PORT;
  parts->secure = FALSE;
  if (StartsWithNoCase(url, L"http://")) {
    rest = url + 7;
  } else if (StartsWithNoCase(url, L"https://")) {
    rest = url + 8;
    parts->port = INTERNET_DEFAULT_HTTPS_PORT;
    parts->secure = TRUE;
  }
  // The host part ends at the first "/": a colon later in the path is no port. An IPv6 literal
  // keeps its brackets, which the Host header WinHTTP writes needs, and its colons are no port.
  const wchar_t* authorityEnd = wcschr(rest, L'/');
  if (!authorityEnd) authorityEnd = rest + wcslen(rest);
  for (const wchar_t* p = rest; p < authorityEnd; ++p) {
    if (*p == L'@') {
      parts->host[0] = L'\0';
      return kUrlHasUserInfo;
    }
  }
  const wchar_t* hostEnd = rest;
  if (*rest == L'[') {
    const wchar_t* close = wcschr(rest, L']');
    // Example: "[::1]:8080/x" puts hostEnd after "]", which gives host "[::1]", port 8080 and path
    // "/x". Without a closing bracket before the path, the whole authority is the host.
    hostEnd = close && close < authorityEnd ? close + 1 : authorityEnd;
  }
  while (hostEnd < authorityEnd && *hostEnd != L':') ++hostEnd;
  parts->path = hostEnd;
  if (*hostEnd == L':') {
    const wchar_t* p = hostEnd + 1;
    while (IsSpace(*p)) ++p;
    // A colon with no digits gives port 0. The path starts right after the digits: "host:8080/a"
    // gives "/a".
    INTERNET_PORT port = 0;
    while (*p >= L'0' && *p <= L'9') port = static_cast<INTERNET_PORT>(port * 10 + (*p++ - L'0'));
    parts->port = port;
    parts->path = p;
  }
  size_t hostLength = static_cast<size_t>(hostEnd - rest);
  // The NUL needs one more place, so a host that would fill the array exactly is refused.
  if (hostLength >= ARRAYSIZE(parts->host)) {
    parts->host[0] = L'\0';
    return kBufferTooSmall;
  }
  memcpy(parts->host, rest, hostLength * sizeof(wchar_t));
  parts->host[hostLength] = L'\0';
  return S_OK;
}

HRESULT BuildObjectName(const wchar_t* path, const wchar_t* query, RStr* objectName) {
  if (!path || !objectName) return E_INVALIDARG;
  *objectName = 0;
  if (!query || !*query) return RStrCreate(static_cast<unsigned int>(wcslen(path)), path, objectName);
  // Example: path "/api" with query "a=1" gives "/api?a=1"; a query "?a=1" is not given a second
  // question mark.
  return RStrFormat(objectName, query[0] == L'?' ? L"%ls%ls" : L"%ls?%ls", path, query);
}

HRESULT BuildRequestHeaders(const wchar_t* contentType, const wchar_t* referrer, const wchar_t* customName,
                            const wchar_t* customValue, const wchar_t* cookies, CMemoryStream* headers,
                            DWORD* length) {
  if (!headers || !length) return E_INVALIDARG;
  *length = 0;
  // Content-Type is required. Referer and Cookie lines are written even when empty, as "Referer:
  // \r\n".
  if (!contentType || !*contentType) return E_INVALIDARG;
  UINT32 start = headers->length;
  HRESULT hr = AppendHeaderLine(headers, L"Content-Type", contentType);
  if (SUCCEEDED(hr)) hr = AppendHeaderLine(headers, L"Referer", referrer);
  if (SUCCEEDED(hr) && customName && *customName) hr = AppendHeaderLine(headers, customName, customValue);
  if (SUCCEEDED(hr)) hr = AppendHeaderLine(headers, L"Cookie", cookies);
  if (SUCCEEDED(hr)) hr = AppendWide(headers, L"", 1);
  if (FAILED(hr)) return hr;
  *length = (headers->length - start) / sizeof(wchar_t) - 1;
  return S_OK;
}

BOOL FindMediaType(const wchar_t* rawHeaders, const wchar_t** mediaType) {
  if (!rawHeaders || !mediaType) return FALSE;
  static const wchar_t kName[] = L"Content-Type:";
  // Only a whole header name counts: "X-Upstream-Content-Type:" is another header.
  for (const wchar_t* p = rawHeaders; *p; ++p) {
    bool lineStart = p == rawHeaders || p[-1] == L'\n';
    if (lineStart && StartsWithNoCase(p, kName)) {
      p += ARRAYSIZE(kName) - 1;
      while (IsSpace(*p)) ++p;
      *mediaType = p;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL IsTextMediaType(const wchar_t* mediaType) {
  if (!mediaType) return FALSE;
  if (StartsWithNoCase(mediaType, L"text/") || StartsWithNoCase(mediaType, L"application/json") ||
      StartsWithNoCase(mediaType, L"application/xml")) {
    return TRUE;
  }
  // A structured suffix ("application/problem+json", "image/svg+xml") names text as well.
  const wchar_t* end = mediaType;
  while (*end && *end != L';' && !IsSpace(*end)) ++end;
  size_t length = static_cast<size_t>(end - mediaType);
  // Example: in "application/problem+json; charset=utf-8" the type ends at ";" after 24 characters
  // and ends in "+json". The length tests keep end - 5 inside the type.
  return (length > 5 && StartsWithNoCase(end - 5, L"+json")) || (length > 4 && StartsWithNoCase(end - 4, L"+xml"));
}

HRESULT FormatResponseText(const wchar_t* rawHeaders, const BYTE* bytes, UINT32 count, UINT64 notKept,
                           RStr* text) {
  if (!text || (count && !bytes)) return E_INVALIDARG;
  *text = 0;
  const wchar_t* mediaType = nullptr;
  // S_FALSE with no text, so ShowResult leaves the response box as Run emptied it.
  if (!FindMediaType(rawHeaders, &mediaType)) return S_FALSE;
  CMemoryStream shown;
  HRESULT hr;
  UINT32 kept;
  if (IsTextMediaType(mediaType)) {
    UINT codePage = CharsetCodePage(mediaType);
    // ShownPrefix may keep a few bytes less than kShownTextBytes so that the text ends on a whole
    // character.
    kept = ShownPrefix(codePage, bytes, count, kShownTextBytes);
    hr = AppendInCodePage(&shown, codePage, bytes, kept);
  } else {
    kept = count < kShownBinaryBytes ? count : kShownBinaryBytes;
    CMemoryStream rendered;
    unsigned int written = 0;
    // Other types show at most kShownBinaryBytes, and KcRenderBody's output is decoded as UTF-8.
    hr = kept ? KcRenderBody(bytes, kept, &rendered, &written) : S_OK;
    if (SUCCEEDED(hr)) hr = AppendInCodePage(&shown, CP_UTF8, rendered.Contents(), rendered.ContentLength());
  }
  // Example: 300 bytes kept, 200 of them shown, plus 5,000 that CWebCall counted but did not keep,
  // gives "5100 bytes not shown".
  UINT64 notShown = (count - kept) + notKept;
  if (SUCCEEDED(hr) && notShown) hr = AppendNotShown(&shown, notShown);
  if (FAILED(hr)) return hr;
  if (shown.ContentLength() == 0) return RStrCreate(0, L"", text);
  return RStrCreate(shown.ContentLength() / sizeof(wchar_t), reinterpret_cast<const wchar_t*>(shown.Contents()),
                    text);
}
