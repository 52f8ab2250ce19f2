// The asynchronous client against the local server: bodies both ways, statuses, headers,
// network faults, aborts and TLS.
#include <winsock2.h>
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "ClientFixture.h"

namespace {

constexpr HRESULT kCannotConnect = static_cast<HRESULT>(0x80072EFD);

// Waits until every client object has gone (the last reference may drop on a worker thread
// just after the completion event is set).
bool AllClientsGone() {
  for (int i = 0; i < 1000; ++i) {
    if (CAsyncWinHttp::LiveCount() == 0) return true;
    Sleep(10);
  }
  return false;
}

std::string FieldOf(const std::string& echo, const std::string& name) {
  size_t at = echo.find(name + "=");
  if (at == std::string::npos) return "<missing " + name + ">";
  size_t end = echo.find("\r\n", at);
  return echo.substr(at + name.size() + 1, end - at - name.size() - 1);
}

// WinHTTP's own workers hold a handle or two now and then: the count is read until it comes
// back to `before` or 10 s have passed (a leak of one handle per transfer never comes back).
unsigned long HandlesAfterSettling(unsigned long before) {
  unsigned long after = CountProcessHandles();
  for (int i = 0; i < 500 && after > before; ++i) {
    Sleep(20);
    after = CountProcessHandles();
  }
  return after;
}

class AsyncClient : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(api_.Load(), S_OK); }
  static void TearDownTestSuite() { api_.Free(); }
  void SetUp() override {
    server_ = SharedWebServer(false);
    ASSERT_NE(server_, nullptr) << "the local web server did not start";
    ASSERT_TRUE(connection_.Open(&api_, server_->Host(), server_->Port()));
  }
  void TearDown() override {
    connection_.Close();
    EXPECT_TRUE(AllClientsGone());
  }

  // Runs one request and hands back its record (the caller releases it).
  CRecordingCallback* Request(const wchar_t* verb, const std::wstring& path, const std::string& body = "") {
    CRecordingCallback* callback = new CRecordingCallback(body);
    EXPECT_EQ(RunRequest(&api_, connection_.Connection(), verb, path.c_str(), callback), S_OK);
    return callback;
  }

  static WinHttpApi api_;
  CTestWebServer* server_ = nullptr;
  ClientConnection connection_;
};

WinHttpApi AsyncClient::api_;

struct BodyCase {
  const wchar_t* verb;
  size_t size;
};

class AsyncClientBodies : public AsyncClient, public testing::WithParamInterface<BodyCase> {};

// The server echoes the verb, the length and the SHA-256 of the body it received; the body
// goes out in chunks of at most 8192 bytes, and a last empty read starts the response.
TEST_P(AsyncClientBodies, ArriveIntactInChunksOf8192) {
  const BodyCase& c = GetParam();
  std::string body = PatternBytes(c.size);
  for (size_t i = 0; i < body.size(); i += 4099) body[i] = static_cast<char>('A' + i % 26);
  CRecordingCallback* callback = Request(c.verb, L"/echo", body);
  EXPECT_EQ(callback->finalResult, S_OK);
  EXPECT_EQ(callback->status, 200u);
  EXPECT_EQ(FieldOf(callback->received, "verb"), std::string(c.verb, c.verb + wcslen(c.verb)));
  EXPECT_EQ(FieldOf(callback->received, "length"), std::to_string(c.size));
  EXPECT_EQ(FieldOf(callback->received, "sha256"), Sha256Hex(body));
  size_t expectedReads = c.size ? (c.size + 8191) / 8192 + 1 : 0;
  ASSERT_EQ(callback->chunks.size(), expectedReads);
  for (size_t i = 0; i < callback->chunks.size(); ++i) {
    EXPECT_EQ(callback->capacities[i], 8192u);
    size_t left = c.size - i * 8192;
    EXPECT_EQ(callback->chunks[i], i + 1 == expectedReads ? 0u : (left < 8192 ? left : 8192u)) << "chunk " << i;
  }
  EXPECT_EQ(callback->attached, 1);
  EXPECT_EQ(callback->detached, 1);
  EXPECT_EQ(callback->completions, 1);
  callback->Release();
}

INSTANTIATE_TEST_SUITE_P(Sizes, AsyncClientBodies,
                         testing::Values(BodyCase{L"GET", 0}, BodyCase{L"GET", 1}, BodyCase{L"GET", 8192},
                                         BodyCase{L"GET", 8193}, BodyCase{L"GET", 10 * 1024 * 1024},
                                         BodyCase{L"POST", 0}, BodyCase{L"POST", 1}, BodyCase{L"POST", 8192},
                                         BodyCase{L"POST", 8193}, BodyCase{L"POST", 10 * 1024 * 1024}));

struct DownloadCase {
  const wchar_t* query;
  size_t size;
};

class AsyncClientDownloads : public AsyncClient, public testing::WithParamInterface<DownloadCase> {};

// Every byte arrives in order, whether the server gives a length, chunks or a trickle; each
// read reports the unfilled rest of its 64 KiB buffer, and the last read is empty.
TEST_P(AsyncClientDownloads, ArriveIntact) {
  const DownloadCase& c = GetParam();
  CRecordingCallback* callback = Request(L"GET", std::wstring(L"/bytes?") + c.query);
  EXPECT_EQ(callback->finalResult, S_OK);
  EXPECT_EQ(callback->status, 200u);
  EXPECT_EQ(callback->received.size(), c.size);
  EXPECT_TRUE(callback->received == PatternBytes(c.size)) << "the bytes differ";
  ASSERT_FALSE(callback->reads.empty());
  EXPECT_EQ(callback->reads.back(), 0u);
  for (size_t i = 0; i < callback->reads.size(); ++i) EXPECT_EQ(callback->reads[i] + callback->unfilled[i], 0x10000u);
  callback->Release();
}

INSTANTIATE_TEST_SUITE_P(Shapes, AsyncClientDownloads,
                         testing::Values(DownloadCase{L"n=1", 1}, DownloadCase{L"n=65536", 65536},
                                         DownloadCase{L"n=65537", 65537}, DownloadCase{L"n=3000000", 3000000},
                                         DownloadCase{L"n=300000&chunked=1", 300000},
                                         DownloadCase{L"n=100000&trickle=20", 100000},
                                         DownloadCase{L"n=5000&delay=300", 5000}));

// No body: one empty read, and the request still succeeds.
TEST_F(AsyncClient, ResponseWithoutBodyCompletesWithOneEmptyRead) {
  CRecordingCallback* callback = Request(L"GET", L"/empty");
  EXPECT_EQ(callback->finalResult, S_OK);
  EXPECT_EQ(callback->status, 200u);
  EXPECT_EQ(callback->reads, std::vector<DWORD>{0});
  EXPECT_TRUE(callback->received.empty());
  callback->Release();
}

// Error statuses are answers, not failures; the raw headers arrive once, CR LF separated.
TEST_F(AsyncClient, ReportsStatusCodeAndRawHeaders) {
  for (DWORD code : {201u, 404u, 500u, 503u}) {
    CRecordingCallback* callback = Request(L"GET", L"/status?code=" + std::to_wstring(code));
    EXPECT_EQ(callback->finalResult, S_OK) << code;
    EXPECT_EQ(callback->status, code);
    EXPECT_EQ(callback->headerAllocations, 1);
    std::wstring start = L"HTTP/1.1 " + std::to_wstring(code) + L" ";
    EXPECT_EQ(callback->headers.compare(0, start.size(), start), 0) << callback->headers.c_str();
    EXPECT_NE(callback->headers.find(L"\r\nContent-Type: text/plain; charset=utf-8\r\n"), std::wstring::npos);
    EXPECT_EQ(callback->received, "status " + std::to_string(code) + " from the test server\r\n");
    callback->Release();
  }
}

TEST_F(AsyncClient, RefusedConnectionEndsWithCannotConnect) {
  unsigned short port = UnusedLocalPort();
  ASSERT_NE(port, 0);
  ClientConnection refused;
  ASSERT_TRUE(refused.Open(&api_, L"127.0.0.1", port));
  CRecordingCallback* callback = new CRecordingCallback();
  EXPECT_EQ(RunRequest(&api_, refused.Connection(), L"GET", L"/echo", callback), S_OK);
  EXPECT_EQ(callback->finalResult, kCannotConnect);
  EXPECT_EQ(callback->status, 0u);
  EXPECT_EQ(callback->requestErrors, std::vector<DWORD>{ERROR_WINHTTP_CANNOT_CONNECT});
  EXPECT_EQ(callback->completions, 1);
  callback->Release();
}

// The server promises more than it sends and resets the connection.
TEST_F(AsyncClient, ConnectionCutMidBodyFails) {
  CRecordingCallback* callback = Request(L"GET", L"/bytes?n=1000000&cut=200000");
  EXPECT_TRUE(FAILED(callback->finalResult)) << std::hex << callback->finalResult;
  EXPECT_NE(callback->finalResult, E_PENDING);
  EXPECT_EQ(callback->status, 200u);
  EXPECT_LT(callback->received.size(), 1000000u);
  callback->Release();
}

// A send that fails before WinHTTP has the request returns the failure; no notification and
// no completion follow, and the client's own reference is given back.
TEST_F(AsyncClient, SynchronousSendFailuresLeaveNothingOpen) {
  struct Case {
    const char* what;
    bool connection;
    DWORD securityFlags;
  } cases[] = {{"no connection", false, 0}, {"security flags WinHTTP refuses", true, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    CRecordingCallback* callback = new CRecordingCallback("body");
    CAsyncWinHttp* client = new CAsyncWinHttp(&api_, callback);
    HRESULT hr = client->SendRequest(c.connection ? connection_.Connection() : nullptr, L"POST", L"/echo", nullptr,
                                     nullptr, 0, c.securityFlags, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(FAILED(hr)) << c.what << " " << std::hex << hr;
    EXPECT_EQ(WaitForSingleObject(client->GetCompletionEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << c.what;
    EXPECT_EQ(client->Release(), 0u) << c.what << ": a reference was kept";
    EXPECT_EQ(callback->completions, 0) << c.what;
    EXPECT_EQ(callback->detached, 1) << c.what;
    EXPECT_TRUE(callback->chunks.empty()) << c.what;
    callback->Release();
  }
}

// A client that never sent closes nothing: the first abort succeeds, the second finds one
// under way.
TEST_F(AsyncClient, AbortOnIdleThenAgain) {
  CRecordingCallback* callback = new CRecordingCallback();
  CAsyncWinHttp* client = new CAsyncWinHttp(&api_, callback);
  EXPECT_EQ(client->Abort(E_ABORT), S_OK);
  EXPECT_EQ(client->Abort(E_ABORT), E_PENDING);
  EXPECT_EQ(callback->completions, 0);
  client->Release();
  EXPECT_EQ(callback->detached, 1);
  callback->Release();
}

TEST_F(AsyncClient, AbortAfterCompletionFails) {
  CRecordingCallback* callback = new CRecordingCallback();
  CAsyncWinHttp* client = new CAsyncWinHttp(&api_, callback);
  ASSERT_EQ(client->SendRequest(connection_.Connection(), L"GET", L"/empty", nullptr, nullptr, 0, 0, nullptr, 0,
                                nullptr, 0, nullptr, 0),
            S_OK);
  ASSERT_EQ(WaitForSingleObject(client->GetCompletionEvent(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(callback->finalResult, S_OK);
  EXPECT_EQ(client->Abort(E_ABORT), E_FAIL);
  // One client carries one request.
  EXPECT_EQ(client->SendRequest(connection_.Connection(), L"GET", L"/empty", nullptr, nullptr, 0, 0, nullptr, 0,
                                nullptr, 0, nullptr, 0),
            E_UNEXPECTED);
  client->Release();
  callback->Release();
}

// An abort while the server holds back its headers closes the request at once and reports the
// reason.
TEST_F(AsyncClient, AbortWhileWaitingForHeadersReportsTheReason) {
  CRecordingCallback* callback = new CRecordingCallback();
  CAsyncWinHttp* client = new CAsyncWinHttp(&api_, callback);
  ASSERT_EQ(client->SendRequest(connection_.Connection(), L"GET", L"/bytes?n=10&delay=1500", nullptr, nullptr, 0, 0,
                                nullptr, 0, nullptr, 0, nullptr, 0),
            S_OK);
  Sleep(300);
  HRESULT abort = client->Abort(E_ABORT);
  EXPECT_TRUE(abort == S_OK || abort == E_PENDING) << std::hex << abort;
  ASSERT_EQ(WaitForSingleObject(client->GetCompletionEvent(), 60000), WAIT_OBJECT_0);
  if (abort == S_OK) {
    EXPECT_EQ(callback->finalResult, E_ABORT);
  }
  EXPECT_TRUE(FAILED(callback->finalResult));
  // The abort stays the one under way.
  EXPECT_EQ(client->Abort(E_ABORT), E_PENDING);
  EXPECT_EQ(callback->completions, 1);
  client->Release();
  callback->Release();
}

// Aborts at every stage of 200 transfers: each ends once, nothing hangs, and no object or
// handle is left behind.
TEST_F(AsyncClient, AbortAtRandomMomentsLeavesNothingBehind) {
  // A first transfer lets WinHTTP set up its worker threads before the handles are counted.
  CRecordingCallback* warmUp = Request(L"POST", L"/echo", PatternBytes(20000));
  warmUp->Release();
  ASSERT_TRUE(AllClientsGone());
  unsigned long handlesBefore = CountProcessHandles();
  ASSERT_GT(handlesBefore, 0u) << "the handle table cannot be read";
  const wchar_t* paths[] = {L"/bytes?n=2000000", L"/echo", L"/bytes?n=200000&trickle=2", L"/bytes?n=300000&chunked=1",
                            L"/bytes?n=100&delay=20", L"/status?code=500"};
  unsigned int seed = 12345;
  int aborted = 0;
  for (int i = 0; i < 200; ++i) {
    seed = seed * 1103515245u + 12345u;
    CRecordingCallback* callback = new CRecordingCallback(i % 3 == 0 ? PatternBytes(30000) : std::string());
    CAsyncWinHttp* client = new CAsyncWinHttp(&api_, callback);
    ASSERT_EQ(client->SendRequest(connection_.Connection(), i % 3 == 0 ? L"POST" : L"GET", paths[i % 6], nullptr,
                                  nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0),
              S_OK);
    DWORD pause = (seed >> 16) % 40;
    if (pause) Sleep(pause);
    HRESULT abort = client->Abort(E_ABORT);
    EXPECT_TRUE(abort == S_OK || abort == E_PENDING || abort == E_FAIL) << std::hex << abort;
    if (abort != E_FAIL) ++aborted;
    ASSERT_EQ(WaitForSingleObject(client->GetCompletionEvent(), 60000), WAIT_OBJECT_0) << "transfer " << i;
    EXPECT_EQ(callback->completions, 1);
    if (abort == S_OK) {
      EXPECT_EQ(callback->finalResult, E_ABORT);
    }
    if (abort == E_FAIL) {
      EXPECT_EQ(callback->finalResult, S_OK);
    }
    client->Release();
    callback->Release();
  }
  EXPECT_GT(aborted, 20);
  ASSERT_TRUE(AllClientsGone());
  EXPECT_LE(HandlesAfterSettling(handlesBefore), handlesBefore);
}

TEST(WinHttpApiLoad, LoadsOnceAndFallsBack) {
  WinHttpApi api;
  EXPECT_EQ(api.Load(), S_OK);
  EXPECT_NE(api.module, nullptr);
  EXPECT_NE(api.WinHttpGetIEProxyConfigForCurrentUser, nullptr);
  EXPECT_EQ(api.Load(), S_FALSE);
  api.Free();
  EXPECT_EQ(api.module, nullptr);
  EXPECT_EQ(api.WinHttpOpen, nullptr);

  const wchar_t* fallback[] = {L"NOSUCHHTTP.DLL", L"WINHTTP.DLL", nullptr};
  EXPECT_EQ(api.LoadFrom(fallback), S_OK);
  EXPECT_NE(api.WinHttpReadData, nullptr);
  api.Free();
}

// WinHTTP's worker threads may still run inside the library after the last completion has been
// reported: the load that a dialog frees as it closes must not unload it under them.
TEST(WinHttpApiLoad, TheLibraryOutlivesItsLastFree) {
  WinHttpApi api;
  ASSERT_EQ(api.Load(), S_OK);
  HMODULE module = api.module;
  api.Free();
  EXPECT_EQ(GetModuleHandleW(L"winhttp.dll"), module);
}

// A dialog's whole life, 500 times: load, open, send, close at a random moment, wait for the
// completion, free. No crash, no hang, no handle left behind.
TEST(WinHttpApiLoad, OpenSendCloseCyclesLeaveNothingBehind) {
  CTestWebServer* server = SharedWebServer(false);
  ASSERT_NE(server, nullptr) << "the local web server did not start";
  const wchar_t* paths[] = {L"/bytes?n=200000", L"/echo", L"/bytes?n=50000&trickle=1", L"/status?code=404"};
  unsigned long handlesBefore = 0;
  unsigned int seed = 4711;
  for (int i = 0; i < 500; ++i) {
    seed = seed * 1103515245u + 12345u;
    WinHttpApi api;
    ASSERT_EQ(api.Load(), S_OK) << i;
    {
      ClientConnection connection;
      ASSERT_TRUE(connection.Open(&api, server->Host(), server->Port())) << i;
      CRecordingCallback* callback = new CRecordingCallback(i % 2 ? PatternBytes(5000) : std::string());
      CAsyncWinHttp* client = new CAsyncWinHttp(&api, callback);
      ASSERT_EQ(client->SendRequest(connection.Connection(), i % 2 ? L"POST" : L"GET", paths[i % 4], nullptr,
                                    nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0),
                S_OK)
          << i;
      DWORD pause = (seed >> 16) % 8;
      if (pause) Sleep(pause);
      client->Abort(E_ABORT);
      ASSERT_EQ(WaitForSingleObject(client->GetCompletionEvent(), 60000), WAIT_OBJECT_0) << "cycle " << i;
      EXPECT_EQ(callback->completions, 1) << i;
      client->Release();
      callback->Release();
    }
    api.Free();
    // Counted once WinHTTP has set up its worker threads.
    if (i == 0) handlesBefore = CountProcessHandles();
  }
  ASSERT_TRUE(AllClientsGone());
  EXPECT_LE(HandlesAfterSettling(handlesBefore), handlesBefore);
}

TEST(WinHttpApiLoad, FailsWithoutLibraryOrEntryPoints) {
  struct Case {
    const wchar_t* names[3];
    HRESULT expected;
  } cases[] = {
      {{L"NOSUCHHTTP.DLL", L"NOSUCHHTTP5.DLL", nullptr}, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
      // A library that has none of the entry points.
      {{L"KERNEL32.DLL", nullptr, nullptr}, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    WinHttpApi api;
    EXPECT_EQ(api.LoadFrom(c.names), c.expected) << c.names[0];
    EXPECT_EQ(api.module, nullptr);
    EXPECT_EQ(api.WinHttpOpen, nullptr);
  }
}

class AsyncClientTls : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(api_.Load(), S_OK); }
  static void TearDownTestSuite() { api_.Free(); }
  void SetUp() override {
    server_ = SharedWebServer(true);
    ASSERT_NE(server_, nullptr) << "the local HTTPS server did not start";
  }
  static WinHttpApi api_;
  CTestWebServer* server_ = nullptr;
};

WinHttpApi AsyncClientTls::api_;

// A self-made certificate is refused unless unknown authorities are allowed. (Windows reports
// the refusal as 12175, Wine as 12157.)
TEST_F(AsyncClientTls, SelfSignedServerRefusedByDefaultAcceptedWithTheFlag) {
  for (int round = 0; round < 2; ++round) {
    ClientConnection connection;
    ASSERT_TRUE(connection.Open(&api_, L"localhost", server_->Port()));
    CRecordingCallback* refused = new CRecordingCallback();
    EXPECT_EQ(RunRequest(&api_, connection.Connection(), L"GET", L"/echo", refused, WINHTTP_FLAG_SECURE, 0), S_OK);
    EXPECT_TRUE(refused->finalResult == HRESULT_FROM_WIN32(ERROR_WINHTTP_SECURE_FAILURE) ||
                refused->finalResult == HRESULT_FROM_WIN32(ERROR_WINHTTP_SECURE_CHANNEL_ERROR))
        << std::hex << refused->finalResult;
    EXPECT_EQ(refused->status, 0u);
    EXPECT_TRUE(refused->received.empty());
    refused->Release();

    CRecordingCallback* accepted = new CRecordingCallback("secret body");
    EXPECT_EQ(RunRequest(&api_, connection.Connection(), L"POST", L"/echo", accepted, WINHTTP_FLAG_SECURE,
                         SECURITY_FLAG_IGNORE_UNKNOWN_CA),
              S_OK);
    EXPECT_EQ(accepted->finalResult, S_OK);
    EXPECT_EQ(accepted->status, 200u);
    EXPECT_EQ(FieldOf(accepted->received, "sha256"), Sha256Hex("secret body"));
    accepted->Release();
  }
  EXPECT_TRUE(AllClientsGone());
}

}  // namespace
