/*
 * Reads and writes the per-user certificate choice in the registry, and turns that choice into
 * WinHTTP security flags.
 */
#include "WebClientSettings.h"
#include <winhttp.h>
#include "RegistryKey.h"
#include "RegistrySettings.h"
#include "ScopedRegKey.h"

const wchar_t kAllowUnknownCaValue[] = L"AllowUnknownCA";

HRESULT LoadAllowUnknownCa(BOOL* allow) {
  if (!allow) return E_INVALIDARG;
  *allow = FALSE;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  LONG status = RegGetValueW(HKEY_CURRENT_USER, kSettingsKeyPath, kAllowUnknownCaValue, RRF_RT_REG_DWORD, &type,
                             &value, &size);
  // RRF_RT_REG_DWORD makes a value of any other type fail, so only a DWORD of exactly 1 turns the
  // choice on; 2 reads as off.
  if (status == ERROR_SUCCESS && value == 1) *allow = TRUE;
  return S_OK;
}

HRESULT SaveAllowUnknownCa(BOOL allow) {
  CScopedRegKey key;
  // KEY_SET_VALUE is all that writing one value needs.
  HRESULT hr = OpenOrCreateKey(kSettingsKeyPath, KEY_SET_VALUE, &key);
  if (FAILED(hr)) return hr;
  DWORD value = allow ? 1 : 0;
  LONG status = RegSetValueExW(key, kAllowUnknownCaValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                               sizeof(value));
  return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

DWORD SecurityFlagsFor(BOOL allowUnknownCa) { return allowUnknownCa ? SECURITY_FLAG_IGNORE_UNKNOWN_CA : 0; }
