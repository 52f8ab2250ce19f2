// The per-user choice to accept an unknown certificate authority.
#include <windows.h>
#include <winhttp.h>
#include <gtest/gtest.h>
#include "RegistryBackup.h"
#include "WebClientSettings.h"

namespace {

// The same key that RegGetValueW reads directly below, under HKEY_CURRENT_USER.
const wchar_t kKey[] = L"Software\\Korrel\\VantraStudio";

TEST(AllowUnknownCaSetting, OffUntilSavedOnAndStoredAsDword) {
  RegistryBackup backup(kKey);
  // Starts TRUE, so a FALSE read back shows that LoadAllowUnknownCa wrote the result and did not
  // just leave the input alone.
  BOOL allow = TRUE;
  EXPECT_EQ(LoadAllowUnknownCa(&allow), S_OK);
  EXPECT_FALSE(allow);
  EXPECT_EQ(SecurityFlagsFor(allow), 0u);

  ASSERT_EQ(SaveAllowUnknownCa(TRUE), S_OK);
  DWORD value = 0, size = sizeof(value);
  // RRF_RT_REG_DWORD makes this read fail unless the value is stored as REG_DWORD, so the type is
  // checked along with the number.
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kKey, L"AllowUnknownCA", RRF_RT_REG_DWORD, nullptr, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(LoadAllowUnknownCa(&allow), S_OK);
  EXPECT_TRUE(allow);
  // Once allowed, the WinHTTP security flags ask to ignore an unknown certificate authority; when
  // not allowed they are 0.
  EXPECT_EQ(SecurityFlagsFor(allow), static_cast<DWORD>(SECURITY_FLAG_IGNORE_UNKNOWN_CA));

  ASSERT_EQ(SaveAllowUnknownCa(FALSE), S_OK);
  EXPECT_EQ(LoadAllowUnknownCa(&allow), S_OK);
  EXPECT_FALSE(allow);
}

// Only a DWORD 1 turns certificate checks down; anything else stored there keeps them.
TEST(AllowUnknownCaSetting, AnythingButDwordOneIsOff) {
  RegistryBackup backup(kKey);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD two = 2;
  const wchar_t text[] = L"1";
  // Two values that are not a DWORD 1: the right type holding 2, and the string "1".
  struct Case {
    DWORD type;
    const void* data;
    DWORD size;
  } cases[] = {{REG_DWORD, &two, sizeof(two)}, {REG_SZ, text, sizeof(text)}};
  for (const Case& c : cases) {
    ASSERT_EQ(RegSetValueExW(key, L"AllowUnknownCA", 0, c.type, static_cast<const BYTE*>(c.data), c.size),
              ERROR_SUCCESS);
    // Reset to TRUE in each case, so every FALSE comes from this load.
    BOOL allow = TRUE;
    EXPECT_EQ(LoadAllowUnknownCa(&allow), S_OK);
    EXPECT_FALSE(allow) << c.type;
  }
  RegCloseKey(key);
  // A null out-pointer is refused with E_INVALIDARG.
  EXPECT_EQ(LoadAllowUnknownCa(nullptr), E_INVALIDARG);
}

}  // namespace
