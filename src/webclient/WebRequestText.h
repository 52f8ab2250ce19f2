#pragma once
#include <windows.h>
#include <winhttp.h>
#include "KorrelCore.h"
#include "MemoryStream.h"

// The script URL taken apart for WinHttpConnect and WinHttpOpenRequest.
struct WebUrlParts {
  wchar_t host[260];
  INTERNET_PORT port;
  BOOL secure;
  const wchar_t* path;  // points into the URL
};

// "http://" and "https://" (any case) choose port 80 or 443 and the secure flag. The host part
// runs to the first "/"; in it a ":" (after the "]" of an IPv6 literal, which keeps its
// brackets) ends the host and starts a decimal port (white space first skipped, 16 bits, no
// digits give 0) and the path is what follows the digits; without one the path starts at the
// "/". A host longer than the buffer fails with 0x8007007A; user information ("user:pw@host")
// fails with kUrlHasUserInfo, since the dialog's own fields carry the credentials.
HRESULT SplitWebUrl(const wchar_t* url, WebUrlParts* parts);
constexpr HRESULT kUrlHasUserInfo = static_cast<HRESULT>(0x80072EE5);  // the URL is invalid

// The path, then the query: "?" is put between them unless the query starts with one.
HRESULT BuildObjectName(const wchar_t* path, const wchar_t* query, RStr* objectName);

// The request's additional header lines, "Name: value" CR LF each: Content-Type, Referer,
// the custom header when it has a name, Cookie; then a NUL. *length excludes the NUL. The
// content type must not be empty (E_INVALIDARG).
HRESULT BuildRequestHeaders(const wchar_t* contentType, const wchar_t* referrer, const wchar_t* customName,
                            const wchar_t* customValue, const wchar_t* cookies, CMemoryStream* headers,
                            DWORD* length);

// Points at the media type of the first header named "Content-Type" (any case) in a raw header
// block, white space skipped; FALSE when there is none.
BOOL FindMediaType(const wchar_t* rawHeaders, const wchar_t** mediaType);
// "text/", "application/json", "application/xml" and the "+json" and "+xml" suffixes, in any
// case, are shown as text.
BOOL IsTextMediaType(const wchar_t* mediaType);

// How much of a response the dialog shows: a multi-line edit slows down with every line, so
// the rest is replaced by a line that says how many bytes were not shown.
constexpr UINT32 kShownTextBytes = 128 * 1024;
constexpr UINT32 kShownBinaryBytes = 16 * 1024;

// The text the Response field shows for a response, by its Content-Type: text types decoded in
// their charset (UTF-8 without one) with every line break made CR LF, anything else rendered as
// offset, hexadecimal and characters. `notKept` counts bytes received after `bytes` that the
// caller did not keep; they join the count of bytes not shown. S_FALSE (and no text) when the
// headers are missing or have no Content-Type, so the field keeps what it had.
HRESULT FormatResponseText(const wchar_t* rawHeaders, const BYTE* bytes, UINT32 count, UINT64 notKept, RStr* text);
