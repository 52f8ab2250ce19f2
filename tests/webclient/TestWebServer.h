#pragma once
#include <windows.h>
#include <string>

// The local web server of testbed/webserver, started by a test and stopped by it: HTTP on
// 127.0.0.1, or HTTPS for "localhost" with a certificate made when it starts. The server is a
// host program: it learns its port file's path on its command line, and the test reaches the
// file through the drive that maps the host's root; a stop file beside it ends the server.
class CTestWebServer {
 public:
  CTestWebServer() = default;
  ~CTestWebServer() { Stop(); }
  CTestWebServer(const CTestWebServer&) = delete;
  CTestWebServer& operator=(const CTestWebServer&) = delete;

  // Starts the server and waits for it to write its port; false when it did not come up.
  bool Start(bool tls);
  // Asks the server to end and waits until it has removed its port file.
  void Stop();

  unsigned short Port() const { return m_port; }
  const wchar_t* Host() const { return m_tls ? L"localhost" : L"127.0.0.1"; }
  // "http://127.0.0.1:<port><path>" or "https://localhost:<port><path>".
  std::wstring Url(const wchar_t* path) const;

 private:
  std::wstring m_portFile;  // host path
  unsigned short m_port = 0;
  bool m_tls = false;
};

// A port on 127.0.0.1 that nothing listens on (bound once by the system's choice, then freed).
unsigned short UnusedLocalPort();

// One HTTP and one HTTPS server for the whole test program, started on first use and stopped
// when the program's tests have run; null when the server could not start.
CTestWebServer* SharedWebServer(bool tls);
