#include "WebRequestText.h"
#include "HResult.h"

namespace {

bool IsSpace(wchar_t c) { return c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r' || c == L' '; }

wchar_t UpperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

// TRUE when `text` starts with `prefix`, ASCII letters compared without case.
bool StartsWithNoCase(const wchar_t* text, const wchar_t* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (UpperAscii(*text) != UpperAscii(*prefix)) return false;
  }
  return true;
}

HRESULT AppendWide(CMemoryStream* stream, const wchar_t* text, size_t characters) {
  if (!characters) return S_OK;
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

// Appends "\r\n<n> bytes not shown\r\n" as UTF-8.
HRESULT AppendNotShown(CMemoryStream* stream, UINT32 notShown) {
  char line[48];
  int n = wsprintfA(line, "\r\n%u bytes not shown\r\n", notShown);
  ULONG written = 0;
  return stream->Write(line, static_cast<ULONG>(n), &written);
}

HRESULT DecodeStream(const CMemoryStream& stream, RStr* text) {
  return RStrFromCodePage(65001, stream.ContentLength(), reinterpret_cast<const char*>(stream.Contents()), text);
}

// The longest prefix of at most `limit` bytes that does not end inside a UTF-8 sequence.
UINT32 Utf8Prefix(const BYTE* bytes, UINT32 count, UINT32 limit) {
  if (count <= limit) return count;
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
  const wchar_t* colon = wcschr(rest, L':');
  const wchar_t* hostEnd;
  if (colon) {
    hostEnd = colon;
    const wchar_t* p = colon + 1;
    while (IsSpace(*p)) ++p;
    INTERNET_PORT port = 0;
    while (*p >= L'0' && *p <= L'9') port = static_cast<INTERNET_PORT>(port * 10 + (*p++ - L'0'));
    parts->port = port;
    parts->path = p;
  } else {
    const wchar_t* slash = wcschr(rest, L'/');
    hostEnd = slash ? slash : rest + wcslen(rest);
    parts->path = hostEnd;
  }
  size_t hostLength = static_cast<size_t>(hostEnd - rest);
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
  return RStrFormat(objectName, query[0] == L'?' ? L"%ls%ls" : L"%ls?%ls", path, query);
}

HRESULT BuildRequestHeaders(const wchar_t* contentType, const wchar_t* referrer, const wchar_t* customName,
                            const wchar_t* customValue, const wchar_t* cookies, CMemoryStream* headers,
                            DWORD* length) {
  if (!headers || !length) return E_INVALIDARG;
  *length = 0;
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
  for (const wchar_t* p = rawHeaders; *p; ++p) {
    if (StartsWithNoCase(p, kName)) {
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
  return StartsWithNoCase(mediaType, L"text/") || StartsWithNoCase(mediaType, L"application/json") ||
         StartsWithNoCase(mediaType, L"application/xml");
}

HRESULT FormatResponseText(const wchar_t* rawHeaders, const BYTE* bytes, UINT32 count, RStr* text) {
  if (!text || (count && !bytes)) return E_INVALIDARG;
  *text = 0;
  const wchar_t* mediaType = nullptr;
  if (!FindMediaType(rawHeaders, &mediaType)) return S_FALSE;
  CMemoryStream shown;
  HRESULT hr;
  UINT32 kept;
  if (IsTextMediaType(mediaType)) {
    kept = Utf8Prefix(bytes, count, kShownTextBytes);
    ULONG written = 0;
    hr = kept ? shown.Write(bytes, kept, &written) : S_OK;
  } else {
    kept = count < kShownBinaryBytes ? count : kShownBinaryBytes;
    unsigned int written = 0;
    hr = kept ? KcRenderBody(bytes, kept, &shown, &written) : S_OK;
  }
  if (SUCCEEDED(hr) && kept < count) hr = AppendNotShown(&shown, count - kept);
  if (FAILED(hr)) return hr;
  if (shown.ContentLength() == 0) return RStrCreate(0, L"", text);
  return DecodeStream(shown, text);
}
