/*
 * Builds one WinHTTP request from a URL and an options Map, sends it, and then reads back the
 * answer's status, headers and body. Start checks the method and every header before it opens any
 * handle. It then opens the session, the connection and the request in that order, and returns
 * only after the answer's headers have arrived. Status, Headers and Read query the request handle.
 * Close releases the three handles, the request first; the destructor calls it too, so handles
 * left open by a failed Start are released.
 */
#include "HttpExchange.h"

namespace vantra {
namespace {

// No options, no such key, or null gives empty text; any other value is turned into text by
// AppendText.
std::u16string OptionText(CVm& vm, GcMap* options, const char16_t* name) {
  Value* v = options ? options->Find(vm.Str(name)) : nullptr;
  std::u16string text;
  if (v && !v->IsNull()) vm.AppendText(*v, &text);
  return text;
}

int Failed(CVm& vm, const char* name, const char* what) {
  // GetLastError is read as an argument, before vm.Error runs, so it still holds the failing
  // WinHTTP call's code.
  return vm.Error("%s: %s failed (error %lu)", name, what, static_cast<unsigned long>(GetLastError()));
}

// A method is one token of the request line; anything else (a line break above all) would let
// the script write headers or a request of its own, as a header's line break would.
bool IsMethodToken(const std::u16string& method) {
  if (method.empty()) return false;
  for (char16_t c : method) {
    bool alnum = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    // Allowed are ASCII letters and digits and the listed marks; e.g. "PATCH" passes and "GET /x"
    // fails at the space.
    if (!alnum && !(c < 0x80 && c && std::u16string(u"!#$%&'*+-.^_`|~").find(c) != std::u16string::npos))
      return false;
  }
  return true;
}

}  // namespace

void CHttpExchange::Close() {
  // Each handle is reset to null, so a second Close, or the destructor after Close, does nothing.
  for (HINTERNET* h : {&request_, &connection_, &session_}) {
    if (*h) WinHttpCloseHandle(*h);
    *h = nullptr;
  }
}

int CHttpExchange::Start(CVm& vm, const char* name, const std::u16string& url, GcMap* options,
                         const wchar_t* accept) {
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256], path[4096];
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 4096;
  parts.dwExtraInfoLength = 1;  // the query stays part of the path
  if (!WinHttpCrackUrl(WideChars(url), DWORD(url.size()), 0, &parts))
    return vm.ErrorText(Widen(name) + u": not a URL: " + url);
  std::wstring target(path, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.empty()) target = L"/";
  std::u16string method = OptionText(vm, options, u"method");
  if (method.empty()) method = u"GET";
  if (!IsMethodToken(method)) return vm.ErrorText(Widen(name) + u": invalid method");
  std::string body = Narrow(OptionText(vm, options, u"body"));
  std::wstring headers;
  // The Accept line comes first, then the script's headers in map order, each ending with CR LF.
  if (accept) headers = std::wstring(L"Accept: ") + accept + L"\r\n";
  Value* given = options ? options->Find(vm.Str(u"headers")) : nullptr;
  if (given && given->kind == VK_MAP) {
    for (const MapEntry& e : static_cast<GcMap*>(given->o)->entries) {
      // Removed map entries are skipped.
      if (e.removed) continue;
      std::u16string key, value;
      vm.AppendText(e.key, &key);
      vm.AppendText(e.value, &value);
      // A line break would let a value add headers or a body of its own.
      if (key.find_first_of(u"\r\n:") != std::u16string::npos || value.find_first_of(u"\r\n") != std::u16string::npos)
        return vm.ErrorText(Widen(name) + u": invalid header " + key);
      headers += std::wstring(WideChars(key)) + L": " + WideChars(value) + L"\r\n";
    }
  }
  session_ = WinHttpOpen(L"VantraScript", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                         WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session_) return Failed(vm, name, "opening a session");
  // nPort is the URL's explicit port, or the scheme's default port.
  connection_ = WinHttpConnect(session_, std::wstring(host, parts.dwHostNameLength).c_str(), parts.nPort, 0);
  if (!connection_) return Failed(vm, name, "connecting");
  DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  request_ = WinHttpOpenRequest(connection_, WideChars(method), target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (!request_) return Failed(vm, name, "opening the request");
  // The header block is passed with length -1, so WinHTTP reads it up to its NUL. The whole body
  // goes in this one call, with its total length equal to its size, and WinHttpReceiveResponse
  // waits until the answer's headers have arrived.
  if (!WinHttpSendRequest(request_, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          headers.empty() ? 0 : DWORD(-1), body.empty() ? WINHTTP_NO_REQUEST_DATA : &body[0],
                          DWORD(body.size()), DWORD(body.size()), 0) ||
      !WinHttpReceiveResponse(request_, nullptr))
    return Failed(vm, name, "the request");
  return ST_OK;
}

DWORD CHttpExchange::Status() const {
  DWORD status = 0, size = sizeof status;
  // If the query fails, status keeps its 0.
  WinHttpQueryHeaders(request_, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                      &status, &size, WINHTTP_NO_HEADER_INDEX);
  return status;
}

GcMap* CHttpExchange::Headers(CVm& vm) const {
  GcMap* map = vm.NewMap();
  DWORD size = 0;
  // The first query only measures, in bytes; halving the size gives the number of wide characters.
  WinHttpQueryHeaders(request_, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (!size) return map;
  std::wstring raw(size / 2, L'\0');
  if (!WinHttpQueryHeaders(request_, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, &raw[0], &size,
                           WINHTTP_NO_HEADER_INDEX))
    return map;
  raw.resize(size / 2);
  // Each line after the status line is split at its first colon, and leading spaces of the value
  // are dropped, e.g. "Content-Type:  text/html" maps "Content-Type" to "text/html". Lines without
  // a colon are skipped.
  size_t pos = raw.find(L"\r\n");  // after the status line
  // The loop stops when the CR LF found ends the text, which is the blank line that closes the
  // headers.
  while (pos != std::wstring::npos && pos + 2 < raw.size()) {
    size_t end = raw.find(L"\r\n", pos + 2);
    std::wstring line = raw.substr(pos + 2, end == std::wstring::npos ? std::wstring::npos : end - pos - 2);
    size_t colon = line.find(L':');
    if (colon != std::wstring::npos) {
      size_t v = line.find_first_not_of(L' ', colon + 1);
      *map->Insert(vm.Str(ToU16String(line.substr(0, colon).c_str()))) =
          vm.Str(ToU16String(v == std::wstring::npos ? L"" : line.substr(v).c_str()));
    }
    pos = end;
  }
  return map;
}

bool CHttpExchange::Read(char* buffer, DWORD capacity, DWORD* got) {
  *got = 0;
  // After Close, Read reports the end of the body: true with 0 bytes.
  if (!request_) return true;
  return WinHttpReadData(request_, buffer, capacity, got) != FALSE;
}

}  // namespace vantra
