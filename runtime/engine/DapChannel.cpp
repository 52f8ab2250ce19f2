/*
 * Opens the debug adapter's one client connection, over either a loopback TCP socket or a local
 * named pipe, and wraps it in an IDapChannel that the server reads and writes through. Each Accept
 * function prints on standard error where it waits, then blocks until one client connects, and
 * then stops listening so that no second client is taken. CSocketChannel owns the accepted socket
 * and closes it when it is destroyed. Failures come back as an HRESULT, with a readable message in
 * error.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "DapChannel.h"
#include "DapPipeChannel.h"

namespace vantra {

namespace {

class CSocketChannel : public IDapChannel {
 public:
  explicit CSocketChannel(SOCKET s) : socket_(s) {}
  ~CSocketChannel() override { closesocket(socket_); }
  bool Read(char* data, size_t size, size_t* got) override {
    // At most 64 KiB is asked for per call, so the size fits the int that recv takes. Zero (the
    // peer closed) and an error both report false, with got set to 0.
    int n = recv(socket_, data, int(size > 65536 ? 65536 : size), 0);
    *got = n > 0 ? size_t(n) : 0;
    return n > 0;
  }
  bool Write(const char* data, size_t size) override {
    while (size > 0) {
      // send may take fewer bytes than asked, so the loop moves on by what went out until
      // everything is written. Each chunk is capped at 64 KiB to fit an int.
      int n = send(socket_, data, int(size > 65536 ? 65536 : size), 0);
      if (n <= 0) return false;
      data += n;
      size -= size_t(n);
    }
    return true;
  }

 private:
  SOCKET socket_;
};

std::wstring WinError(const wchar_t* what, DWORD code) {
  return std::wstring(what) + L" failed (error " + std::to_wstring(code) + L")";
}

}  // namespace

void WriteErrorLine(const std::string& utf8) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!err || err == INVALID_HANDLE_VALUE) return;
  std::string line = utf8 + "\r\n";
  DWORD written;
  WriteFile(err, line.data(), DWORD(line.size()), &written, nullptr);
  // Flushed at once, so that a tool reading standard error sees the listening line before accept
  // blocks.
  FlushFileBuffers(err);
}

HRESULT AcceptSocketClient(unsigned port, std::unique_ptr<IDapChannel>* channel, std::wstring* error) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
    *error = L"WSAStartup failed";
    return E_FAIL;
  }
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) {
    *error = WinError(L"socket", WSAGetLastError());
    return E_FAIL;
  }
  sockaddr_in addr = {};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(u_short(port));
  // Bound to the loopback address only, so only processes on this machine can connect.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof(addr);
  // getsockname reads back the port that was actually bound. With port 0 the system picks a free
  // one, and that number is the one printed below.
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
    *error = WinError((L"listening on 127.0.0.1:" + std::to_wstring(port)).c_str(), WSAGetLastError());
    closesocket(listener);
    return E_FAIL;
  }
  WriteErrorLine("dap listening on 127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
  SOCKET client = accept(listener, nullptr, nullptr);
  // The listener closes right after its one accept: the adapter serves a single client.
  closesocket(listener);
  if (client == INVALID_SOCKET) {
    *error = WinError(L"accept", WSAGetLastError());
    return E_FAIL;
  }
  // Events are small and each one matters at once (a stop, a line of output).
  BOOL noDelay = TRUE;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
  channel->reset(new CSocketChannel(client));
  return S_OK;
}

HRESULT AcceptPipeClient(const std::wstring& name, std::unique_ptr<IDapChannel>* channel, std::wstring* error) {
  if (name.empty() || name.size() > 200 || name.find_first_of(L"\\/") != std::wstring::npos) {
    *error = L"the pipe name must be a plain name";
    return E_INVALIDARG;
  }
  std::wstring path = L"\\\\.\\pipe\\" + name;
  // FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail if the name is already in use, and the limit
  // is one instance. Remote clients are rejected. The handle is overlapped so that the connect can
  // be waited on through an event.
  HANDLE pipe = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                 65536, 65536, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    *error = WinError(L"CreateNamedPipe", GetLastError());
    return E_FAIL;
  }
  std::string shown(path.begin(), path.end());
  WriteErrorLine("dap listening on " + shown);
  OVERLAPPED o = {};
  o.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BOOL connected = ConnectNamedPipe(pipe, &o);
  DWORD code = connected ? ERROR_SUCCESS : GetLastError();
  // On an overlapped handle, ConnectNamedPipe fails with ERROR_IO_PENDING while it waits, and
  // GetOverlappedResult with TRUE blocks until a client arrives. ERROR_PIPE_CONNECTED means a
  // client connected between creation and this call, which counts as success.
  if (code == ERROR_IO_PENDING) {
    DWORD ignored;
    code = GetOverlappedResult(pipe, &o, &ignored, TRUE) ? ERROR_SUCCESS : GetLastError();
  } else if (code == ERROR_PIPE_CONNECTED) {
    code = ERROR_SUCCESS;
  }
  CloseHandle(o.hEvent);
  if (code != ERROR_SUCCESS) {
    *error = WinError(L"ConnectNamedPipe", code);
    CloseHandle(pipe);
    return E_FAIL;
  }
  channel->reset(new CDapPipeChannel(pipe));
  return S_OK;
}

}  // namespace vantra
