#pragma once
#include <windows.h>

// Closes an open registry key at the end of its scope, so reading several values has one exit
// whatever value fails. The predefined roots (HKEY_CURRENT_USER...) are never held here.
class CScopedRegKey {
 public:
  CScopedRegKey() = default;
  ~CScopedRegKey() {
    if (m_key) RegCloseKey(m_key);
  }
  CScopedRegKey(const CScopedRegKey&) = delete;
  CScopedRegKey& operator=(const CScopedRegKey&) = delete;

  // For out-parameters; the holder must be empty.
  HKEY* operator&() { return &m_key; }
  HKEY Get() const { return m_key; }
  operator HKEY() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};
