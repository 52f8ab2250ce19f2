#pragma once
// The server's own view of one HTTP exchange, free of the HTTP library, so that everything but the
// connection layer compiles quickly and can be tested without a socket.
#include <functional>
#include <memory>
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

// Takes the answer to a request; called exactly once, on any thread.
using WebAnswer = std::function<void(CWebResponse&& response)>;

// Answers requests. Handle is called on the connection's I/O thread: what can be answered without
// waiting (a static file, an error) is answered before it returns, with no hand-off to another
// thread; what waits (a page's script) is answered later from the thread that ran it.
class IWebHandler {
 public:
  virtual void Handle(const std::shared_ptr<const CWebRequest>& request, WebAnswer answer) = 0;

 protected:
  ~IWebHandler() = default;
};
