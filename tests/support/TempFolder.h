#pragma once
#include <windows.h>
#include <string>

// A fresh, empty folder of the test's own under the Wine prefix's temp folder, removed with
// everything in it at the end. Names carry the process id and a count within the process; Wine
// gives a test program the same process id on every run, so whatever an aborted earlier run left
// under the same name is removed first.
class TempFolder {
 public:
  explicit TempFolder(const wchar_t* tag) : path_(Take(tag)) {
    RemoveTree(path_);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() {
    // A file dialog may have made the folder the current one, which cannot be removed.
    wchar_t current[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    if (length && length < MAX_PATH && _wcsnicmp(current, path_.c_str(), path_.size()) == 0) {
      wchar_t temp[MAX_PATH];
      if (GetTempPathW(MAX_PATH, temp)) SetCurrentDirectoryW(temp);
    }
    RemoveTree(path_);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::wstring& path() const { return path_; }
  std::wstring Path(const wchar_t* name) const { return path_ + L"\\" + name; }

  // Files directly in the folder (not in its sub-folders).
  int FileCount() const {
    int count = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++count;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
  }

  // The path the next TempFolder with this tag made by this process will have.
  static std::wstring NextPath(const wchar_t* tag) { return MakePath(tag, Counter()); }

  // Removes a file or a folder with everything in it, read-only and hidden entries included.
  static void RemoveTree(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL | (attributes & FILE_ATTRIBUTE_DIRECTORY));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      DeleteFileW(path.c_str());
      return;
    }
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (FindNextFileW(find, &data));
      FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
  }

 private:
  static unsigned& Counter() {
    static unsigned counter = 0;
    return counter;
  }
  static std::wstring MakePath(const wchar_t* tag, unsigned sequence) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(sequence);
  }
  static std::wstring Take(const wchar_t* tag) { return MakePath(tag, Counter()++); }

  std::wstring path_;
};
