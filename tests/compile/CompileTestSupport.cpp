/*
 * Support routines for the compile tests. Paths are built from folder macros the build defines,
 * files are read and written whole, and a program's resources are read back by mapping it as a
 * data image. RunProgram starts a program with its standard output and error joined on one pipe
 * and returns the collected bytes with the exit code. Fnv1aText and ToUtf8 turn bytes and wide
 * text into narrow strings the tests compare against.
 */
#include "CompileTestSupport.h"
#include <cstdio>

namespace {
// Widens the folder one byte at a time and turns '/' into '\', so "C:/t/icons" with "a.ico"
// becomes "C:\t\icons\a.ico".
std::wstring Under(const char* folder, const wchar_t* name) {
  std::wstring path;
  for (const char* c = folder; *c; ++c) path += static_cast<wchar_t>(*c == '/' ? '\\' : *c);
  return path + L"\\" + name;
}

BOOL CALLBACK CollectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR ids) {
  // String-named resources are skipped, and returning TRUE keeps the enumeration going.
  if (IS_INTRESOURCE(name)) reinterpret_cast<std::vector<WORD>*>(ids)->push_back(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
  return TRUE;
}
}  // namespace

std::wstring IconPath(const wchar_t* name) { return Under(VT_ICON_DIR, name); }
std::wstring WrittenPath(const wchar_t* name) { return Under(VT_WRITTEN_DIR, name); }
std::wstring EnginePath(const wchar_t* name) { return Under(VT_ENGINES_DIR, name); }

std::vector<BYTE> ReadAll(const std::wstring& path) {
  std::vector<BYTE> bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  BYTE buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read) bytes.insert(bytes.end(), buffer, buffer + read);
  CloseHandle(file);
  return bytes;
}

bool WriteAll(const std::wstring& path, const std::vector<BYTE>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // CREATE_ALWAYS truncates first, so an empty vector leaves an empty file and succeeds without
  // writing. A short write counts as failure.
  bool ok = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                              written == bytes.size());
  CloseHandle(file);
  return ok;
}

// Also true for folders, since only the attributes are checked.
bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<BYTE> ReadResource(const std::wstring& path, const wchar_t* type, const wchar_t* name) {
  std::vector<BYTE> bytes;
  // Maps the file as data so its resources can be read without running its code.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return bytes;
  HRSRC found = FindResourceExW(module, type, name, 0);
  if (found) {
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    // Copied out before FreeLibrary, because the resource pointer belongs to the mapped image.
    if (data) bytes.assign(data, data + SizeofResource(module, found));
  }
  FreeLibrary(module);
  return bytes;
}

std::vector<WORD> ResourceIds(const std::wstring& path, const wchar_t* type) {
  std::vector<WORD> ids;
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return ids;
  EnumResourceNamesW(module, type, CollectId, reinterpret_cast<LONG_PTR>(&ids));
  FreeLibrary(module);
  return ids;
}

ProgramRun RunProgram(const std::wstring& path) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  // Only the write end passes to the child; the parent keeps the read end to itself.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring commandLine = L"\"" + path + L"\"";
  BOOL started = CreateProcessW(path.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &process);
  // The parent's copy of the write end must be closed here, otherwise ReadFile would never see end
  // of pipe after the child exits.
  CloseHandle(writeEnd);
  if (started) {
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(readEnd, buffer, sizeof(buffer), &read, nullptr) && read) run.output.append(buffer, read);
    // Output is drained first so a child blocked on a full pipe can finish. If the program never
    // started, exitCode keeps 0xFFFFFFFF.
    WaitForSingleObject(process.hProcess, 30000);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return run;
}

std::string Fnv1aText(const std::vector<BYTE>& bytes) {
  unsigned long long hash = 0xcbf29ce484222325ull;
  for (BYTE b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  char text[17];
  // Zero-padded to exactly 16 digits, plus the terminator in a 17-character buffer.
  snprintf(text, sizeof(text), "%016llx", hash);
  return text;
}

std::string ToUtf8(const std::wstring& text) {
  // Returns early because a zero-length conversion would also read as the failure value 0.
  if (text.empty()) return std::string();
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], bytes, nullptr, nullptr);
  return utf8;
}
