#pragma once
// A deliberately small HTTP client over a raw socket: tests send exactly the bytes they mean
// (hostile ones included) and read answers one by one from the same connection.
#include <winsock2.h>

#include <string>
#include <utility>
#include <vector>

struct HttpReply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool chunked = false;
  std::string Header(const char* name) const;  // the first of that name, or empty
  std::vector<std::string> All(const char* name) const;
};

class CRawConnection {
 public:
  CRawConnection() = default;
  ~CRawConnection();
  CRawConnection(const CRawConnection&) = delete;
  CRawConnection& operator=(const CRawConnection&) = delete;

  bool Connect(unsigned short port);
  bool Send(const std::string& bytes);
  // Reads one answer (no body for a HEAD request's); false when the connection ended first.
  bool Read(HttpReply* reply, bool headOnly = false, unsigned milliseconds = 20000);
  // Everything the server sends until it closes; false when it did not close in time.
  bool ReadToClose(std::string* bytes, unsigned milliseconds = 20000);

 private:
  int Receive(unsigned milliseconds);  // bytes added to buffer_; 0 when closed, -1 on timeout
  bool Fill(unsigned milliseconds);    // reads more into buffer_; false at the end or on timeout
  bool Line(std::string* line, unsigned milliseconds);
  bool Take(size_t count, std::string* bytes, unsigned milliseconds);

  SOCKET socket_ = INVALID_SOCKET;
  std::string buffer_;
};

// One request on a fresh connection.
HttpReply Fetch(unsigned short port, const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& extraHeaders = "");
