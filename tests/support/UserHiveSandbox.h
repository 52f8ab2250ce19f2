#pragma once
#include <windows.h>
#include <string>

// Points HKEY_CURRENT_USER of this process at a fresh, empty key of the test's own, so that code
// that reads and writes its real paths under the current user touches nothing else; the key is
// deleted and the real hive restored at the end of the scope.
class UserHiveSandbox {
 public:
  explicit UserHiveSandbox(const wchar_t* name) : m_path(L"Software\\VantraStudioTests\\") {
    m_path += name;
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    if (RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &m_key, nullptr) == ERROR_SUCCESS)
      m_ok = RegOverridePredefKey(HKEY_CURRENT_USER, m_key) == ERROR_SUCCESS;
  }
  ~UserHiveSandbox() {
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (m_key) RegCloseKey(m_key);
    RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\VantraStudioTests");  // only when empty
  }
  UserHiveSandbox(const UserHiveSandbox&) = delete;
  UserHiveSandbox& operator=(const UserHiveSandbox&) = delete;

  bool ok() const { return m_ok; }
  // The sandbox seen from the real hive, for checks that must not go through the override.
  const std::wstring& path() const { return m_path; }

 private:
  std::wstring m_path;
  HKEY m_key = nullptr;
  bool m_ok = false;
};
