// Download throughput of CAsyncWinHttp against a plain synchronous WinHTTP read loop: the same
// local server, the same 1 GiB response, the same 64 KiB buffer size, in turns.
#include <windows.h>
#include <winhttp.h>
#include <cstdio>
#include <cstdlib>
#include "AsyncWinHttp.h"
#include "TestWebServer.h"
#include "WinHttpApi.h"

namespace {

// Both the callback and the synchronous loop read into 64 KiB, so the two sides move data in
// chunks of the same size.
constexpr DWORD kBuffer = 0x10000;

// An absolute counter reading; only the difference between two calls is used.
double Now() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Hands out one reused 64 KiB buffer and counts what arrives.
class CCountingCallback : public CBaseUnknown, public IAsyncWinHttpCallback {
 public:
  VT_FORWARD_UNKNOWN()
  HRESULT QueryOtherInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(void) Attach(IAsyncWinHttp*) override {}
  STDMETHODIMP_(void) Detach(IAsyncWinHttp*) override {}
  STDMETHODIMP_(void) OnRequestError(const WINHTTP_ASYNC_RESULT*) override {}
  STDMETHODIMP_(DWORD) GetRequestLength() override { return 0; }
  // The request is a GET with no body: its length is 0 and the body supplies zero bytes.
  STDMETHODIMP ReadRequestBody(BYTE*, DWORD, DWORD* bytesRead) override {
    *bytesRead = 0;
    return S_OK;
  }
  // Every read gets the same m_buffer; OnDataReceived only counts, so overwriting the data each
  // time does no harm.
  STDMETHODIMP GetReceiveBuffer(BYTE** buffer, DWORD* size) override {
    *buffer = m_buffer;
    *size = kBuffer;
    return S_OK;
  }
  // received is the running total that main requires to equal exactly 1 GiB.
  STDMETHODIMP OnDataReceived(DWORD bytesRead, DWORD) override {
    received += bytesRead;
    ++reads;
    return S_OK;
  }
  // A header block under 4096 characters fits m_headers; a longer one is given a null buffer.
  STDMETHODIMP AllocateHeaders(DWORD characters, wchar_t** buffer) override {
    *buffer = characters < 4096 ? m_headers : nullptr;
    return S_OK;
  }
  // Asynchronous reads these after the completion event is signaled.
  STDMETHODIMP_(void) OnComplete(HRESULT result, DWORD statusCode) override {
    finalResult = result;
    status = statusCode;
  }

  unsigned long long received = 0;
  unsigned long long reads = 0;
  // Starts as E_PENDING, so a request that never reports completion is not counted as ok.
  HRESULT finalResult = E_PENDING;
  DWORD status = 0;

 private:
  BYTE m_buffer[kBuffer];
  // One more than the 4096-character limit above.
  wchar_t m_headers[4097];
};

struct Outcome {
  bool ok;
  unsigned long long bytes;
  double seconds;
};

Outcome Asynchronous(WinHttpApi* api, unsigned short port, const wchar_t* path) {
  Outcome outcome = {false, 0, 0};
  // WINHTTP_FLAG_ASYNC opens the session in WinHTTP's callback mode, which the asynchronous client
  // needs; Synchronous passes 0 instead.
  HINTERNET session = api->WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  HINTERNET connection = session ? api->WinHttpConnect(session, L"127.0.0.1", port, 0) : nullptr;
  if (connection) {
    CCountingCallback* callback = new CCountingCallback();
    CAsyncWinHttp* client = new CAsyncWinHttp(api, callback);
    // Timing starts before the send and ends at the completion event, so it covers the request,
    // the headers and the whole body.
    double start = Now();
    if (SUCCEEDED(client->SendRequest(connection, L"GET", path, nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0,
                                      nullptr, 0))) {
      WaitForSingleObject(client->GetCompletionEvent(), INFINITE);
      outcome.seconds = Now() - start;
      // Success needs both an S_OK result and HTTP status 200.
      outcome.ok = callback->finalResult == S_OK && callback->status == 200;
      outcome.bytes = callback->received;
    }
    client->Release();
    // The client's last reference may drop on a worker thread just after the event.
    while (CAsyncWinHttp::LiveCount()) Sleep(1);
    // The callback is released only after no client is alive, so no worker thread can still call
    // into it.
    callback->Release();
  }
  if (connection) api->WinHttpCloseHandle(connection);
  if (session) api->WinHttpCloseHandle(session);
  return outcome;
}

Outcome Synchronous(WinHttpApi* api, unsigned short port, const wchar_t* path) {
  Outcome outcome = {false, 0, 0};
  // A static buffer keeps the 64 KiB off the stack.
  static BYTE buffer[kBuffer];
  HINTERNET session = api->WinHttpOpen(L"bench", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connection = session ? api->WinHttpConnect(session, L"127.0.0.1", port, 0) : nullptr;
  // WinHttpOpenRequest expects the accept-type list to end with a null pointer.
  static const wchar_t* kAnyType[] = {L"*/*", nullptr};
  HINTERNET request =
      connection ? api->WinHttpOpenRequest(connection, L"GET", path, nullptr, nullptr, kAnyType, 0) : nullptr;
  // The clock starts before the send, as on the asynchronous side, so both times cover the same
  // steps.
  double start = Now();
  if (request && api->WinHttpSendRequest(request, nullptr, 0, nullptr, 0, 0, 0) &&
      api->WinHttpReceiveResponse(request, nullptr)) {
    DWORD read = 0;
    outcome.ok = true;
    do {
      if (!api->WinHttpReadData(request, buffer, kBuffer, &read)) {
        outcome.ok = false;
        break;
      }
      outcome.bytes += read;
    } while (read);
    outcome.seconds = Now() - start;
  }
  if (request) api->WinHttpCloseHandle(request);
  if (connection) api->WinHttpCloseHandle(connection);
  if (session) api->WinHttpCloseHandle(session);
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 2;
  if (rounds < 1) rounds = 1;
  // 2^30 = 1,073,741,824 bytes, requested from the server's /bytes path below.
  const unsigned long long kSize = 1ull << 30;
  CTestWebServer server;
  if (!server.Start(false)) {
    printf("the local web server did not start\n");
    return 1;
  }
  WinHttpApi api;
  if (FAILED(api.Load())) {
    printf("WinHTTP did not load\n");
    return 1;
  }
  wchar_t path[64];
  swprintf(path, 64, L"/bytes?n=%llu", kSize);
  printf("download of %llu bytes from 127.0.0.1, 64 KiB reads, best of %d rounds in turns\n", kSize, rounds);
  double bestAsync = 0, bestSync = 0;
  for (int round = 0; round < rounds; ++round) {
    // Within each round the synchronous loop runs first and then the asynchronous one, so load
    // changes tend to affect both.
    Outcome sync = Synchronous(&api, server.Port(), path);
    Outcome async = Asynchronous(&api, server.Port(), path);
    // Any failure or short download ends the run; it reports nothing when only part of the data
    // arrives.
    if (!sync.ok || !async.ok || sync.bytes != kSize || async.bytes != kSize) {
      printf("round %d failed: synchronous %llu bytes (%s), CAsyncWinHttp %llu bytes (%s)\n", round + 1, sync.bytes,
             sync.ok ? "ok" : "failed", async.bytes, async.ok ? "ok" : "failed");
      return 1;
    }
    // Example: 1 GiB in 2.0 s is 1073741824 / 2 / 1048576 = 512 MiB/s.
    double syncRate = kSize / sync.seconds / 1048576.0;
    double asyncRate = kSize / async.seconds / 1048576.0;
    printf("round %d: synchronous loop %.1f MiB/s (%.2f s), CAsyncWinHttp %.1f MiB/s (%.2f s)\n", round + 1,
           syncRate, sync.seconds, asyncRate, async.seconds);
    if (syncRate > bestSync) bestSync = syncRate;
    if (asyncRate > bestAsync) bestAsync = asyncRate;
  }
  // A ratio of at least 0.9 means the asynchronous client reaches 90% of the synchronous loop's
  // best rate.
  double ratio = bestAsync / bestSync;
  printf("best: synchronous loop %.1f MiB/s, CAsyncWinHttp %.1f MiB/s, ratio %.2fx (bar 0.90x: %s)\n", bestSync,
         bestAsync, ratio, ratio >= 0.9 ? "met" : "NOT met");
  api.Free();
  server.Stop();
  return 0;
}
