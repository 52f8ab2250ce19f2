#pragma once
// Whole files as bytes, for tests that check exactly what the program wrote or give it a file
// of their own making.
#include <windows.h>
#include <string>

// The file's bytes; false when it cannot be opened (absent, locked).
inline bool ReadFileBytes(const std::wstring& path, std::string* bytes) {
  bytes->clear();
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(f, buffer, sizeof(buffer), &n, nullptr) && n) bytes->append(buffer, n);
  CloseHandle(f);
  return true;
}

// The file's bytes, or `absent` when it cannot be opened.
inline std::string FileBytes(const std::wstring& path, const char* absent = "") {
  std::string bytes;
  return ReadFileBytes(path, &bytes) ? bytes : std::string(absent);
}

// Replaces the file with exactly these bytes; false when it cannot be written whole.
inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  BOOL ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(f);
  return ok && n == bytes.size();
}
