// Recognising a web project's host as this machine, asking whether anything answers at its port,
// and finding the local server program.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <cstdlib>
#include <cwchar>
#include "HResult.h"
#include "LocalWebServer.h"

namespace {
// `text` starts with `prefix`, ASCII letters compared without case; returns the rest or null.
const wchar_t* SkipPrefix(const wchar_t* text, const wchar_t* prefix) {
  for (; *prefix; ++prefix, ++text) {
    wchar_t c = *text;
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != *prefix) return nullptr;
  }
  return text;
}
}  // namespace

bool ParseLocalWebHost(const wchar_t* url, unsigned* port) {
  const wchar_t* rest = SkipPrefix(url, L"http://");
  if (!rest) return false;
  const wchar_t* afterHost = SkipPrefix(rest, L"localhost");
  if (!afterHost) afterHost = SkipPrefix(rest, L"127.0.0.1");
  if (!afterHost) return false;
  unsigned number = 80;
  if (*afterHost == L':') {
    ++afterHost;
    number = 0;
    int digits = 0;
    for (; *afterHost >= L'0' && *afterHost <= L'9'; ++afterHost, ++digits) {
      number = number * 10 + static_cast<unsigned>(*afterHost - L'0');
      if (number > 65535) return false;
    }
    if (digits == 0 || number == 0) return false;
  }
  // "localhostname" or "127.0.0.10" are other hosts.
  if (*afterHost != 0 && *afterHost != L'/') return false;
  *port = number;
  return true;
}

bool IsLocalPortAnswering(unsigned port) {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return false;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection on loopback comes back at once, so a blocking connect is enough.
  bool answered = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  closesocket(s);
  return answered;
}

HRESULT FindLocalWebServerProgram(wchar_t** path) {
  *path = nullptr;
  wchar_t module[MAX_PATH + 1];
  DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH + 1);
  if (length == 0) return HResultFromLastError();
  if (length > MAX_PATH) return kBufferTooSmall;
  wchar_t* slash = wcsrchr(module, L'\\');
  if (!slash) return E_UNEXPECTED;
  slash[1] = 0;
  static const wchar_t kName[] = L"VantraWeb.exe";
  size_t size = wcslen(module) + wcslen(kName) + 1;
  wchar_t* full = static_cast<wchar_t*>(malloc(size * sizeof(wchar_t)));
  if (!full) return E_OUTOFMEMORY;
  swprintf(full, size, L"%ls%ls", module, kName);
  if (GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES) {
    HRESULT hr = HResultFromLastError();
    free(full);
    return hr;
  }
  *path = full;
  return S_OK;
}
