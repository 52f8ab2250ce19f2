#pragma once
#include <windows.h>
#include <string>
#include <vector>

// What a stand-in engine wrote down about one start.
struct EngineRecord {
  std::wstring engine;  // "VRX" or "WVRX"
  std::wstring commandLine;
  std::wstring directory;
  std::wstring title;  // the console's title (console engine only)
  std::vector<std::wstring> argv;
};

// Points the stand-in engines started from now on (they inherit this process's environment) at
// a record file; the variable is removed at the end of the scope.
class EngineRecordFile {
 public:
  explicit EngineRecordFile(const std::wstring& path) : path_(path) {
    DeleteFileW(path_.c_str());
    SetEnvironmentVariableW(L"VANTRA_ENGINE_RECORD", path_.c_str());
  }
  ~EngineRecordFile() {
    SetEnvironmentVariableW(L"VANTRA_ENGINE_RECORD", nullptr);
    DeleteFileW(path_.c_str());
  }
  EngineRecordFile(const EngineRecordFile&) = delete;
  EngineRecordFile& operator=(const EngineRecordFile&) = delete;

  const std::wstring& path() const { return path_; }

  // Every complete record written so far, in order.
  std::vector<EngineRecord> Read() const {
    std::vector<EngineRecord> records;
    std::string bytes;
    HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return records;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &n, nullptr) && n) bytes.append(buffer, n);
    CloseHandle(file);
    EngineRecord current;
    size_t start = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find('\n', start);
      if (end == std::string::npos) break;  // a record still being written
      std::string line = bytes.substr(start, end - start);
      start = end + 1;
      if (line == "end") {
        records.push_back(current);
        current = EngineRecord();
        continue;
      }
      size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      std::string name = line.substr(0, equals);
      std::wstring value = Wide(line.substr(equals + 1));
      if (name == "engine") current.engine = value;
      else if (name == "commandLine") current.commandLine = value;
      else if (name == "directory") current.directory = value;
      else if (name == "title") current.title = value;
      else if (name == "argv") current.argv.push_back(value);
    }
    return records;
  }

 private:
  static std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &result[0], size);
    return result;
  }
  std::wstring path_;
};
