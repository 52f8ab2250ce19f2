#pragma once
// The server's own view of one HTTP exchange, free of the HTTP library, so that everything but the
// connection layer compiles quickly and can be tested without a socket.
#include <string>
#include <vector>

struct WebHeader {
  std::string name;
  std::string value;
};

struct CWebRequest {
  std::string method;
  std::string target;  // as sent: path and query, still percent-encoded
  unsigned version = 11;  // 10 or 11
  std::vector<WebHeader> headers;
  std::string body;
  std::string remoteAddress;
  unsigned short remotePort = 0;
  std::string localAddress;
  unsigned short localPort = 0;

  // The first header of that name (names compare without case), or null.
  const std::string* Header(const char* name) const;
  std::string Path() const;   // the target before '?'
  std::string Query() const;  // the target after '?', or empty
};

struct CWebResponse {
  int status = 200;
  std::string reason;  // empty: the standard text for the status
  std::vector<WebHeader> headers;
  std::string body;
  bool chunked = false;   // send the body with chunked transfer coding (HTTP/1.1 only)
  bool close = false;     // close the connection after this response

  void SetHeader(const char* name, const std::string& value);  // replaces one of that name
  void AddHeader(const char* name, const std::string& value);  // keeps earlier ones (Set-Cookie)
  const std::string* Header(const char* name) const;
  // A short text page for an error or a redirect.
  void SetText(int status, const std::string& text);
};

// Answers one request; called on a worker thread, never on the connection's own thread.
class IWebHandler {
 public:
  virtual void Handle(const CWebRequest& request, CWebResponse& response) = 0;

 protected:
  ~IWebHandler() = default;
};
