// CWebCall between the client and the dialog: what it sends, what it keeps and how it reports.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "AsyncWinHttp.h"
#include "ClientFixture.h"
#include "WebCall.h"

namespace {

class WebCall : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(api_.Load(), S_OK);
    CTestWebServer* server = SharedWebServer(false);
    ASSERT_NE(server, nullptr) << "the local web server did not start";
    ASSERT_TRUE(connection_.Open(&api_, server->Host(), server->Port()));
    window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    connection_.Close();
    api_.Free();
  }

  // Starts the call and waits for its completion message.
  void RunToCompletion(CWebCall* call, const wchar_t* verb, const wchar_t* path) {
    ASSERT_EQ(call->Start(connection_.Connection(), verb, path, FALSE, 0, nullptr, 0, 0, 0), S_OK);
    EXPECT_TRUE(call->Started());
    MSG message;
    bool completed = false;
    for (int i = 0; i < 6000 && !completed; ++i) {
      completed = PeekMessageW(&message, window_, WM_WEBCALL_COMPLETE, WM_WEBCALL_COMPLETE, PM_REMOVE) != FALSE;
      if (!completed) Sleep(10);
    }
    ASSERT_TRUE(completed) << "no completion message";
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(message.lParam, 0);
    // The completion gave the client back.
    IAsyncWinHttp* client = nullptr;
    EXPECT_EQ(call->GetClient(&client), S_FALSE);
    EXPECT_EQ(client, nullptr);
  }

  WinHttpApi api_;
  ClientConnection connection_;
  HWND window_ = nullptr;
};

// Reads land in 64 KiB pieces of the response stream, which keeps exactly the bytes read up to
// what the dialog can show; the rest is counted, so a download of any size fits in memory.
TEST_F(WebCall, KeepsTheBytesItCanShowAndCountsTheRest) {
  for (const wchar_t* path : {L"/bytes?n=3000001", L"/bytes?n=200000&chunked=1", L"/bytes?n=1000", L"/empty"}) {
    CWebCall* call = new CWebCall(&api_, window_);
    RunToCompletion(call, L"GET", path);
    EXPECT_EQ(call->FinalResult(), S_OK) << path;
    EXPECT_EQ(call->StatusCode(), 200u) << path;
    std::wstring query(path);
    size_t n = query.find(L"n=") == std::wstring::npos ? 0 : std::stoul(query.substr(query.find(L"n=") + 2));
    const CMemoryStream& response = call->Response();
    size_t kept = response.ContentLength();
    EXPECT_GE(kept, n < CWebCall::kKeptResponseBytes ? n : CWebCall::kKeptResponseBytes) << path;
    EXPECT_LE(kept, CWebCall::kKeptResponseBytes + CWebCall::kReceiveChunk) << path;
    EXPECT_EQ(kept + call->NotKept(), n) << path;
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(response.Contents()), kept) == PatternBytes(n).substr(0, kept))
        << path;
    ASSERT_NE(call->RawHeaders(), nullptr);
    std::wstring headers = call->RawHeaders();
    EXPECT_EQ(headers.compare(0, 15, L"HTTP/1.1 200 OK"), 0) << headers;
    EXPECT_EQ(headers.substr(headers.size() - 4), L"\r\n\r\n");
    call->Release();
  }
}

// The request body is sent from the call's stream, all of it, whatever its size.
TEST_F(WebCall, SendsItsRequestBody) {
  std::string body = PatternBytes(100000);
  CWebCall* call = new CWebCall(&api_, window_);
  ULONG written = 0;
  ASSERT_EQ(call->RequestBody().GrowAndWrite(body.data(), static_cast<ULONG>(body.size()), &written), S_OK);
  EXPECT_EQ(call->GetRequestLength(), body.size());
  RunToCompletion(call, L"PUT", L"/echo");
  EXPECT_EQ(call->FinalResult(), S_OK);
  std::string echo(reinterpret_cast<const char*>(call->Response().Contents()), call->Response().ContentLength());
  EXPECT_NE(echo.find("verb=PUT\r\nlength=100000\r\nsha256=" + Sha256Hex(body)), std::string::npos) << echo;
  EXPECT_EQ(call->GetRequestLength(), 0u);
  call->Release();
}

// Before completion: E_PENDING and status 0; a call starts once.
TEST_F(WebCall, StartsOnceAndReportsPendingUntilDone) {
  CWebCall* call = new CWebCall(&api_, window_);
  EXPECT_EQ(call->FinalResult(), E_PENDING);
  EXPECT_EQ(call->StatusCode(), 0u);
  EXPECT_FALSE(call->Started());
  RunToCompletion(call, L"GET", L"/status?code=503");
  EXPECT_EQ(call->FinalResult(), S_OK);
  EXPECT_EQ(call->StatusCode(), 503u);
  EXPECT_EQ(call->Start(connection_.Connection(), L"GET", L"/empty", FALSE, 0, nullptr, 0, 0, 0), E_UNEXPECTED);
  call->Release();
}

}  // namespace
