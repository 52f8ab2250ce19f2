#pragma once
// The HTTP/1.1 connection layer: accepts connections, reads requests with their limits and
// timeouts, hands each request to the handler and writes the answer it gives. The HTTP
// library stays inside HttpServer.cpp, the one file that pays its compile time.
#include <windows.h>

#include <memory>
#include <string>

#include "WebTypes.h"

struct HttpLimits {
  size_t maxHeaderBytes = 16 * 1024;       // the whole head, request line included -> 431
  size_t maxTargetBytes = 4 * 1024;        // the request target -> 414
  size_t maxHeaderCount = 100;             // -> 431
  unsigned long long maxBodyBytes = 64ull * 1024 * 1024;  // -> 413
  unsigned headerSeconds = 10;             // a head must arrive within this (slow clients)
  unsigned idleSeconds = 15;               // a kept-alive connection may wait this long
  unsigned bodySeconds = 60;               // the body must arrive within this
  unsigned maxConnections = 512;
};

class CHttpServerImpl;

class CHttpServer {
 public:
  CHttpServer();
  ~CHttpServer();
  CHttpServer(const CHttpServer&) = delete;
  CHttpServer& operator=(const CHttpServer&) = delete;

  // Binds and starts listening; the port actually bound is in *boundPort.
  HRESULT Start(const std::string& address, unsigned short port, const HttpLimits& limits, IWebHandler* handler,
                unsigned ioThreads, unsigned short* boundPort);
  // Stops accepting, lets requests in flight finish (at most graceMilliseconds), then ends.
  void Stop(unsigned graceMilliseconds);

 private:
  std::unique_ptr<CHttpServerImpl> impl_;
};
