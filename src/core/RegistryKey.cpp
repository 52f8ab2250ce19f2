/*
 * Resolves registry paths. GetRootKey maps a root's long or short name to its predefined key, and
 * ParseKeyPath splits a leading root name from the rest. OpenOrCreateKey uses that split,
 * defaulting to HKEY_CURRENT_USER, to open or create the key.
 */
#include "RegistryKey.h"
#include "HResult.h"
#include "TextHelpers.h"

namespace {

struct RootName {
  const wchar_t* name;
  HKEY key;
};

const RootName kRootNames[] = {
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {L"HKLM", HKEY_LOCAL_MACHINE},
    {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},   {L"HKCU", HKEY_CURRENT_USER},
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {L"HKCR", HKEY_CLASSES_ROOT},
    {L"HKEY_USERS", HKEY_USERS},
};

// Longer than any root name (HKEY_LOCAL_MACHINE has 18 characters), so a longer first segment is
// refused before it is copied.
constexpr size_t kRootNameCapacity = 32;

}  // namespace

HRESULT GetRootKey(const wchar_t* name, HKEY* root) {
  if (!name || !root) return E_INVALIDARG;
  for (const RootName& candidate : kRootNames) {
    if (CompareTextNoCase(name, candidate.name) == 0) {  // root names are ASCII: only a-z fold
      *root = candidate.key;
      return S_OK;
    }
  }
  return kNotFound;
}

BOOL ParseKeyPath(const wchar_t* path, const wchar_t** subKey, HKEY* root) {
  if (!path || !subKey || !root) return FALSE;
  // Every root name begins with H, so other paths are refused without a lookup.
  if (path[0] != L'H' && path[0] != L'h') return FALSE;
  const wchar_t* backslash = path;
  while (*backslash && *backslash != L'\\') ++backslash;
  HKEY found;
  if (!*backslash) {
    if (FAILED(GetRootKey(path, &found))) return FALSE;
    *subKey = backslash;
    *root = found;
    return TRUE;
  }
  size_t length = static_cast<size_t>(backslash - path);
  if (length >= kRootNameCapacity) return FALSE;
  wchar_t name[kRootNameCapacity];
  for (size_t i = 0; i < length; ++i) name[i] = path[i];
  name[length] = L'\0';
  if (FAILED(GetRootKey(name, &found))) return FALSE;
  *subKey = backslash + 1;
  *root = found;
  return TRUE;
}

HRESULT OpenOrCreateKey(const wchar_t* path, REGSAM access, HKEY* key) {
  if (!path || !key) return E_INVALIDARG;
  const wchar_t* subKey = path;
  HKEY root = HKEY_CURRENT_USER;
  // A bare root name returns the predefined handle itself without opening anything.
  if (ParseKeyPath(path, &subKey, &root) && !*subKey) {
    *key = root;
    return S_OK;
  }
  LONG status = RegOpenKeyExW(root, subKey, 0, access, key);
  if (status == ERROR_SUCCESS) return S_OK;
  // Every other open failure, such as a missing key, falls through to RegCreateKeyExW, which also
  // opens the key if it exists by then.
  if (status == ERROR_ACCESS_DENIED) return HRESULT_FROM_WIN32(status);
  status = RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key, nullptr);
  return HRESULT_FROM_WIN32(status);
}
