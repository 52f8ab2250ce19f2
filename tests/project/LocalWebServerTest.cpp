// A web run whose host is this machine starts the local server (the real VantraWeb.exe beside
// the tests), reuses it, serves the right folder and ends it with the project.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <string>
#include "LocalWebServer.h"
#include "LoopbackPort.h"
#include "ProjectFixture.h"
#include "WebServiceDialog.h"

namespace {
// Installed in SetUp as the web service dialog function for every test of this fixture; it ignores
// all its arguments and returns S_OK at once, showing nothing.
HRESULT AcceptDialog(HINSTANCE, HWND, IJSONObject*, RStr) { return S_OK; }

TEST(LocalWebHost, OnlyThisMachinesHttpAddressesCount) {
  const struct {
    const wchar_t* url;
    bool local;
    unsigned port;
  } cases[] = {
      {L"http://localhost/", true, 80},
      {L"http://localhost", true, 80},
      {L"HTTP://LocalHost:8080/shop", true, 8080},
      {L"http://127.0.0.1:65535/a/b", true, 65535},
      {L"http://127.0.0.1:0/", false, 0},
      {L"http://127.0.0.1:65536/", false, 0},
      {L"http://localhost:/", false, 0},
      {L"http://localhost:80x/", false, 0},
      {L"http://localhostname/", false, 0},
      {L"http://127.0.0.10/", false, 0},
      {L"https://localhost/", false, 0},
      {L"http://example.com/", false, 0},
      {L"localhost:8080", false, 0},
  };
  for (const auto& c : cases) {
    // One pair of EXPECTs serves every row, so the trace names the URL that failed.
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.url)));
    unsigned port = 0;
    EXPECT_EQ(c.local, ParseLocalWebHost(c.url, &port));
    // The port is compared only for local rows; for refused rows the test sets no rule for what is
    // left in it.
    if (c.local) EXPECT_EQ(c.port, port);
  }
}

// Returns true if the process cannot be opened at all, or if it ends within 5 seconds; it returns
// false if the process still runs after that wait.
bool HasEnded(DWORD processId) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return true;
  bool ended = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

class LocalWebServerTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    // The old dialog function is kept so that TearDown can put it back before the base fixture
    // tears down.
    previous = SetWebServiceDialogFunction(AcceptDialog);
    port = FreeLoopbackPort();
    WriteUtf8(L"main.asp", "<% x %>");
    WriteUtf8(L"hello.html", "hello from the project");
    WriteUtf8(L"project-only.html", "not a project file");
  }
  void TearDown() override {
    SetWebServiceDialogFunction(previous);
    ProjectFixture::TearDown();
  }
  // The members text is spliced in straight after the webHost string, so it must begin with a
  // comma, for example ", \"copyPath\": ...". Only main.asp (the default) and hello.html are
  // listed.
  void Open(const std::string& members = "") {
    std::wstring path = WriteUtf8(L"demo.vtproj", "{\"target\": \"web\", \"webHost\": \"http://localhost:" + std::to_string(port) +
                                                      "/\"" + members +
                                                      ", \"files\": [{\"path\": \".\\\\main.asp\", \"default\": true},"
                                                      " {\"path\": \".\\\\hello.html\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
  }
  // Reads VantraWeb.log from the project folder, where the first test expects the server's output
  // to land.
  std::string Log() {
    std::vector<BYTE> bytes = ReadFile(folder.Path(L"VantraWeb.log"));
    return std::string(bytes.begin(), bytes.end());
  }

  WebServiceDialogFunction previous = nullptr;
  unsigned port = 0;
};

TEST_F(LocalWebServerTest, TheRunStartsTheServerReusesItAndTheProjectEndsIt) {
  Open();
  // The port must be silent before the run, so any answer afterwards comes from the server the run
  // started.
  ASSERT_FALSE(IsLocalPortAnswering(port));
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  DWORD server = project->LocalWebServerProcess();
  ASSERT_NE(0u, server);
  std::string answer = LoopbackGet(port, "/hello.html");
  // A find result of 0 means the reply begins with the status line.
  EXPECT_EQ(0u, answer.find("HTTP/1.1 200"));
  EXPECT_NE(std::string::npos, answer.find("hello from the project"));
  // A second run finds it answering and starts no other.
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_EQ(server, project->LocalWebServerProcess());
  CloseProject();
  // HasEnded allows up to 5 s for the server to exit after the project closes.
  EXPECT_TRUE(HasEnded(server));
  EXPECT_FALSE(IsLocalPortAnswering(port));
  // Its output went to the log beside the project, the access lines included.
  std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("listening on http://127.0.0.1:" + std::to_string(port) + "/")) << log;
  EXPECT_NE(std::string::npos, log.find("GET /hello.html 200")) << log;
}

// The server's lines come into the "Web Server" tab as it prints them; a new server's lines
// replace those of the one before, and a reused server leaves the pane as the user left it.
TEST_F(LocalWebServerTest, TheServersOutputShowsInItsTab) {
  Open();
  CBottomPane* pane = project->Pane();
  ASSERT_NE(nullptr, pane);
  const int tab = project->WebServerTab();
  // Joins column 0 of every row of the Web Server tab, one line each; showsLine pumps messages
  // until a part appears, because the rows arrive while the server prints.
  auto rows = [&] {
    std::wstring all;
    for (int row = 0; row < pane->RowCount(tab); ++row) {
      wchar_t text[512] = {};
      pane->CellText(tab, row, 0, text, 512);
      all += text;
      all += L"\n";
    }
    return all;
  };
  auto showsLine = [&](const std::wstring& part) {
    return PumpUntil([&] { return rows().find(part) != std::wstring::npos; });
  };
  const std::wstring ready = L"listening on http://127.0.0.1:" + std::to_wstring(port) + L"/";
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_TRUE(pane->IsShown());
  EXPECT_EQ(tab, pane->ActiveTab());
  EXPECT_TRUE(showsLine(ready)) << rows();
  LoopbackGet(port, "/hello.html");
  EXPECT_TRUE(showsLine(L"GET /hello.html 200")) << rows();
  EXPECT_EQ(std::wstring::npos, rows().find(L'\r')) << "lines end without their carriage return";

  // Reused: the pane stays hidden when the user hid it.
  pane->Conceal();
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_FALSE(pane->IsShown());

  // Started again after it ended: the old lines go.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, project->LocalWebServerProcess());
  ASSERT_NE(nullptr, process);
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_TRUE(pane->IsShown());
  EXPECT_TRUE(showsLine(ready));
  EXPECT_EQ(std::wstring::npos, rows().find(L"GET /hello.html")) << rows();
}

TEST_F(LocalWebServerTest, AServerThatEndedIsStartedAgain) {
  Open();
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  DWORD first = project->LocalWebServerProcess();
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, first);
  ASSERT_NE(nullptr, process);
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
  // Once the process has ended, the project reports 0, and that is what lets the next run start a
  // fresh server.
  EXPECT_EQ(0u, project->LocalWebServerProcess());
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_NE(0u, project->LocalWebServerProcess());
  EXPECT_NE(std::string::npos, LoopbackGet(port, "/hello.html").find("hello from the project"));
}

TEST_F(LocalWebServerTest, WhatAlreadyAnswersAtThePortIsUsedAsItIs) {
  // A plain socket listening on the port stands in for whatever already answers there: the run
  // still returns S_OK but reports process 0, so it started nothing of its own.
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));
  ASSERT_EQ(0, listen(listener, 8));
  Open();
  EXPECT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_EQ(0u, project->LocalWebServerProcess());
  closesocket(listener);
}

TEST_F(LocalWebServerTest, WithCopiedScriptsTheCopyFolderIsServed) {
  TempFolder out{L"vt_web_served"};
  std::string copyPath;
  // Turns the wide path into JSON text by doubling each backslash and narrowing every other
  // character to one byte.
  for (wchar_t c : out.path()) copyPath += c == L'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
  Open(", \"copyPath\": \"" + copyPath + "\", \"copyWebPath\": true");
  ASSERT_EQ(S_OK, project->StartWithoutDebugging());
  EXPECT_NE(std::string::npos, LoopbackGet(port, "/hello.html").find("hello from the project"));
  // project-only.html sits only in the project folder, so a 404 for it shows that the copy folder
  // is the one being served.
  EXPECT_EQ(0u, LoopbackGet(port, "/project-only.html").find("HTTP/1.1 404"));
  CloseProject();  // before the copy folder goes
}
}  // namespace
