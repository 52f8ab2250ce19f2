/*
 * Minimal blocking HTTP/1.1 client over Winsock for the tests. Connect opens a loopback TCP socket
 * and Send writes raw bytes. Read parses one reply from buffer_, which holds every byte received
 * but not yet consumed. Line and Take draw from buffer_ and call Fill, which waits on select and
 * recv, only when it runs short. Because leftovers stay buffered, replies pipelined on one
 * connection are read in turn by successive Read calls, and Fetch wraps one request on a fresh
 * connection that asks the server to close.
 */
#include "RawHttp.h"

#include <ws2tcpip.h>

#include <cstdlib>
#include <strings.h>

namespace {
bool StartWinsock() {
  // The function-local static runs WSAStartup once per process, even with many threads connecting
  // at once, and caches its result, so a failure is returned by every later call without a retry.
  static bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
}  // namespace

// Case-insensitive match, first in received order; an absent header and an empty value both give
// an empty string.
std::string HttpReply::Header(const char* name) const {
  for (const auto& header : headers)
    if (strcasecmp(header.first.c_str(), name) == 0) return header.second;
  return std::string();
}

std::vector<std::string> HttpReply::All(const char* name) const {
  std::vector<std::string> values;
  for (const auto& header : headers)
    if (strcasecmp(header.first.c_str(), name) == 0) values.push_back(header.second);
  return values;
}

CRawConnection::~CRawConnection() {
  if (socket_ != INVALID_SOCKET) closesocket(socket_);
}

bool CRawConnection::Connect(unsigned short port) {
  if (!StartWinsock()) return false;
  socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_ == INVALID_SOCKET) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

bool CRawConnection::Send(const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // Each send is capped at 1 << 20 bytes so the length fits the int parameter, and the loop
    // resumes after partial sends; 0 or an error gives false.
    int chunk = send(socket_, bytes.data() + sent, static_cast<int>(std::min<size_t>(bytes.size() - sent, 1 << 20)), 0);
    if (chunk <= 0) return false;
    sent += chunk;
  }
  return true;
}

int CRawConnection::Receive(unsigned milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket_, &readable);
  // Splits the wait into seconds and microseconds: 1500 ms becomes {1, 500000}.
  timeval wait = {static_cast<long>(milliseconds / 1000), static_cast<long>((milliseconds % 1000) * 1000)};
  // Winsock ignores select's first argument; 0 means the wait ran out and a negative value an
  // error, both reported as -1.
  if (select(0, &readable, nullptr, nullptr, &wait) <= 0) return -1;
  char chunk[65536];
  int got = recv(socket_, chunk, sizeof(chunk), 0);
  if (got <= 0) return 0;  // closed (or reset, which also ends the connection)
  buffer_.append(chunk, got);
  return got;
}

bool CRawConnection::Fill(unsigned milliseconds) { return Receive(milliseconds) > 0; }

bool CRawConnection::Line(std::string* line, unsigned milliseconds) {
  size_t end;
  while ((end = buffer_.find("\r\n")) == std::string::npos)
    if (!Fill(milliseconds)) return false;
  *line = buffer_.substr(0, end);
  buffer_.erase(0, end + 2);
  return true;
}

bool CRawConnection::Take(size_t count, std::string* bytes, unsigned milliseconds) {
  while (buffer_.size() < count)
    if (!Fill(milliseconds)) return false;
  bytes->append(buffer_, 0, count);
  buffer_.erase(0, count);
  return true;
}

bool CRawConnection::Read(HttpReply* reply, bool headOnly, unsigned milliseconds) {
  *reply = HttpReply();
  std::string line;
  if (!Line(&line, milliseconds) || line.compare(0, 5, "HTTP/") != 0 || line.size() < 12) return false;
  // The three status digits start after "HTTP/1.1 " at offset 9; the size check of at least 12
  // makes sure they are there, and atoi stops at the following space.
  reply->status = atoi(line.c_str() + 9);
  while (Line(&line, milliseconds) && !line.empty()) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    size_t value = line.find_first_not_of(' ', colon + 1);
    reply->headers.push_back({line.substr(0, colon), value == std::string::npos ? "" : line.substr(value)});
  }
  // These replies carry no body, so trying to read one would block on, or swallow, the next
  // reply's bytes.
  if (headOnly || reply->status == 304 || reply->status == 204 || reply->status < 200) return true;
  if (strcasecmp(reply->Header("Transfer-Encoding").c_str(), "chunked") == 0) {
    reply->chunked = true;
    for (;;) {
      if (!Line(&line, milliseconds)) return false;
      // Chunk sizes are hex ("1a" is 26) and strtoul stops at any ';' extension; a zero size ends
      // the body, and trailer lines up to the empty one are skipped.
      size_t size = strtoul(line.c_str(), nullptr, 16);
      if (size == 0) {
        while (Line(&line, milliseconds) && !line.empty()) {
        }
        return true;
      }
      // Take appends, so chunks accumulate in body; the Line after it consumes the CRLF that ends
      // each chunk's data.
      if (!Take(size, &reply->body, milliseconds) || !Line(&line, milliseconds)) return false;
    }
  }
  std::string length = reply->Header("Content-Length");
  // Exactly the declared length is taken; bytes beyond it stay in buffer_ for the next Read.
  if (!length.empty()) return Take(strtoull(length.c_str(), nullptr, 10), &reply->body, milliseconds);
  // Without a length or chunking the body ends at close or at timeout, and Read reports success
  // either way.
  while (Fill(milliseconds)) {
  }
  reply->body = buffer_;
  buffer_.clear();
  return true;
}

bool CRawConnection::ReadToClose(std::string* bytes, unsigned milliseconds) {
  int got;
  while ((got = Receive(milliseconds)) > 0) {
  }
  *bytes = buffer_;
  buffer_.clear();
  // Receive gives 0 when the server closed and -1 when the wait ran out, so only a close counts as
  // success.
  return got == 0;
}

HttpReply Fetch(unsigned short port, const std::string& method, const std::string& path, const std::string& body,
                const std::string& extraHeaders) {
  CRawConnection connection;
  HttpReply reply;
  if (!connection.Connect(port)) return reply;
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders;
  // POST always gets a Content-Length, "0" when its body is empty.
  if (!body.empty() || method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  if (connection.Send(request)) connection.Read(&reply, method == "HEAD");
  return reply;
}
