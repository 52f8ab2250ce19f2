/*
 * Writes or removes the registry keys that tie the .vtproj extension to a program id whose open
 * command runs VantraStudio.exe with the file as its argument. All writes and deletes go through
 * HKEY_CLASSES_ROOT, and failures print the Win32 error code and return exit code 1.
 */
#include "ProjectFileType.h"
#include <windows.h>
#include <cstdio>

namespace {
const wchar_t kExtension[] = L".vtproj";
const wchar_t kProgId[] = L"VantraStudio.Project";

// Sets the default value of a key under HKEY_CLASSES_ROOT, creating the key if needed; the byte
// count includes the terminating null.
LONG SetDefault(const std::wstring& path, const std::wstring& value) {
  HKEY key;
  LONG r = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) return r;
  r = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return r;
}

int Fail(const wchar_t* what, LONG code) {
  fwprintf(stderr, L"%ls failed (error %ld)\n", what, code);
  return 1;
}
}  // namespace

int RegisterProjectFileType(const std::wstring& folder) {
  std::wstring studio = folder + L"VantraStudio.exe";
  if (GetFileAttributesW(studio.c_str()) == INVALID_FILE_ATTRIBUTES) {
    wprintf(L"No VantraStudio.exe in %ls: project files are left as they are\n", folder.c_str());
    return 0;
  }
  const std::wstring progId = kProgId;
  LONG r = SetDefault(progId, L"VantraStudio Project");
  if (r == ERROR_SUCCESS) r = SetDefault(progId + L"\\DefaultIcon", studio + L",0");
  if (r == ERROR_SUCCESS) r = SetDefault(progId + L"\\shell\\open\\command", L"\"" + studio + L"\" \"%1\"");
  // The extension is written last, so it names the program id only after the id's keys were
  // written.
  if (r == ERROR_SUCCESS) r = SetDefault(kExtension, progId);
  if (r != ERROR_SUCCESS) return Fail(L"registering the project file type", r);
  wprintf(L"Project files open with %ls\n", studio.c_str());
  return 0;
}

int UnregisterProjectFileType() {
  wchar_t owner[128] = {};
  // One unit is held back so the zeroed array keeps a terminator even for a value that fills the
  // rest.
  LONG size = sizeof(owner) - sizeof(wchar_t);
  if (RegQueryValueW(HKEY_CLASSES_ROOT, kExtension, owner, &size) == ERROR_SUCCESS && wcscmp(owner, kProgId) == 0) {
    LONG r = RegDeleteTreeW(HKEY_CLASSES_ROOT, kExtension);
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return Fail(L"removing the project extension", r);
  }
  LONG r = RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return Fail(L"removing the project file type", r);
  wprintf(L"Project file type removed\n");
  return 0;
}
