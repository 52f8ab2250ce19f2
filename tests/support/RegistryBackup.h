#pragma once
#include <windows.h>
#include <string>

// Sets a key of the current user aside for the test, which starts without it; the key is put
// back as it was at the end of the scope (also when the test created it meanwhile).
class RegistryBackup {
 public:
  explicit RegistryBackup(const wchar_t* path) : m_path(path), m_backup(L"Software\\VantraStudioTests\\Backup\\") {
    m_backup += path;
    RegDeleteTreeW(HKEY_CURRENT_USER, m_backup.c_str());
    HKEY source = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &source) == ERROR_SUCCESS) {
      HKEY backup = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, m_backup.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &backup,
                          nullptr) == ERROR_SUCCESS) {
        m_saved = RegCopyTreeW(source, nullptr, backup) == ERROR_SUCCESS;
        RegCloseKey(backup);
      }
      RegCloseKey(source);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, path);
  }
  ~RegistryBackup() {
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    if (m_saved) {
      HKEY backup = nullptr, target = nullptr;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, m_backup.c_str(), 0, KEY_READ, &backup) == ERROR_SUCCESS) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &target,
                            nullptr) == ERROR_SUCCESS) {
          RegCopyTreeW(backup, nullptr, target);
          RegCloseKey(target);
        }
        RegCloseKey(backup);
      }
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, m_backup.c_str());
  }
  RegistryBackup(const RegistryBackup&) = delete;
  RegistryBackup& operator=(const RegistryBackup&) = delete;

 private:
  std::wstring m_path;
  std::wstring m_backup;
  bool m_saved = false;
};
