#include "HttpServer.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "AccessLog.h"
#include "SlimLock.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {
class CConnection;
}

class CHttpServerImpl {
 public:
  // Declared before the I/O context: handlers still queued there hold connections, whose ends
  // count down liveConnections when the context goes.
  std::atomic<unsigned> liveConnections{0};
  std::atomic<bool> stopping{false};
  // Answers the handler still owes: they post to the I/O context, which must outlive them.
  std::atomic<unsigned> pendingAnswers{0};
  HttpLimits limits;
  IWebHandler* handler = nullptr;
  net::io_context io;
  // Keeps the I/O threads running while a connection has no operation pending, as while its page
  // runs on a worker after the acceptor has closed at shutdown.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
  tcp::acceptor acceptor{io};
  // Closes connections whose read or write overran its time. One sweep a second in place of the
  // stream's own per-operation timers: those start and cancel a timer around every read and write,
  // and each cancel is a completion posted through the port, round trips to Wine's server.
  net::steady_timer sweep{io};
  std::vector<std::thread> ioThreads;
  CSlimLock connectionsMutex;
  std::set<std::weak_ptr<CConnection>, std::owner_less<std::weak_ptr<CConnection>>> connections;

  void Accept();
  void Sweep();
};

namespace {

using Clock = std::chrono::steady_clock;

long long NowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

class CConnection : public std::enable_shared_from_this<CConnection> {
 public:
  CConnection(tcp::socket socket, CHttpServerImpl& server) : stream_(std::move(socket)), server_(server) {
    ++server_.liveConnections;
  }
  ~CConnection() { --server_.liveConnections; }

  void Start() {
    // The addresses do not change for the connection's life: asked once, not per request.
    beast::error_code ignored, blocking;
    stream_.socket().non_blocking(true, blocking);
    sendAtOnce_ = !blocking;
    tcp::endpoint remote = stream_.socket().remote_endpoint(ignored);
    tcp::endpoint local = stream_.socket().local_endpoint(ignored);
    remoteAddress_ = remote.address().to_string();
    remotePort_ = remote.port();
    localAddress_ = local.address().to_string();
    localPort_ = local.port();
    ReadHead();
  }

  // From the sweep: a connection whose read or write overran its time ends, as a slow client must.
  void CloseIfOverdue(long long now) {
    long long deadline = deadline_;
    if (deadline == 0 || now < deadline) return;
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      long long deadline = self->deadline_;
      if (deadline == 0 || NowMilliseconds() < deadline) return;  // it moved on meanwhile
      beast::error_code ignored;
      self->stream_.socket().close(ignored);
    });
  }

  // At shutdown: a connection waiting for its next request ends now; one with a request in flight
  // ends after its answer.
  void CloseIfIdle() {
    net::post(stream_.get_executor(), [self = shared_from_this()] {
      if (!self->busy_) self->stream_.socket().close();
    });
  }

 private:
  void ReadHead() {
    busy_ = false;
    if (server_.stopping) return Close();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.limits.maxHeaderBytes));
    parser_->body_limit(server_.limits.maxBodyBytes);
    SetDeadline(served_ ? server_.limits.idleSeconds : server_.limits.headerSeconds);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHead(ec); });
  }

  void OnHead(beast::error_code ec) {
    if (ec) {
      if (ec == http::error::header_limit) return Refuse(TargetTooLong() ? 414 : 431);
      if (ec == http::error::body_limit) return Refuse(413);  // a declared length over the limit
      // A malformed head gets its 400; an idle or slow connection or a closed one just ends.
      if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
          ec == net::error::operation_aborted || ec == net::error::connection_reset || buffer_.size() == 0)
        return Close();
      return Refuse(400);
    }
    busy_ = true;
    started_ = Clock::now();
    const auto& head = parser_->get();
    if (head.target().size() > server_.limits.maxTargetBytes) return Refuse(414);
    size_t count = 0;
    for (auto it = head.begin(); it != head.end(); ++it) ++count;
    if (count > server_.limits.maxHeaderCount) return Refuse(431);
    if (head.version() != 10 && head.version() != 11) return Refuse(505);
    if (head.version() == 11 && head.find(http::field::host) == head.end()) return Refuse(400);
    if (parser_->is_done()) return Dispatch();
    auto expect = head.find(http::field::expect);
    if (expect != head.end()) {
      if (!beast::iequals(expect->value(), "100-continue")) return Refuse(417);
      auto self = shared_from_this();
      auto interim = std::make_shared<std::string>("HTTP/1.1 100 Continue\r\n\r\n");
      return net::async_write(stream_, net::buffer(*interim), [self, interim](beast::error_code writeError, size_t) {
        if (writeError) return self->Close();
        self->ReadBody();
      });
    }
    ReadBody();
  }

  void ReadBody() {
    SetDeadline(server_.limits.bodySeconds);
    // A small body usually arrives with its head and is already in the buffer. Parsed here, it
    // needs no read: the read would find it there too, but would still post its completion
    // through the port, a round trip to Wine's server.
    beast::error_code ec;
    parser_->eager(true);
    while (!parser_->is_done() && buffer_.size() > 0) {
      size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      if (ec == http::error::need_more) ec = {};
      if (ec || used == 0) break;
    }
    if (!ec && parser_->is_done()) return Dispatch();
    if (ec) return OnBody(ec);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (!ec) return Dispatch();
    if (ec == http::error::body_limit) return Refuse(413);
    if (ec == net::error::operation_aborted || ec == net::error::eof || ec == http::error::partial_message ||
        ec == net::error::connection_reset)
      return Close();
    Refuse(400);
  }

  // The head overflowed: was it the request line alone? The parser consumes the request line as
  // soon as it is complete, so a target it has taken was short enough; otherwise the line is still
  // at the front of the buffer.
  bool TargetTooLong() const {
    size_t parsed = parser_->get().target().size();
    if (parsed > 0) return parsed > server_.limits.maxTargetBytes;
    auto data = buffer_.data();
    std::string_view text(static_cast<const char*>(data.data()), data.size());
    size_t lineEnd = text.find('\n');
    return (lineEnd == std::string_view::npos ? text.size() : lineEnd) > server_.limits.maxTargetBytes;
  }

  void Dispatch() {
    deadline_ = 0;  // a page takes as long as its own time-out allows
    auto request = std::make_shared<CWebRequest>();
    http::request<http::string_body> message = parser_->release();
    request->method = std::string(message.method_string());
    request->target = std::string(message.target());
    request->version = message.version();
    for (const auto& field : message) request->headers.push_back({std::string(field.name_string()), std::string(field.value())});
    request->body = std::move(message.body());
    keepAlive_ = message.keep_alive();
    request->remoteAddress = remoteAddress_;
    request->remotePort = remotePort_;
    request->localAddress = localAddress_;
    request->localPort = localPort_;
    auto self = shared_from_this();
    ++server_.pendingAnswers;
    // A static file is answered within Handle, on this connection's strand: dispatch then writes at
    // once. A page answers from its script thread: dispatch then posts to the strand.
    server_.handler->Handle(request, [self, request](CWebResponse&& response) {
      auto answer = std::make_shared<CWebResponse>(std::move(response));
      CHttpServerImpl& server = self->server_;
      net::dispatch(self->stream_.get_executor(), [self, request, answer] { self->Write(*request, std::move(*answer)); });
      --server.pendingAnswers;
    });
  }

  void Refuse(int status) {
    started_ = Clock::now();
    CWebRequest request;
    request.method = "-";
    request.target = "-";
    request.version = 11;
    CWebResponse response;
    response.SetText(status, std::string(http::obsolete_reason(static_cast<http::status>(status))) + "\n");
    response.close = true;
    keepAlive_ = false;
    Write(request, std::move(response));
  }

  void Write(const CWebRequest& request, CWebResponse&& answer) {
    auto response = std::make_shared<http::response<http::string_body>>();
    response->version(request.version);
    response->result(static_cast<unsigned>(answer.status));
    if (!answer.reason.empty()) response->reason(answer.reason);
    for (const WebHeader& header : answer.headers) response->insert(header.name, header.value);
    response->set(http::field::server, "VantraWeb");
    bool keepAlive = keepAlive_ && !answer.close && !server_.stopping;
    response->keep_alive(keepAlive);
    bool head = request.method == "HEAD";
    bool bodyless = answer.status == 204 || answer.status == 304 || (answer.status >= 100 && answer.status < 200);
    unsigned long long bytes = 0;
    if (bodyless) {
    } else if (head) {
      response->content_length(answer.body.size());
    } else if (answer.chunked && request.version == 11) {
      bytes = answer.body.size();
      response->body() = std::move(answer.body);
      response->chunked(true);
    } else {
      bytes = answer.body.size();
      response->body() = std::move(answer.body);
      response->content_length(bytes);
    }
    auto serializer = std::make_shared<http::response_serializer<http::string_body>>(*response);
    if (head) serializer->split(true);
    SetDeadline(server_.limits.bodySeconds);
    auto self = shared_from_this();
    std::string method = request.method, path = request.target;
    int status = answer.status;
    auto done = [self, response, serializer, keepAlive, method, path, status, bytes](beast::error_code ec, size_t) {
      unsigned ms = static_cast<unsigned>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - self->started_).count());
      LogRequest(method, path, status, bytes, ms);
      if (ec || !keepAlive) return self->Close();
      self->served_ = true;
      self->ReadHead();
    };
    // Most answers fit the socket's send buffer: sent at once, they skip the completion that an
    // asynchronous write posts through the port. The socket does not block (see Start), so what
    // does not fit is left in the serializer and goes on asynchronously.
    if (sendAtOnce_) {
      beast::error_code ec;
      if (head)
        http::write_header(stream_.socket(), *serializer, ec);
      else
        http::write(stream_.socket(), *serializer, ec);
      if (ec != net::error::would_block) return done(ec, 0);
    }
    if (head)
      http::async_write_header(stream_, *serializer, done);
    else
      http::async_write(stream_, *serializer, done);
  }

  void Close() {
    busy_ = false;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().close(ignored);
  }

  void SetDeadline(unsigned seconds) { deadline_ = NowMilliseconds() + seconds * 1000ll; }

  beast::tcp_stream stream_;  // never given an expiry of its own: the sweep keeps the time
  std::atomic<long long> deadline_{0};  // milliseconds of the steady clock; 0 for none
  CHttpServerImpl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  Clock::time_point started_;
  std::string remoteAddress_, localAddress_;
  unsigned short remotePort_ = 0, localPort_ = 0;
  bool keepAlive_ = true;
  bool sendAtOnce_ = false;  // the socket does not block: answers are first sent in place
  bool served_ = false;
  bool busy_ = false;
};

}  // namespace

void CHttpServerImpl::Accept() {
  acceptor.async_accept(net::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || stopping) return;
    if (!ec) {
      if (liveConnections >= limits.maxConnections) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        auto connection = std::make_shared<CConnection>(std::move(socket), *this);
        {
          std::lock_guard<CSlimLock> lock(connectionsMutex);
          for (auto it = connections.begin(); it != connections.end();)
            it = it->expired() ? connections.erase(it) : std::next(it);
          connections.insert(connection);
        }
        connection->Start();
      }
    }
    Accept();
  });
}

void CHttpServerImpl::Sweep() {
  sweep.expires_after(std::chrono::seconds(1));
  sweep.async_wait([this](beast::error_code ec) {
    if (ec || stopping) return;
    long long now = NowMilliseconds();
    {
      std::lock_guard<CSlimLock> lock(connectionsMutex);
      for (auto it = connections.begin(); it != connections.end();) {
        if (auto connection = it->lock()) {
          connection->CloseIfOverdue(now);
          ++it;
        } else {
          it = connections.erase(it);
        }
      }
    }
    Sweep();
  });
}

CHttpServer::CHttpServer() : impl_(new CHttpServerImpl) {}

CHttpServer::~CHttpServer() { Stop(0); }

HRESULT CHttpServer::Start(const std::string& address, unsigned short port, const HttpLimits& limits,
                           IWebHandler* handler, unsigned ioThreads, unsigned short* boundPort) {
  CHttpServerImpl& s = *impl_;
  s.limits = limits;
  s.handler = handler;
  beast::error_code ec;
  net::ip::address ip = net::ip::make_address(address, ec);
  if (ec) return E_INVALIDARG;
  tcp::endpoint endpoint(ip, port);
  s.acceptor.open(endpoint.protocol(), ec);
  // Exclusive use of the port: another process must not bind the same port beside us.
  if (!ec) s.acceptor.set_option(net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return HRESULT_FROM_WIN32(ec.value() ? ec.value() : ERROR_GEN_FAILURE);
  *boundPort = s.acceptor.local_endpoint(ec).port();
  s.keepRunning.emplace(s.io.get_executor());
  s.Accept();
  s.Sweep();
  for (unsigned i = 0; i < ioThreads; ++i) s.ioThreads.emplace_back([&s] { s.io.run(); });
  return S_OK;
}

void CHttpServer::Stop(unsigned graceMilliseconds) {
  CHttpServerImpl& s = *impl_;
  if (s.ioThreads.empty()) return;
  s.stopping = true;
  net::post(s.io, [&s] {
    beast::error_code ignored;
    s.acceptor.close(ignored);
    s.sweep.cancel();
  });
  {
    std::lock_guard<CSlimLock> lock(s.connectionsMutex);
    for (const auto& weak : s.connections)
      if (auto connection = weak.lock()) connection->CloseIfIdle();
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(graceMilliseconds);
  while (s.liveConnections > 0 && Clock::now() < deadline) Sleep(20);
  s.keepRunning.reset();
  s.io.stop();
  for (std::thread& thread : s.ioThreads) thread.join();
  s.ioThreads.clear();
  // A page still running answers into the stopped context, which must still be there.
  while (s.pendingAnswers > 0) Sleep(20);
}
