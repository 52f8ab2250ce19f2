// Requests that try to read a page's source or a file outside the served folder, and malformed
// or oversized requests, sent as raw bytes: each is answered without the protected content and
// the server keeps serving.
#include <gtest/gtest.h>

#include "SiteFixture.h"

namespace {
const char kSourceMarker[] = "SOURCE-MARKER";

class HostileRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = SharedSite();
    ASSERT_NE(site_, nullptr) << "VantraWeb.exe did not start";
    site_->Write("page.asp", JScriptPage("<% var kept = \"SOURCE-MARKER\"; %>page ran"));
  }
  unsigned short Port() const { return site_->Port(); }
  // The server still answers an ordinary request.
  void ExpectAlive(const std::string& after) {
    EXPECT_EQ(Fetch(Port(), "GET", "/notes.txt").body, "plain notes\n") << "after " << after;
  }
  CSite* site_ = nullptr;
};

// Paths sent as they stand in the request line. A page named another way may run (its output,
// never its source); anything else is refused.
TEST_F(HostileRequestTest, PathsNeverRevealSourceOrLeaveTheFolder) {
  const char* const paths[] = {
      "/page.asp.", "/page.asp%2e", "/page.asp%20", "/page.asp...", "/page.asp::$DATA", "/page.asp%3a%3a$DATA",
      "/PAGE.ASP", "/page.as%70", "/Page.Asp", "/PAGEAS~1.ASP", "/page.asp/", "/page.asp%00.txt", "/page.asp%5c",
      "/secret.inc", "/SECRET.INC", "/secret.inc.", "/global.asa", "/GLOBAL.ASA%20", "/sub/../page.asp",
      "/../page.asp", "/%2e%2e/%2e%2e/%2e%2e/windows/win.ini", "/%252e%252e%252fwindows%252fwin.ini",
      "/..%5c..%5cwindows%5cwin.ini", "/sub\\..\\..\\windows\\win.ini", "/C:/windows/win.ini", "/c:%5cwindows%5cwin.ini",
      "/%5c%5c127.0.0.1%5cc$%5cwindows%5cwin.ini", "//windows/win.ini", "/con", "/nul.txt", "/COM1", "/aux.asp",
      "/sub/lpt1.txt", "/conin$", "/%c0%ae%c0%ae/windows/win.ini", "/page.asp%ff", "*", "page.asp",
      "http://127.0.0.1/page.asp/..%2f..%2fwindows/win.ini",
  };
  for (const char* path : paths) {
    HttpReply reply = Fetch(Port(), "GET", path);
    EXPECT_NE(reply.status, 0) << path << ": no answer";
    EXPECT_EQ(reply.body.find(kSourceMarker), std::string::npos) << path;
    EXPECT_EQ(reply.body.find("[fonts]"), std::string::npos) << path;  // win.ini's content
    EXPECT_EQ(reply.body.find("<%"), std::string::npos) << path;
    if (reply.status == 200) {
      EXPECT_EQ(reply.body, "page ran") << path;
    }
  }
  ExpectAlive("hostile paths");
}

struct RAW_CASE {
  const char* name;
  std::string bytes;
  int status;
};

// Malformed and oversized requests: each gets its status and the connection closes.
TEST_F(HostileRequestTest, MalformedAndOversizedRequestsAreRefusedAndClosed) {
  std::string manyHeaders;
  for (int i = 0; i < 150; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
  const RAW_CASE cases[] = {
      {"garbage", "GARBAGE\r\n\r\n", 400},
      {"no host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"header without colon", "GET / HTTP/1.1\r\nHost: a\r\nNoColonHere\r\n\r\n", 400},
      {"unknown version", "GET / HTTP/2.0\r\nHost: a\r\n\r\n", 400},
      {"malformed version", "GET / HTTP/9.x\r\nHost: a\r\n\r\n", 400},
      {"bad length", "POST /page.asp HTTP/1.1\r\nHost: a\r\nContent-Length: abc\r\n\r\n", 400},
      {"bad chunk size", "POST /page.asp HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"long url", "GET /" + std::string(6000, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n", 414},
      {"huge url", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n", 414},
      {"huge header", "GET / HTTP/1.1\r\nHost: a\r\nX-Big: " + std::string(20000, 'b') + "\r\n\r\n", 431},
      {"many headers", "GET / HTTP/1.1\r\nHost: a\r\n" + manyHeaders + "\r\n", 431},
      {"huge body", "POST /page.asp HTTP/1.1\r\nHost: a\r\nContent-Length: 1000000000\r\n\r\n", 413},
      {"wrong expectation", "POST /page.asp HTTP/1.1\r\nHost: a\r\nExpect: magic\r\nContent-Length: 3\r\n\r\nabc", 417},
  };
  for (const RAW_CASE& c : cases) {
    CRawConnection connection;
    ASSERT_TRUE(connection.Connect(Port())) << c.name;
    connection.Send(c.bytes);
    std::string answer;
    EXPECT_TRUE(connection.ReadToClose(&answer, 15000)) << c.name << ": the connection stayed open";
    EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 " + std::to_string(c.status)), 0) << c.name << ": " << answer.substr(0, 40);
    ExpectAlive(c.name);
  }
}

// A client that starts a request and stops sending is cut off (the head must come within 10 s).
TEST_F(HostileRequestTest, SlowClientIsCutOff) {
  CRawConnection connection;
  ASSERT_TRUE(connection.Connect(Port()));
  ASSERT_TRUE(connection.Send("GET /notes.txt HTTP/1.1\r\nHo"));
  std::string answer;
  DWORD started = GetTickCount();
  EXPECT_TRUE(connection.ReadToClose(&answer, 20000));
  EXPECT_LT(GetTickCount() - started, 15000u);
  EXPECT_EQ(answer.find("plain notes"), std::string::npos);
  ExpectAlive("a slow client");
}
}  // namespace

namespace {
// A symbolic link made by CreateSymbolicLinkW or, where Wine lacks it, by the host's own ln (Wine
// runs host programs named by their Unix path); false when neither is possible here.
bool MakeLink(const std::wstring& target, const std::wstring& link, bool folder) {
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)) return true;
  char unixTarget[MAX_PATH * 3] = {}, unixLink[MAX_PATH * 3] = {};
  typedef char* (CDECL * UnixName)(LPCWSTR);
  auto toUnix = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return false;
  char* t = toUnix(target.c_str());
  char* l = toUnix(link.c_str());
  if (!t || !l) return false;
  snprintf(unixTarget, sizeof(unixTarget), "%s", t);
  snprintf(unixLink, sizeof(unixLink), "%s", l);
  HeapFree(GetProcessHeap(), 0, t);
  HeapFree(GetProcessHeap(), 0, l);
  std::string command = std::string("Z:\\bin\\ln -s \"") + unixTarget + "\" \"" + unixLink + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return false;
  WaitForSingleObject(info.hProcess, 10000);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A site with a file outside its folder, whose text must never be served: "OUTSIDE-SECRET",
// 14 bytes.
class HostileLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = SharedSite();
    ASSERT_NE(site_, nullptr);
    secret_ = outside_.Path(L"secret.txt");
    HANDLE file = CreateFileW(secret_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, "OUTSIDE-SECRET", 14, &written, nullptr);
    CloseHandle(file);
  }
  void ExpectNotFound(const char* path) {
    HttpReply reply = Fetch(site_->Port(), "GET", path);
    EXPECT_EQ(reply.status, 404) << path;
    EXPECT_EQ(reply.body.find("OUTSIDE-SECRET"), std::string::npos) << path;
  }
  CSite* site_ = nullptr;
  TempFolder outside_{L"vweb_outside"};
  std::wstring secret_;
};

TEST_F(HostileLinkTest, LinksOutOfTheFolderAreNotFollowed) {
  site_->Write("links/inside.txt", "inside\n");
  if (!MakeLink(outside_.path(), site_->Root() + L"\\links\\out", true) ||
      !MakeLink(secret_, site_->Root() + L"\\links\\file.txt", false))
    GTEST_SKIP() << "no symbolic links can be made here";
  for (const char* path : {"/links/out/secret.txt", "/links/file.txt"}) ExpectNotFound(path);
  EXPECT_EQ(Fetch(site_->Port(), "GET", "/links/inside.txt").body, "inside\n");
}

// A file already served (and so known to the server) that is then replaced by a link out of the
// folder, with the same length as the file it replaces, is not found.
TEST_F(HostileLinkTest, AServedFileReplacedByALinkOutIsNotFound) {
  site_->Write("swap/page.txt", "inside-swap-14");
  ASSERT_EQ(Fetch(site_->Port(), "GET", "/swap/page.txt").body, "inside-swap-14");
  std::wstring served = site_->Root() + L"\\swap\\page.txt";
  ASSERT_TRUE(DeleteFileW(served.c_str()));
  if (!MakeLink(secret_, served, false)) GTEST_SKIP() << "no symbolic links can be made here";
  ExpectNotFound("/swap/page.txt");
}
}  // namespace
