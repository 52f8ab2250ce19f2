// The engine's debug adapter over a named pipe, as VantraStudio reaches it: a client connects,
// is answered, and the engine ends when the client goes. (The protocol itself is tested from
// Node over the loopback port: tests/dap.)
#include <gtest/gtest.h>

#include <string>

#include "EngineProcess.h"

namespace {

std::string Frame(const std::string& body) { return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body; }

// Opens the pipe once the engine has made it.
HANDLE OpenPipe(const std::wstring& path) {
  for (int i = 0; i < 400; ++i) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    Sleep(50);
  }
  return INVALID_HANDLE_VALUE;
}

TEST(DebugPipe, AnswersOnThePipeAndEndsWhenTheClientGoes) {
  std::wstring name = L"vantra-dap-test-" + std::to_wstring(GetCurrentProcessId());
  HANDLE engine = StartProcess(BinFolder() + L"VRX.exe", L"--dap-pipe " + name);
  ASSERT_TRUE(engine);
  HANDLE pipe = OpenPipe(L"\\\\.\\pipe\\" + name);
  ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
  std::string out = Frame("{\"seq\":1,\"type\":\"request\",\"command\":\"initialize\",\"arguments\":{}}") +
                    Frame("{\"seq\":2,\"type\":\"request\",\"command\":\"nonsense\"}");
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(pipe, out.data(), DWORD(out.size()), &n, nullptr));
  std::string in;
  char buffer[4096];
  while (in.find("\"request_seq\":2") == std::string::npos && ReadFile(pipe, buffer, sizeof(buffer), &n, nullptr) && n)
    in.append(buffer, n);
  EXPECT_NE(std::string::npos, in.find("\"success\":true,\"command\":\"initialize\""));
  EXPECT_NE(std::string::npos, in.find("unknown request \\\"nonsense\\\""));
  CloseHandle(pipe);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(engine, 30000));
  DWORD code = 99;
  GetExitCodeProcess(engine, &code);
  EXPECT_EQ(0u, code);
  CloseHandle(engine);
}

TEST(DebugPipe, RefusesAPipeNameWithAPath) {
  TProcessResult r = RunProcess(BinFolder() + L"VRX.exe", L"--dap-pipe a\\b");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(2u, r.exitCode);
  EXPECT_NE(std::string::npos, r.err.find("plain name"));
}

}  // namespace
