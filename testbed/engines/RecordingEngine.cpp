// A stand-in engine. It appends one record of how it was started to the file named by the
// environment variable VANTRA_ENGINE_RECORD (UTF-8, one "name=value" line each, the record ended
// by a line "end"; the console engine adds its console's title), then exits with 0. Without the variable it records nothing and exits with 1.
#include <windows.h>
#include <shellapi.h>
#include <string>

namespace {
std::string Utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string result(static_cast<size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &result[0], size, nullptr, nullptr);
  return result;
}

int Record() {
  wchar_t target[MAX_PATH];
  DWORD length = GetEnvironmentVariableW(L"VANTRA_ENGINE_RECORD", target, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
#ifdef VT_WINDOWED_ENGINE
  std::string text = "engine=WVRX\n";
#else
  std::string text = "engine=VRX\n";
#endif
  text += "commandLine=" + Utf8(GetCommandLineW()) + "\n";
  wchar_t directory[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, directory);
  text += "directory=" + Utf8(directory) + "\n";
#ifndef VT_WINDOWED_ENGINE
  // The console engine shares the console of the batch file that started it, and so its title.
  wchar_t title[1024] = {};
  GetConsoleTitleW(title, 1024);
  text += "title=" + Utf8(title) + "\n";
#endif
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  text += "argc=" + std::to_string(count) + "\n";
  for (int i = 0; argv && i < count; ++i) text += "argv=" + Utf8(argv[i]) + "\n";
  if (argv) LocalFree(argv);
  text += "end\n";
  HANDLE file = CreateFileW(target, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  DWORD written = 0;
  BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 2;
}
}  // namespace

#ifdef VT_WINDOWED_ENGINE
int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) { return Record(); }
#else
int wmain() { return Record(); }
#endif
