// fetch() through WinHTTP, synchronously: the calling fiber (and the program's other fibers)
// wait for the whole answer.
#include "EngineHost.h"

#include <winhttp.h>

namespace vantra {
namespace {

struct CInternetHandle {
  HINTERNET h = nullptr;
  ~CInternetHandle() {
    if (h) WinHttpCloseHandle(h);
  }
};

std::u16string OptionText(CVm& vm, GcMap* options, const char16_t* name) {
  Value* v = options ? options->Find(vm.Str(name)) : nullptr;
  std::u16string text;
  if (v && !v->IsNull()) vm.AppendText(*v, &text);
  return text;
}

int Failed(CVm& vm, const char* what) {
  return vm.Error("fetch: %s failed (error %lu)", what, static_cast<unsigned long>(GetLastError()));
}

}  // namespace

int CEngineHost::Fetch(CVm& vm, const std::u16string& url, const Value& options, Value* result) {
  GcMap* opts = options.kind == VK_MAP ? static_cast<GcMap*>(options.o) : nullptr;
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  wchar_t host[256], path[4096];
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 4096;
  parts.dwExtraInfoLength = 1;  // the query stays part of the path
  if (!WinHttpCrackUrl(W(url), DWORD(url.size()), 0, &parts))
    return vm.ErrorText(u"fetch: not a URL: " + url);
  std::wstring target(path, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.empty()) target = L"/";
  std::u16string method = OptionText(vm, opts, u"method");
  if (method.empty()) method = u"GET";
  std::string body = Narrow(OptionText(vm, opts, u"body"));
  std::wstring headers;
  Value* given = opts ? opts->Find(vm.Str(u"headers")) : nullptr;
  if (given && given->kind == VK_MAP) {
    for (const MapEntry& e : static_cast<GcMap*>(given->o)->entries) {
      if (e.removed) continue;
      std::u16string name, value;
      vm.AppendText(e.key, &name);
      vm.AppendText(e.value, &value);
      if (name.find_first_of(u"\r\n:") != std::u16string::npos || value.find_first_of(u"\r\n") != std::u16string::npos)
        return vm.ErrorText(u"fetch: invalid header " + name);
      headers += std::wstring(W(name)) + L": " + W(value) + L"\r\n";
    }
  }

  CInternetHandle session, connection, request;
  session.h = WinHttpOpen(L"VantraScript", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session.h) return Failed(vm, "opening a session");
  connection.h = WinHttpConnect(session.h, std::wstring(host, parts.dwHostNameLength).c_str(), parts.nPort, 0);
  if (!connection.h) return Failed(vm, "connecting");
  DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  request.h = WinHttpOpenRequest(connection.h, W(method), target.c_str(), nullptr, WINHTTP_NO_REFERER,
                                 WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (!request.h) return Failed(vm, "opening the request");
  if (!WinHttpSendRequest(request.h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          headers.empty() ? 0 : DWORD(-1), body.empty() ? WINHTTP_NO_REQUEST_DATA : &body[0],
                          DWORD(body.size()), DWORD(body.size()), 0) ||
      !WinHttpReceiveResponse(request.h, nullptr))
    return Failed(vm, "the request");

  DWORD status = 0, size = sizeof status;
  WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                      &status, &size, WINHTTP_NO_HEADER_INDEX);
  GcMap* answer = vm.NewMap();
  *result = Value::Object(VK_MAP, answer);
  *answer->Insert(vm.Str(u"status")) = Value::Int(status);
  GcMap* answerHeaders = vm.NewMap();
  *answer->Insert(vm.Str(u"headers")) = Value::Object(VK_MAP, answerHeaders);
  size = 0;
  WinHttpQueryHeaders(request.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (size) {
    std::wstring raw(size / 2, L'\0');
    if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, &raw[0], &size,
                            WINHTTP_NO_HEADER_INDEX)) {
      raw.resize(size / 2);
      size_t pos = raw.find(L"\r\n");  // the status line
      while (pos != std::wstring::npos && pos + 2 < raw.size()) {
        size_t end = raw.find(L"\r\n", pos + 2);
        std::wstring line = raw.substr(pos + 2, end == std::wstring::npos ? std::wstring::npos : end - pos - 2);
        size_t colon = line.find(L':');
        if (colon != std::wstring::npos) {
          size_t v = line.find_first_not_of(L' ', colon + 1);
          *answerHeaders->Insert(vm.Str(U(line.substr(0, colon).c_str()))) =
              vm.Str(U(v == std::wstring::npos ? L"" : line.substr(v).c_str()));
        }
        pos = end;
      }
    }
  }
  std::string bytes;
  for (;;) {
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(request.h, &available)) return Failed(vm, "reading the answer");
    if (!available) break;
    size_t at = bytes.size();
    bytes.resize(at + available);
    DWORD got = 0;
    if (!WinHttpReadData(request.h, &bytes[at], available, &got)) return Failed(vm, "reading the answer");
    bytes.resize(at + got);
    if (bytes.size() > (size_t(256) << 20)) return vm.Error("fetch: the answer is larger than 256 MB");
  }
  *answer->Insert(vm.Str(u"body")) = vm.Str(DecodeText(bytes));
  return ST_OK;
}

}  // namespace vantra
