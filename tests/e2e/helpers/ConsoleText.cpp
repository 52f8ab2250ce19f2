// ConsoleText.exe <title> <output file>: finds the console whose title is <title>, attaches to it
// and writes the text of its screen buffer to <output file> as UTF-8, one line per row with the
// trailing blanks and the empty rows at the end left out. Exit code 0 when the console was read.
// A test starts it detached, because a process can attach to another console only when it has
// none of its own.
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <string>

namespace {
bool AttachToTitled(const std::wstring& title) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  bool attached = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !attached; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    if (!AttachConsole(entry.th32ProcessID)) continue;
    wchar_t text[512] = {};
    GetConsoleTitleW(text, 512);
    attached = title == text;
    if (!attached) FreeConsole();
  }
  CloseHandle(snapshot);
  return attached;
}

std::wstring ScreenText() {
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  std::wstring all;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) return all;
  std::wstring row(info.dwSize.X, L' ');
  size_t kept = 0;  // the length of `all` up to its last non-empty row
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(output, &row[0], info.dwSize.X, COORD{0, y}, &read)) break;
    std::wstring line = row.substr(0, read);
    line.erase(line.find_last_not_of(L' ') + 1);
    if (y) all += L'\n';
    all += line;
    if (!line.empty()) kept = all.size();
  }
  CloseHandle(output);
  all.resize(kept);
  return all;
}

bool WriteUtf8(const wchar_t* path, const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size, '\0');
  if (size) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(file);
  return done;
}
}  // namespace

int main() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  int result = 2;
  if (argc == 3) {
    result = 1;
    FreeConsole();
    if (AttachToTitled(argv[1])) {
      std::wstring text = ScreenText();
      FreeConsole();
      result = WriteUtf8(argv[2], text) ? 0 : 1;
    }
  }
  LocalFree(argv);
  return result;
}
