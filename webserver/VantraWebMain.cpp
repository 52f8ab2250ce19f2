// VantraWeb.exe --root <folder> [--port <n>] [--bind <address>]
// Serves the folder until Ctrl+C, Ctrl+Break or the console closes.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "AccessLog.h"
#include "HttpServer.h"
#include "PageRunner.h"
#include "SiteFiles.h"
#include "SiteHandler.h"

namespace {
HANDLE g_stop = nullptr;     // set by the console handler
HANDLE g_stopped = nullptr;  // set when the server has ended, so the handler may return

BOOL WINAPI OnConsoleEvent(DWORD) {
  SetEvent(g_stop);
  // Windows ends the process when the handler returns from a close event: wait for a clean end.
  WaitForSingleObject(g_stopped, 5000);
  return TRUE;
}

// Pages run on their script threads, large files are read on a few workers, and everything else is
// answered on the connection layer's two threads.
const unsigned kScriptThreads = 8;
const unsigned kFileWorkers = 2;

int Usage(const char* why) {
  fprintf(stderr, "VantraWeb: %s\nusage: VantraWeb.exe --root <folder> [--port <n>] [--bind <address>]\n", why);
  return 2;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring root;
  std::string bind = "127.0.0.1";
  long port = 0;
  for (int i = 1; i < argc; ++i) {
    std::wstring option = argv[i];
    if (i + 1 >= argc) return Usage("an option lacks its value");
    std::wstring value = argv[++i];
    if (option == L"--root") {
      root = value;
    } else if (option == L"--port") {
      wchar_t* end = nullptr;
      port = wcstol(value.c_str(), &end, 10);
      if (!end || *end || port < 0 || port > 65535) return Usage("the port must be a number from 0 to 65535");
    } else if (option == L"--bind") {
      bind = WideToUtf8(value);
    } else {
      return Usage("unknown option");
    }
  }
  if (root.empty()) return Usage("--root is required");

  CSiteFiles files;
  if (FAILED(files.Open(root))) return Usage("the root is not a folder");
  g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);

  int exitCode = 0;
  {
    CPageRunner pages(files, kScriptThreads);
    CSiteHandler handler(files, &pages, kFileWorkers);
    CHttpServer server;
    unsigned short bound = 0;
    HRESULT hr = server.Start(bind, static_cast<unsigned short>(port), HttpLimits(), &handler, 2, &bound);
    if (FAILED(hr)) {
      fprintf(stderr, "VantraWeb: cannot listen on %s:%ld (error %08lX)\n", bind.c_str(), port, static_cast<unsigned long>(hr));
      exitCode = 1;
    } else {
      std::string host = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
      LogLine("listening on http://" + host + ":" + std::to_string(bound) + "/");
      WaitForSingleObject(g_stop, INFINITE);
      server.Stop(5000);
      LogLine("stopped");
    }
  }
  CoUninitialize();
  SetEvent(g_stopped);
  return exitCode;
}
