// Where a web project's scripts may be copied to, checked the same way by the dialog and the run.
#include "CopyFolder.h"
#include <cstdlib>
#include <cwchar>
#include "ResolvePath.h"

namespace {
// The full path with its long names and no trailing backslash, in a malloc'd buffer. The long
// form is only found for parts that exist; the rest is compared as written.
HRESULT Canonical(const wchar_t* path, wchar_t** result) {
  *result = nullptr;
  // The first call returns the buffer size needed, counting the terminating null; zero means the
  // path cannot be made full.
  DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0) return HRESULT_FROM_WIN32(GetLastError());
  wchar_t* full = static_cast<wchar_t*>(malloc(size * sizeof(wchar_t)));
  if (!full) return E_OUTOFMEMORY;
  GetFullPathNameW(path, size, full, nullptr);
  // GetLongPathNameW fails when a part of the path does not exist, and the full path is then kept
  // as written.
  DWORD longSize = GetLongPathNameW(full, nullptr, 0);
  if (longSize > 0) {
    wchar_t* longPath = static_cast<wchar_t*>(malloc(longSize * sizeof(wchar_t)));
    DWORD written = longPath ? GetLongPathNameW(full, longPath, longSize) : 0;
    // A result not below longSize means the buffer was too small or the call failed, so the full
    // path is kept.
    if (written > 0 && written < longSize) {
      free(full);
      full = longPath;
    } else {
      free(longPath);
    }
  }
  // The length > 3 bound keeps a drive root: "C:\" stays whole, while "C:\Web\" becomes "C:\Web".
  size_t length = wcslen(full);
  while (length > 3 && full[length - 1] == L'\\') full[--length] = 0;
  *result = full;
  return S_OK;
}

bool SameText(const wchar_t* a, const wchar_t* b, size_t length) {
  return CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}
}  // namespace

HRESULT ResolveCopyFolder(const wchar_t* projectFolder, const wchar_t* typed, wchar_t** folder) {
  int length = 0;
  return ResolvePath(projectFolder, static_cast<int>(wcslen(projectFolder)), typed, static_cast<int>(wcslen(typed)),
                     folder, &length);
}

HRESULT CheckCopyFolder(const wchar_t* projectFolder, const wchar_t* folder) {
  wchar_t *project = nullptr, *copy = nullptr;
  HRESULT hr = Canonical(projectFolder, &project);
  if (SUCCEEDED(hr)) hr = Canonical(folder, &copy);
  if (SUCCEEDED(hr)) {
    size_t projectLength = wcslen(project), copyLength = wcslen(copy);
    // The project must be a prefix of the copy at a path boundary: "C:\Src" matches "C:\Src\out"
    // through the backslash at index 6 but not "C:\Srcs". A root such as "C:\" ends in a
    // backslash, so every folder on that drive counts.
    bool inside = copyLength >= projectLength && SameText(project, copy, projectLength) &&
                  (copyLength == projectLength || copy[projectLength] == L'\\' || project[projectLength - 1] == L'\\');
    if (inside) hr = kCopyIntoProject;
  }
  free(project);
  free(copy);
  return hr;
}

bool IsSameFile(const wchar_t* first, const wchar_t* second) {
  BY_HANDLE_FILE_INFORMATION a, b;
  HANDLE files[2] = {};
  const wchar_t* paths[2] = {first, second};
  BY_HANDLE_FILE_INFORMATION* infos[2] = {&a, &b};
  bool known = true;
  for (int i = 0; i < 2; ++i) {
    // With no access rights and backup semantics, folders open as well as files, for reading their
    // identity only.
    files[i] = CreateFileW(paths[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Once either open or query fails, known stays false, so two unreadable paths never compare
    // equal.
    known = known && files[i] != INVALID_HANDLE_VALUE && GetFileInformationByHandle(files[i], infos[i]);
  }
  for (HANDLE file : files)
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  // The volume serial and file index together name one file, however each path spells it.
  return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}
