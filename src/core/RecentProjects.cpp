/*
 * Keeps up to kCapacity paths in fixed MAX_PATH slots, newest at index 0. Add and Remove shift
 * whole slots to keep that order. Load and Save convert the list to and from one REG_MULTI_SZ
 * value under the settings key, each string a path with its terminator.
 */
#include "RecentProjects.h"
#include <cwchar>
#include <new>
#include "RegistryKey.h"
#include "RegistrySettings.h"
#include "ScopedRegKey.h"

const wchar_t kRecentProjectsValue[] = L"RecentProjects";

namespace {
// The largest value Save writes, with each string's terminator and the closing empty string.
constexpr DWORD kMaxValueChars = CRecentProjects::kCapacity * MAX_PATH + 1;
}  // namespace

HRESULT CRecentProjects::Add(const wchar_t* path) {
  if (!path || !path[0]) return E_INVALIDARG;
  size_t length = wcslen(path);
  if (length >= MAX_PATH) return E_INVALIDARG;
  // With a free slot the new entry grows the list; with a full list the last slot is the one lost:
  // at count 10, slots 0 to 8 move to 1 to 9 and slot 9's path is overwritten.
  int found = m_count < kCapacity ? m_count : kCapacity - 1;  // the slot that gives way
  for (int i = 0; i < m_count; ++i) {
    if (_wcsicmp(m_paths[i], path) == 0) {
      found = i;
      break;
    }
  }
  for (int i = found; i > 0; --i) wmemcpy(m_paths[i], m_paths[i - 1], MAX_PATH);
  wmemcpy(m_paths[0], path, length + 1);
  // Moving an existing entry or dropping the oldest leaves the count as it was.
  if (found == m_count) ++m_count;
  return S_OK;
}

HRESULT CRecentProjects::Remove(int index) {
  if (index < 0 || index >= m_count) return E_INVALIDARG;
  for (int i = index; i + 1 < m_count; ++i) wmemcpy(m_paths[i], m_paths[i + 1], MAX_PATH);
  --m_count;
  return S_OK;
}

HRESULT CRecentProjects::Load() {
  m_count = 0;
  CScopedRegKey key;
  LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKeyPath, 0, KEY_READ, &key);
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  DWORD type = REG_NONE, size = 0;
  status = RegQueryValueExW(key, kRecentProjectsValue, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return S_OK;
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  // A value of another type, or one larger than Save ever writes, reads as an empty list.
  if (type != REG_MULTI_SZ || size > kMaxValueChars * sizeof(wchar_t)) return S_FALSE;
  // One more character than the value holds, so that a value without its terminators still
  // ends inside the buffer.
  DWORD chars = size / sizeof(wchar_t) + 2;
  wchar_t* text = new (std::nothrow) wchar_t[chars];
  if (!text) return E_OUTOFMEMORY;
  wmemset(text, 0, chars);
  // size still holds the first query's byte count, so the read fills no more than that and the
  // zeroed characters after it serve as terminators.
  status = RegQueryValueExW(key, kRecentProjectsValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  HRESULT hr = HRESULT_FROM_WIN32(status);
  if (SUCCEEDED(hr) && type == REG_MULTI_SZ) {
    const wchar_t* end = text + size / sizeof(wchar_t);
    for (const wchar_t* p = text; p < end && m_count < kCapacity;) {
      size_t length = wcslen(p);
      // Empty strings, the closing one included, are stepped over one character at a time.
      if (length > 0 && length < MAX_PATH) {
        wmemcpy(m_paths[m_count], p, length + 1);
        ++m_count;
      }
      p += length + 1;
    }
  }
  delete[] text;
  return hr;
}

HRESULT CRecentProjects::Save() const {
  CScopedRegKey key;
  HRESULT hr = OpenOrCreateKey(kSettingsKeyPath, KEY_SET_VALUE, &key);
  if (FAILED(hr)) return hr;
  // Each stored path is under MAX_PATH characters, so every path with its terminator plus the
  // closing empty string fits in kMaxValueChars; the extra character holds the second terminator
  // of an empty list.
  wchar_t* text = new (std::nothrow) wchar_t[kMaxValueChars + 1];
  if (!text) return E_OUTOFMEMORY;
  DWORD used = 0;
  for (int i = 0; i < m_count; ++i) {
    size_t length = wcslen(m_paths[i]);
    wmemcpy(text + used, m_paths[i], length + 1);
    used += static_cast<DWORD>(length + 1);
  }
  text[used++] = L'\0';
  if (m_count == 0) text[used++] = L'\0';  // an empty list is still two terminators
  LONG status = RegSetValueExW(key, kRecentProjectsValue, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(text),
                               used * sizeof(wchar_t));
  delete[] text;
  return HRESULT_FROM_WIN32(status);
}
