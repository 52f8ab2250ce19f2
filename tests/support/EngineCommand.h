#pragma once
// One test's own engine command line under HKEY_CLASSES_ROOT, for tests that need a particular engine
// (or none) without the full stand-in registration.
#include <windows.h>
#include <string>

inline constexpr wchar_t kScopedEngineCommandKey[] = L"VantraScript\\shell\\open\\command";

// Sets the command line registered to open VantraScript files (empty: none) for one test, and puts
// back what was there before.
class ScopedEngineCommand {
 public:
  explicit ScopedEngineCommand(const std::wstring& commandLine) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kScopedEngineCommandKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      wchar_t value[1024] = {};
      DWORD bytes = sizeof(value) - sizeof(wchar_t);
      had_ = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes) == ERROR_SUCCESS;
      if (had_) before_ = value;
      RegCloseKey(key);
    }
    if (commandLine.empty())
      RegDeleteKeyW(HKEY_CLASSES_ROOT, kScopedEngineCommandKey);
    else
      Set(commandLine);
  }
  ~ScopedEngineCommand() {
    if (had_)
      Set(before_);
    else
      RegDeleteKeyW(HKEY_CLASSES_ROOT, kScopedEngineCommandKey);
  }
  ScopedEngineCommand(const ScopedEngineCommand&) = delete;
  ScopedEngineCommand& operator=(const ScopedEngineCommand&) = delete;

 private:
  static void Set(const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, kScopedEngineCommandKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  bool had_ = false;
  std::wstring before_;
};
