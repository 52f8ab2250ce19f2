/*
 * Launches a Python web server script as a separate host process and learns its port from a file
 * the script writes. Start builds a unique port-file name from the process id and a counter,
 * clears leftovers, runs the script, then polls the file. Stop creates a matching .stop file and
 * waits for the port file to disappear. Paths are kept in host form and mapped onto drive Z:
 * whenever the program itself touches them.
 */
#include "TestWebServer.h"
#include <winsock2.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef VT_WEBSERVER_SCRIPT
#error "VT_WEBSERVER_SCRIPT names the server script"
#endif

namespace {

// Numbers each server started in this process, so two servers never share a port file.
volatile LONG g_serverCount = 0;

// The same host path seen from the program: the host's root is drive Z:.
std::wstring ProgramPath(const std::wstring& hostPath) {
  // For example, /tmp/vt-webserver-12-1.port becomes Z:\tmp\vt-webserver-12-1.port.
  std::wstring path = L"Z:" + hostPath;
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

bool ReadPortFile(const std::wstring& path, unsigned short* port) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return false;
  unsigned int value = 0;
  int fields = fscanf(file, "PORT %u", &value);
  fclose(file);
  // Rejects a file with no number yet, and ports of 0 or above 65535.
  if (fields != 1 || value == 0 || value > 65535) return false;
  *port = static_cast<unsigned short>(value);
  return true;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool CTestWebServer::Start(bool tls) {
  Stop();
  m_tls = tls;
  wchar_t name[96];
  swprintf(name, 96, L"/tmp/vt-webserver-%lu-%ld.port", GetCurrentProcessId(), InterlockedIncrement(&g_serverCount));
  m_portFile = name;
  // A leftover file with the same name would otherwise be read as this server's port.
  DeleteFileW(ProgramPath(m_portFile).c_str());
  DeleteFileW(ProgramPath(m_portFile + L".stop").c_str());
  // The script is given the host form of the port-file path, not the Z: form.
  std::wstring command = L"Z:\\usr\\bin\\python3 " L"" VT_WEBSERVER_SCRIPT L" --port-file " + m_portFile;
  if (tls) command += L" --tls";
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    m_portFile.clear();
    return false;
  }
  // A host program has no process object here: its handles come back null.
  if (process.hThread) CloseHandle(process.hThread);
  if (process.hProcess) CloseHandle(process.hProcess);
  // Making a certificate takes a moment; a server that never writes its port fails the caller.
  for (int i = 0; i < 3000; ++i) {
    if (ReadPortFile(ProgramPath(m_portFile), &m_port)) return true;
    Sleep(10);
  }
  // Also clears the port-file name and the port, so Url and a later Start see no half-started
  // server.
  Stop();
  return false;
}

void CTestWebServer::Stop() {
  if (m_portFile.empty()) return;
  std::wstring portFile = ProgramPath(m_portFile);
  HANDLE stop = CreateFileW(ProgramPath(m_portFile + L".stop").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (stop != INVALID_HANDLE_VALUE) CloseHandle(stop);
  // Up to 1000 waits of 10 ms, about 10 seconds; the state is cleared even if the file is still
  // there.
  for (int i = 0; i < 1000 && FileExists(portFile); ++i) Sleep(10);
  m_portFile.clear();
  m_port = 0;
}

std::wstring CTestWebServer::Url(const wchar_t* path) const {
  wchar_t buffer[64];
  swprintf(buffer, 64, L"%ls://%ls:%u", m_tls ? L"https" : L"http", Host(), static_cast<unsigned>(m_port));
  return std::wstring(buffer) + (path ? path : L"");
}

// Binding to port 0 lets the system pick a free loopback port. The socket is closed before
// returning, so the port is only likely to stay unused. Returns 0 on any failure.
unsigned short UnusedLocalPort() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  unsigned short port = 0;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s != INVALID_SOCKET) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
    closesocket(s);
  }
  WSACleanup();
  return port;
}
