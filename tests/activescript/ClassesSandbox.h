/*
 * The constructor copies each listed key's tree into a numbered backup key under
 * HKEY_CURRENT_USER, notes whether the key existed, and then deletes it, so the test starts
 * without it. The destructor deletes whatever the test left there, copies back only the keys that
 * had existed, and removes the backups. Read and Write are static helpers that the tests use to
 * look at and seed those keys.
 */
#pragma once
// Keys under HKEY_CLASSES_ROOT set aside for a test and put back as they were at the end.
#include <windows.h>

#include <string>
#include <vector>

class CClassesSandbox {
 public:
  explicit CClassesSandbox(std::vector<std::wstring> keys) : keys_(std::move(keys)) {
    for (size_t i = 0; i < keys_.size(); ++i) {
      // The backup from an earlier run is removed first, so the copy starts from an empty key.
      std::wstring backup = Backup(i);
      RegDeleteTreeW(HKEY_CURRENT_USER, backup.c_str());
      HKEY source = nullptr, target = nullptr;
      bool had = RegOpenKeyExW(HKEY_CLASSES_ROOT, keys_[i].c_str(), 0, KEY_READ, &source) == ERROR_SUCCESS;
      if (had && RegCreateKeyExW(HKEY_CURRENT_USER, backup.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                                 nullptr) == ERROR_SUCCESS) {
        RegCopyTreeW(source, nullptr, target);
        RegCloseKey(target);
      }
      if (source) RegCloseKey(source);
      // One entry per key, in the order of keys_; the destructor reads it by the same index.
      saved_.push_back(had);
      RegDeleteTreeW(HKEY_CLASSES_ROOT, keys_[i].c_str());
    }
  }
  ~CClassesSandbox() {
    for (size_t i = 0; i < keys_.size(); ++i) {
      // Deleting first means a key that had not existed ends up missing, not left as the test made
      // it.
      RegDeleteTreeW(HKEY_CLASSES_ROOT, keys_[i].c_str());
      std::wstring backup = Backup(i);
      HKEY source = nullptr, target = nullptr;
      if (saved_[i] && RegOpenKeyExW(HKEY_CURRENT_USER, backup.c_str(), 0, KEY_READ, &source) == ERROR_SUCCESS) {
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, keys_[i].c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                            nullptr) == ERROR_SUCCESS) {
          RegCopyTreeW(source, nullptr, target);
          RegCloseKey(target);
        }
        RegCloseKey(source);
      }
      RegDeleteTreeW(HKEY_CURRENT_USER, backup.c_str());
    }
  }
  CClassesSandbox(const CClassesSandbox&) = delete;
  CClassesSandbox& operator=(const CClassesSandbox&) = delete;

  // The default value (or the named value) of a key under HKEY_CLASSES_ROOT; false when missing.
  static bool Read(const std::wstring& key, const wchar_t* name, std::wstring* value) {
    wchar_t buffer[1024] = {};
    // The size is in bytes and leaves room for one terminating character: 2046 bytes of a
    // 2048-byte buffer. A longer value fails and gives false.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
      return false;
    *value = buffer;
    return true;
  }
  static bool Write(const std::wstring& key, const std::wstring& value) {
    // Sets the key's default value, creating the key if needed; the byte count is the string's
    // length times two, without its terminating zero.
    return RegSetValueW(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), DWORD(value.size() * 2)) == ERROR_SUCCESS;
  }

 private:
  std::wstring Backup(size_t i) const {
    // The name depends only on the key's position in the list.
    return L"Software\\VantraStudioTests\\ActiveScriptBackup\\" + std::to_wstring(i);
  }
  std::vector<std::wstring> keys_;
  std::vector<bool> saved_;
};
