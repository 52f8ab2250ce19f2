// From the dialog's fields to the request, and from the response to the text it shows.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "MemoryStream.h"
#include "WebRequestText.h"

namespace {

// The copy uses the stored length, so a NUL inside the text is kept, and the string is then
// released. A null string reads "<null>", so a missing result shows in a failed comparison.
std::wstring Take(RStr s) {
  std::wstring text = s ? std::wstring(RStrChars(s), RStrLength(s)) : std::wstring(L"<null>");
  RStrRelease(s);
  return text;
}

// One URL and the parts SplitWebUrl must give for it.
struct UrlCase {
  const wchar_t* url;
  const wchar_t* host;
  INTERNET_PORT port;
  BOOL secure;
  const wchar_t* path;
};

TEST(SplitWebUrl, SplitsHostPortSchemeAndPath) {
  const UrlCase cases[] = {
      {L"https://host/app/a.asp", L"host", 443, TRUE, L"/app/a.asp"},
      {L"http://host:81/app/a.asp", L"host", 81, FALSE, L"/app/a.asp"},
      {L"host/app/a.asp", L"host", 80, FALSE, L"/app/a.asp"},
      {L"http://localhost/a.asp", L"localhost", 80, FALSE, L"/a.asp"},
      {L"HTTPS://Server.Example:8443/x/y.asp", L"Server.Example", 8443, TRUE, L"/x/y.asp"},
      {L"hTtP://h/", L"h", 80, FALSE, L"/"},
      // White space after the colon is skipped; no digits give port 0; 16 bits wrap.
      {L"http://h: \t8080/p", L"h", 8080, FALSE, L"/p"},
      {L"http://h:/p", L"h", 0, FALSE, L"/p"},
      {L"http://h:70000/p", L"h", 70000 & 0xFFFF, FALSE, L"/p"},
      // The scheme is only recognised at the start and in full.
      {L"ftp://h/p", L"ftp", 0, FALSE, L"//h/p"},
      {L"httpx/a", L"httpx", 80, FALSE, L"/a"},
      // The host ends at the first "/": a colon in the path is no port.
      {L"http://h/a:b", L"h", 80, FALSE, L"/a:b"},
      {L"http://h:8080/a:b", L"h", 8080, FALSE, L"/a:b"},
      // An IPv6 literal keeps its brackets, and its colons are not a port's.
      {L"http://[::1]:8080/a.asp", L"[::1]", 8080, FALSE, L"/a.asp"},
      {L"https://[fe80::1%25eth0]/a", L"[fe80::1%25eth0]", 443, TRUE, L"/a"},
      {L"http://[::1]", L"[::1]", 80, FALSE, L""},
      // An "@" in the path is no user information.
      {L"http://h/a@b", L"h", 80, FALSE, L"/a@b"},
      {L"http://hostonly", L"hostonly", 80, FALSE, L""},
  };
  // ASSERT stops at the first URL that does not split; for the others the EXPECTs report every
  // part that differs.
  for (const UrlCase& c : cases) {
    WebUrlParts parts;
    ASSERT_EQ(SplitWebUrl(c.url, &parts), S_OK) << c.url;
    EXPECT_STREQ(parts.host, c.host) << c.url;
    EXPECT_EQ(parts.port, c.port) << c.url;
    EXPECT_EQ(parts.secure, c.secure) << c.url;
    EXPECT_STREQ(parts.path, c.path) << c.url;
  }
}

TEST(SplitWebUrl, RefusesAHostLongerThanItsBuffer) {
  // 300 characters of host are more than the parts' buffer holds.
  std::wstring url = L"http://" + std::wstring(300, L'h') + L"/a.asp";
  WebUrlParts parts;
  EXPECT_EQ(SplitWebUrl(url.c_str(), &parts), static_cast<HRESULT>(0x8007007A));
  EXPECT_EQ(SplitWebUrl(nullptr, &parts), E_INVALIDARG);
}

// Credentials in the URL would be lost or taken for the host: the dialog refuses them.
TEST(SplitWebUrl, RefusesUserInformation) {
  for (const wchar_t* url : {L"http://user:pw@host/a.asp", L"http://user@host:81/", L"user@host/a", L"http://@h/"}) {
    WebUrlParts parts;
    EXPECT_EQ(SplitWebUrl(url, &parts), kUrlHasUserInfo) << url;
  }
}

TEST(BuildObjectName, AddsTheQuestionMarkOnlyWhenMissing) {
  struct Case {
    const wchar_t* query;
    const wchar_t* expected;
  } cases[] = {
      {nullptr, L"/app/a.asp"},
      {L"", L"/app/a.asp"},
      {L"a=1", L"/app/a.asp?a=1"},
      {L"?a=1", L"/app/a.asp?a=1"},
      {L"a=1&b=%20", L"/app/a.asp?a=1&b=%20"},
      {L"??", L"/app/a.asp??"},
  };
  for (const Case& c : cases) {
    RStr name = 0;
    ASSERT_EQ(BuildObjectName(L"/app/a.asp", c.query, &name), S_OK);
    EXPECT_EQ(Take(name), c.expected) << (c.query ? c.query : L"(null)");
  }
}

// The stream must hold the characters plus a terminator, so length 10 means 22 bytes; the
// terminator is checked, then left out of the returned text.
std::wstring HeaderText(const CMemoryStream& stream, DWORD length) {
  const wchar_t* text = reinterpret_cast<const wchar_t*>(stream.Contents());
  EXPECT_EQ(stream.ContentLength(), (length + 1) * sizeof(wchar_t));
  EXPECT_EQ(text[length], L'\0');
  return std::wstring(text, length);
}

TEST(BuildRequestHeaders, DefaultFieldsGiveThreeLines) {
  CMemoryStream headers;
  DWORD length = 0;
  // Referer and Cookie lines are written even when empty, while a custom header with an empty name
  // is dropped along with its value.
  ASSERT_EQ(BuildRequestHeaders(L"application/json", L"", L"", L"ignored", L"", &headers, &length), S_OK);
  EXPECT_EQ(HeaderText(headers, length), L"Content-Type: application/json\r\nReferer: \r\nCookie: \r\n");
}

TEST(BuildRequestHeaders, CustomHeaderGoesBetweenRefererAndCookie) {
  CMemoryStream headers;
  DWORD length = 0;
  ASSERT_EQ(BuildRequestHeaders(L"text/plain", L"http://me/", L"X-Trace", L"42", L"a=1; b=2", &headers, &length),
            S_OK);
  EXPECT_EQ(HeaderText(headers, length),
            L"Content-Type: text/plain\r\nReferer: http://me/\r\nX-Trace: 42\r\nCookie: a=1; b=2\r\n");
}

TEST(BuildRequestHeaders, RefusesAnEmptyContentType) {
  CMemoryStream headers;
  // Starting at 7 shows that the refusal writes 0 to length; the stream stays empty.
  DWORD length = 7;
  EXPECT_EQ(BuildRequestHeaders(L"", L"", L"", L"", L"", &headers, &length), E_INVALIDARG);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(headers.ContentLength(), 0u);
}

TEST(MediaType, FoundWithoutRegardToCaseAfterWhiteSpace) {
  struct Case {
    const wchar_t* headers;
    const wchar_t* mediaType;  // null: none found
    BOOL text;
  } cases[] = {
      {L"HTTP/1.1 200 OK\r\ncontent-type: TEXT/html\r\n\r\n", L"TEXT/html", TRUE},
      {L"HTTP/1.1 200 OK\r\nContent-Type:\t application/json; charset=utf-8\r\n", L"application/json", TRUE},
      {L"HTTP/1.1 200 OK\r\nCONTENT-TYPE: Application/XML\r\n", L"Application/XML", TRUE},
      {L"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n", L"application/octet-stream", FALSE},
      {L"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n", L"image/png", FALSE},
      {L"HTTP/1.1 200 OK\r\nContent-Type: application/jsonx\r\n", L"application/jsonx", TRUE},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", nullptr, FALSE},
      {L"HTTP/1.1 200 OK\r\nX-Content-Typo: text/html\r\n", nullptr, FALSE},
      // Only the header of that name decides, wherever it stands.
      {L"HTTP/1.1 200 OK\r\nX-Upstream-Content-Type: text/html\r\nContent-Type: image/png\r\n", L"image/png", FALSE},
      {L"HTTP/1.1 200 OK\r\nX-Upstream-Content-Type: text/html\r\n", nullptr, FALSE},
      {L"Content-Type: text/csv\r\n", L"text/csv", TRUE},
      // Structured suffixes name text.
      {L"HTTP/1.1 200 OK\r\nContent-Type: application/problem+json\r\n", L"application/problem+json", TRUE},
      {L"HTTP/1.1 200 OK\r\nContent-Type: image/svg+XML; charset=utf-8\r\n", L"image/svg+XML", TRUE},
      {L"HTTP/1.1 200 OK\r\nContent-Type: application/vnd.x+jsonp\r\n", L"application/vnd.x+jsonp", FALSE},
  };
  // Among these, "application/jsonx" counts as text but the suffix "+jsonp" does not, and headers
  // named X-Content-Typo or X-Upstream-Content-Type are never taken for Content-Type.
  for (const Case& c : cases) {
    const wchar_t* mediaType = nullptr;
    BOOL found = FindMediaType(c.headers, &mediaType);
    ASSERT_EQ(found, c.mediaType != nullptr) << c.headers;
    if (!found) continue;
    // The media type points into the headers and runs on past its end, so only as many characters
    // as expected are compared: 16 for "application/json; charset=utf-8".
    EXPECT_EQ(wcsncmp(mediaType, c.mediaType, wcslen(c.mediaType)), 0) << c.headers;
    EXPECT_EQ(IsTextMediaType(mediaType), c.text) << c.headers;
  }
}

// Renders through KcRenderBody directly, giving the expected text for types that are not text.
std::string Rendered(const std::string& bytes) {
  CMemoryStream stream;
  unsigned int written = 0;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
  // void.
  EXPECT_EQ(KcRenderBody(bytes.data(), static_cast<unsigned int>(bytes.size()), &stream, &written), S_OK);
  return std::string(reinterpret_cast<const char*>(stream.Contents()), stream.ContentLength());
}

// Widens each char as it is, which leaves ASCII text unchanged.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// No bytes beyond the body are counted as not kept. The text is empty when no string comes back,
// and the result is returned so callers can check S_FALSE.
HRESULT Format(const wchar_t* headers, const std::string& body, std::wstring* text) {
  RStr result = 0;
  HRESULT hr = FormatResponseText(headers, reinterpret_cast<const BYTE*>(body.data()),
                                  static_cast<UINT32>(body.size()), 0, &result);
  *text = result ? Take(result) : L"";
  return hr;
}

TEST(FormatResponseText, TextTypesDecodeUtf8) {
  std::wstring text;
  // The UTF-8 bytes C3 A9 become U+00E9; an empty body gives empty text and still S_OK.
  ASSERT_EQ(Format(L"HTTP/1.1 200 OK\r\ncontent-type: TEXT/html\r\n\r\n", "<p>caf\xc3\xa9</p>", &text), S_OK);
  EXPECT_EQ(text, L"<p>caf\u00e9</p>");
  ASSERT_EQ(Format(L"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", "", &text), S_OK);
  EXPECT_EQ(text, L"");
}

// The charset decides how text is read, and every line break shows as one.
TEST(FormatResponseText, DecodesTheCharsetAndBreaksEveryLine) {
  struct Case {
    const wchar_t* headers;
    std::string body;
    const wchar_t* text;
  } cases[] = {
      {L"Content-Type: text/plain; charset=utf-16\r\n", std::string("h\0i\0\n\0!\0", 8), L"hi\r\n!"},
      {L"Content-Type: text/plain; charset=UTF-16LE\r\n", std::string("\xff\xfeo\0k\0", 6), L"ok"},
      {L"Content-Type: text/plain;charset=\"utf-16be\"\r\n", std::string("\0o\0k", 4), L"ok"},
      // A byte-order mark overrides the charset's order.
      {L"Content-Type: text/plain; charset=utf-16\r\n", std::string("\xfe\xff\0o\0k", 6), L"ok"},
      {L"Content-Type: text/html; charset=ISO-8859-1\r\n", "caf\xe9", L"caf\u00e9"},
      {L"Content-Type: text/html; Charset = windows-1252 ; q=1\r\n", "\x80", L"\u20ac"},
      {L"Content-Type: application/problem+json; charset=utf-8\r\n", "{\"a\":\"\xc3\xa9\"}", L"{\"a\":\"\u00e9\"}"},
      // Unknown or missing charsets are read as UTF-8.
      {L"Content-Type: text/plain; charset=x-unknown\r\n", "caf\xc3\xa9", L"caf\u00e9"},
      {L"Content-Type: text/plain\r\nX-Charset: charset=latin1\r\n", "caf\xc3\xa9", L"caf\u00e9"},
      // LF alone and CR alone become CR LF; CR LF stays; a NUL does not end the text.
      {L"Content-Type: text/plain\r\n", "a\nb\r\nc\rd\n\n", L"a\r\nb\r\nc\r\nd\r\n\r\n"},
      {L"Content-Type: text/plain\r\n", std::string("a\0b", 3), L"a\ufffdb"},
  };
  // utf-16 without a byte-order mark is read little-endian, so "h\0i\0" gives "hi". FF FE marks
  // little-endian, FE FF big-endian, and the mark itself is not shown. Byte 80 under windows-1252
  // is U+20AC, and spaces around "=" and ";" are allowed.
  for (const Case& c : cases) {
    std::wstring text;
    ASSERT_EQ(Format(c.headers, c.body, &text), S_OK) << c.headers;
    EXPECT_EQ(text, c.text) << c.headers;
  }
}

// Bytes the caller counted but did not keep join the count of those not shown.
TEST(FormatResponseText, CountsBytesThatWereNotKept) {
  RStr result = 0;
  // Ten billion is past the 32-bit range, so the 64-bit count must come out in full.
  const UINT64 tenGigabytes = 10000000000ull;
  ASSERT_EQ(FormatResponseText(L"Content-Type: text/plain\r\n", reinterpret_cast<const BYTE*>("abc"), 3, tenGigabytes,
                               &result),
            S_OK);
  EXPECT_EQ(Take(result), L"abc\r\n10000000000 bytes not shown\r\n");
  // kShownTextBytes + 6 bytes of 'x' read as UTF-16LE give characters U+7878, and kShownTextBytes
  // / 2 of them are shown. The 6 bytes cut plus the 10 not kept make 16.
  std::string utf16(kShownTextBytes + 6, 'x');
  ASSERT_EQ(FormatResponseText(L"Content-Type: text/plain; charset=utf-16le\r\n",
                               reinterpret_cast<const BYTE*>(utf16.data()), static_cast<UINT32>(utf16.size()), 10,
                               &result),
            S_OK);
  EXPECT_EQ(Take(result), std::wstring(kShownTextBytes / 2, L'\u7878') + L"\r\n16 bytes not shown\r\n");
}

TEST(FormatResponseText, OtherTypesAreRendered) {
  // Nine bytes with control bytes and 0xFF; "Hello" must appear in the rendering as 48 65 6C 6C
  // 6F.
  std::string body("\x00\x01\x02Hello\xff", 9);
  std::wstring text;
  ASSERT_EQ(Format(L"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n", body, &text), S_OK);
  EXPECT_EQ(text, Widen(Rendered(body)));
  EXPECT_NE(text.find(L"48 65 6C 6C 6F"), std::wstring::npos) << text;
}

TEST(FormatResponseText, WithoutContentTypeKeepsWhatIsShown) {
  std::wstring text;
  // Without a Content-Type the result is S_FALSE, also for null headers; the text is not checked.
  EXPECT_EQ(Format(L"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n", "abc", &text), S_FALSE);
  EXPECT_EQ(Format(nullptr, "abc", &text), S_FALSE);
}

// Past the limit the rest is counted, not shown.
TEST(FormatResponseText, LongResponsesSayHowManyBytesWereNotShown) {
  // The 1000 bytes past the binary limit are counted in the tail, and the shown part equals the
  // rendering of the first kShownBinaryBytes.
  std::string binary(kShownBinaryBytes + 1000, 'x');
  std::wstring text;
  ASSERT_EQ(Format(L"Content-Type: application/octet-stream\r\n", binary, &text), S_OK);
  std::wstring tail = L"\r\n1000 bytes not shown\r\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.substr(0, text.size() - tail.size()), Widen(Rendered(binary.substr(0, kShownBinaryBytes))));

  // The cut never splits a UTF-8 sequence: a two-byte character straddling the limit goes
  // whole into the part not shown.
  std::string utf8(kShownTextBytes - 1, 'a');
  // The two-byte character starts at index kShownTextBytes - 1, so its second byte is past the
  // limit; the cut falls before it, leaving 2 + 99 = 101 bytes not shown.
  utf8 += "\xc3\xa9";
  utf8 += std::string(99, 'b');
  ASSERT_EQ(Format(L"Content-Type: text/plain\r\n", utf8, &text), S_OK);
  EXPECT_EQ(text, std::wstring(kShownTextBytes - 1, L'a') + L"\r\n101 bytes not shown\r\n");

  // A body exactly at the limit is shown whole, with no tail.
  std::string exact(kShownTextBytes, 'z');
  ASSERT_EQ(Format(L"Content-Type: text/plain\r\n", exact, &text), S_OK);
  EXPECT_EQ(text, std::wstring(kShownTextBytes, L'z'));
}

}  // namespace
