// Compiled pages follow their files, runaway pages end, uploads arrive whole, and the server
// ends cleanly with a request in flight.
#include <gtest/gtest.h>

#include <random>

#include "SiteFixture.h"

namespace {
// Records a failure when the shared site is null but cannot stop the test; callers still need
// their own ASSERT_NE.
CSite* Shared() {
  CSite* site = SharedSite();
  EXPECT_NE(site, nullptr) << "VantraWeb.exe did not start";
  return site;
}

// Two equal fetches show the cached page answers alike; then the page alone and the include alone
// are changed, and each change must appear in the next answer.
TEST(PageLifecycleTest, PagesRecompileWhenThePageOrAnIncludeChanges) {
  CSite* site = Shared();
  ASSERT_NE(site, nullptr);
  site->Write("cache/part.inc", "<% var word = \"first\"; %>");
  site->Write("cache/page.asp", JScriptPage("<!--#include file=\"part.inc\"-->A:<%= word %>"));
  EXPECT_EQ(Fetch(site->Port(), "GET", "/cache/page.asp").body, "A:first");
  EXPECT_EQ(Fetch(site->Port(), "GET", "/cache/page.asp").body, "A:first");
  site->Write("cache/page.asp", JScriptPage("<!--#include file=\"part.inc\"-->B:<%= word %>"));
  EXPECT_EQ(Fetch(site->Port(), "GET", "/cache/page.asp").body, "B:first");
  site->Write("cache/part.inc", "<% var word = \"second\"; %>");
  EXPECT_EQ(Fetch(site->Port(), "GET", "/cache/page.asp").body, "B:second");
}

TEST(PageLifecycleTest, RunawayPagesEndAtTheirScriptTimeout) {
  CSite* site = Shared();
  ASSERT_NE(site, nullptr);
  // The timeout is 1 second and the loop never ends, so the page must be stopped: a 500 that names
  // ScriptTimeout, well under 8 seconds, and a log line.
  site->Write("slow/loop.asp", JScriptPage("<% Server.ScriptTimeout = 1; Response.Write(\"begun\"); while (true) {} %>"));
  DWORD started = GetTickCount();
  HttpReply reply = Fetch(site->Port(), "GET", "/slow/loop.asp");
  EXPECT_EQ(reply.status, 500);
  EXPECT_NE(reply.body.find("ScriptTimeout"), std::string::npos) << reply.body;
  EXPECT_LT(GetTickCount() - started, 8000u);
  EXPECT_TRUE(site->Server().WaitForLine("loop.asp: the page ran longer than Server.ScriptTimeout", 5000));
  // The server goes on serving pages.
  site->Write("slow/after.asp", JScriptPage("<%= 6 * 7 %>"));
  // A page after the stopped one still runs, so the timeout did not leave the script engine stuck.
  EXPECT_EQ(Fetch(site->Port(), "GET", "/slow/after.asp").body, "42");
}

TEST(PageLifecycleTest, UploadsArriveWhole) {
  CSite* site = Shared();
  ASSERT_NE(site, nullptr);
  site->Write("upload/echo.asp", JScriptPage(
      "<% Response.ContentType = \"application/octet-stream\"; Response.BinaryWrite(Request.BinaryRead(Request.TotalBytes)); %>"));
  // Seed 7 makes the bodies the same on every run; sizes cover empty, one byte, 65539 (just over
  // 64 KiB), 1 MiB and 10 MiB.
  std::mt19937 random(7);
  const size_t sizes[] = {0, 1, 1000, 65536 + 3, 1 << 20, 10 << 20};
  for (size_t size : sizes) {
    std::string body(size, '\0');
    for (char& c : body) c = static_cast<char>(random());
    HttpReply reply = Fetch(site->Port(), "POST", "/upload/echo.asp", body);
    EXPECT_EQ(reply.status, 200) << size;
    EXPECT_EQ(reply.body.size(), size);
    // Hashes are compared so a failure does not print megabytes of body.
    EXPECT_EQ(std::hash<std::string>()(reply.body), std::hash<std::string>()(body)) << size;
  }
  // The same through Expect: 100-continue, as clients send large bodies.
  std::string body(3 << 20, 'x');
  CRawConnection connection;
  ASSERT_TRUE(connection.Connect(site->Port()));
  ASSERT_TRUE(connection.Send("POST /upload/echo.asp HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n"));
  HttpReply interim;
  // The body is sent only after the interim 100 answer arrives, so the server must send it
  // unprompted.
  ASSERT_TRUE(connection.Read(&interim));
  EXPECT_EQ(interim.status, 100);
  ASSERT_TRUE(connection.Send(body));
  HttpReply reply;
  ASSERT_TRUE(connection.Read(&reply));
  EXPECT_EQ(reply.body.size(), body.size());
}

// Uses its own site because Stop ends the server. The page busy-waits 1.5 s and stop is asked 400
// ms in, so the request is still running when the server is told to end.
TEST(PageLifecycleTest, EndsCleanlyWithARequestInFlight) {
  CSite site(L"vweb_stop");
  site.Write("busy.asp", JScriptPage("<% var until = new Date().getTime() + 1500; while (new Date().getTime() < until) {} %>done"));
  ASSERT_TRUE(site.Start());
  CRawConnection busy, idle;
  ASSERT_TRUE(idle.Connect(site.Port()));
  ASSERT_TRUE(busy.Connect(site.Port()));
  ASSERT_TRUE(busy.Send("GET /busy.asp HTTP/1.1\r\nHost: a\r\n\r\n"));
  Sleep(400);
  EXPECT_EQ(site.Server().Stop(), 0);
  HttpReply reply;
  bool answered = busy.Read(&reply);
  std::string log;
  // The server's log is gathered only to show it if the busy request got no answer.
  for (const std::string& line : site.Server().Lines()) log += line + "\n";
  ASSERT_TRUE(answered) << log;
  EXPECT_EQ(reply.body, "done");
  // The finished request is answered with Connection: close, since the server will not take
  // another request.
  EXPECT_EQ(reply.Header("Connection"), "close");
  std::string rest;
  EXPECT_TRUE(idle.ReadToClose(&rest, 5000));  // the idle connection was closed, not left hanging
  EXPECT_TRUE(rest.empty());
}
}  // namespace
