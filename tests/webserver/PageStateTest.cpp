// Sessions across requests and their end, Application state under concurrent pages, the global
// file's events.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SiteFixture.h"

namespace {
// Fixture over the shared site; the session and Application values it touches live in that one
// server process across every test that uses it.
class PageStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = SharedSite();
    ASSERT_NE(site_, nullptr) << "VantraWeb.exe did not start";
    // SetUp rewrites the counting page before every test: it adds one to the session value "n"
    // (absent counts as 0) and prints it beside "greeting", which Session_OnStart in the shared
    // global.asa sets, so a new session answers "1,welcome" and its second request "2,welcome".
    site_->Write("state/count.asp", JScriptPage(
        "<% var n = Session.Item(\"n\") || 0; n = n + 1; Session.SetValue(\"n\", n); %>"
        "<%= n %>,<%= Session.Item(\"greeting\") %>"));
  }
  // The session cookie a reply sets, as a request header, or empty.
  static std::string SessionCookie(const HttpReply& reply) {
    // Matches the first 16 characters, the length of "VANTRASESSIONID=", and cuts at the first
    // ';', so "VANTRASESSIONID=abc; path=/; HttpOnly" becomes "Cookie: VANTRASESSIONID=abc\r\n",
    // ready to pass as extra headers.
    for (const std::string& line : reply.All("Set-Cookie"))
      if (line.compare(0, 16, "VANTRASESSIONID=") == 0) return "Cookie: " + line.substr(0, line.find(';')) + "\r\n";
    return std::string();
  }
  CSite* site_ = nullptr;
};

TEST_F(PageStateTest, SessionsFollowTheirCookie) {
  HttpReply first = Fetch(site_->Port(), "GET", "/state/count.asp");
  EXPECT_EQ(first.body, "1,welcome");  // Session_OnStart ran for the new session
  std::string cookie = SessionCookie(first);
  ASSERT_FALSE(cookie.empty());
  // Header returns only the first Set-Cookie line, so that line is the one checked for HttpOnly.
  EXPECT_NE(first.Header("Set-Cookie").find("HttpOnly"), std::string::npos);
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/count.asp", "", cookie).body, "2,welcome");
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/count.asp", "", cookie).body, "3,welcome");
  // Another client, another session; an unknown id starts afresh.
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/count.asp").body, "1,welcome");
  // A forged id is not adopted: the server starts a new session, so the count restarts and
  // Session_OnStart runs again.
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/count.asp", "", "Cookie: VANTRASESSIONID=forged\r\n").body, "1,welcome");
}

TEST_F(PageStateTest, SessionsEndByTimeoutAndAbandon) {
  site_->Write("state/short.asp", JScriptPage("<% Session.Timeout = 0.02; %>"));  // 1.2 s
  site_->Write("state/abandon.asp", JScriptPage("<% Session.Abandon(); %>"));
  HttpReply first = Fetch(site_->Port(), "GET", "/state/count.asp");
  std::string cookie = SessionCookie(first);
  // The timeout change applies to the session the cookie names, and the next count request still
  // reaches that session, hence 2.
  Fetch(site_->Port(), "GET", "/state/short.asp", "", cookie);
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/count.asp", "", cookie).body, "2,welcome");
  // Waiting 2 s outlasts the shortened timeout, so the same cookie now reaches a fresh session and
  // the count restarts at 1.
  Sleep(2000);
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/count.asp", "", cookie).body, "1,welcome");

  HttpReply fresh = Fetch(site_->Port(), "GET", "/state/count.asp");
  cookie = SessionCookie(fresh);
  HttpReply abandoned = Fetch(site_->Port(), "GET", "/state/abandon.asp", "", cookie);
  // Abandon answers with the session cookie dated in the past, telling the client to drop it; a
  // client that keeps sending it starts over at 1.
  EXPECT_NE(abandoned.Header("Set-Cookie").find("Expires=Thu, 01 Jan 1970"), std::string::npos);
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/count.asp", "", cookie).body, "1,welcome");
}

TEST_F(PageStateTest, ApplicationLockKeepsACounterExactUnder16Clients) {
  // The page does not exist yet, so the first answer is 404; once written it is served without a
  // restart, and "yes" shows Application_OnStart ran.
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/started.asp").status, 404);
  site_->Write("state/started.asp", JScriptPage("<%= Application.Item(\"started\") %>"));
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/started.asp").body, "yes");  // Application_OnStart ran

  // Read, wait a little, write back: without the lock, concurrent pages would lose updates.
  site_->Write("state/add.asp", JScriptPage(
      "<% Application.Lock(); var v = Application.Item(\"counter\") || 0;"
      " for (var i = 0; i < 2000; i++) {} Application.SetValue(\"counter\", v + 1); Application.Unlock(); %>ok"));
  site_->Write("state/read.asp", JScriptPage("<%= Application.Item(\"counter\") %>"));
  // 16 clients times 15 requests gives 240 increments; the empty loop inside the lock widens the
  // gap between read and write, so lost updates would show.
  const int kClients = 16, kRequests = 15;
  std::atomic<int> answered{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // Each thread keeps one keep-alive connection for its 15 requests; a failed connect, send or
    // read returns early and leaves answered short of 240.
    clients.emplace_back([&] {
      CRawConnection connection;
      if (!connection.Connect(site_->Port())) return;
      for (int r = 0; r < kRequests; ++r) {
        HttpReply reply;
        if (!connection.Send("GET /state/add.asp HTTP/1.1\r\nHost: a\r\n\r\n") || !connection.Read(&reply)) return;
        if (reply.body == "ok") ++answered;
      }
    });
  }
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(answered.load(), kClients * kRequests);
  // Exactly 240 holds only if "counter" was unset when this test began, since the shared server
  // keeps Application values between tests.
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/state/read.asp").body, std::to_string(kClients * kRequests));
}
}  // namespace
