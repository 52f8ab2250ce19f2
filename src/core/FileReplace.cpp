#include "FileReplace.h"
#include <cwchar>
#include "HResult.h"

namespace {
constexpr size_t kLongestPath = MAX_PATH - 1;
constexpr int kNameAttempts = 64;

// Length of the folder part of `path`, up to (not including) its last separator.
size_t FolderLength(const wchar_t* path) {
  size_t folder = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == L'\\' || path[i] == L'/') folder = i + 1;
  return folder;
}

// A fresh candidate number for each attempt, different across processes and calls.
DWORD NextCandidate() {
  static LONG counter = 0;
  DWORD mixed = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ GetCurrentThreadId();
  return mixed + static_cast<DWORD>(InterlockedIncrement(&counter)) * 2654435761u;
}

// Writes a name of at most `room` characters: "~vt" + 8 hex digits + ".tmp" where it fits,
// else "~" and as many hex digits as fit (a single hex digit when only one character fits).
void MakeName(wchar_t* out, size_t room, DWORD value) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  size_t at = 0;
  size_t digits;
  if (room >= 15) {
    out[at++] = L'~';
    out[at++] = L'v';
    out[at++] = L't';
    digits = 8;
  } else {
    if (room >= 2) out[at++] = L'~';
    digits = room - at;
    if (digits > 8) digits = 8;
  }
  for (size_t i = 0; i < digits; ++i) out[at++] = kHex[(value >> (4 * (digits - 1 - i))) & 0xF];
  if (room >= 15) wcscpy(out + at, L".tmp");
  else out[at] = 0;
}

struct FileFacts {
  DWORD attributes;
  FILETIME created;
};

bool ReadFacts(const wchar_t* path, FileFacts* facts) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return false;
  facts->attributes = data.dwFileAttributes;
  facts->created = data.ftCreationTime;
  return true;
}

// ReplaceFileW keeps these on Windows. Wine's (8.x) moves the old file away and renames the new
// one into its place, so the new file has the temporary file's attributes and creation time (and
// the folder's default security, which is not put back here): set back what was lost. On Windows
// nothing differs and nothing is written.
void RestoreFacts(const wchar_t* path, const FileFacts& before) {
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FileFacts now;
  if (!ReadFacts(path, &now)) return;
  DWORD wanted = (now.attributes & ~kept) | (before.attributes & kept);
  if (wanted != now.attributes) SetFileAttributesW(path, wanted & ~FILE_ATTRIBUTE_DIRECTORY);
  if (CompareFileTime(&now.created, &before.created) != 0) {
    HANDLE file = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      SetFileTime(file, &before.created, nullptr, nullptr);
      CloseHandle(file);
    }
  }
}

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

HRESULT CreateTemporaryBeside(const wchar_t* path, wchar_t* temporary, size_t capacity, HANDLE* file) {
  if (!path || !temporary || !file) return E_INVALIDARG;
  *file = INVALID_HANDLE_VALUE;
  size_t length = wcslen(path);
  size_t folder = FolderLength(path);
  if (length > kLongestPath || folder >= length) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
  size_t room = kLongestPath - folder;
  if (room > 15) room = 15;
  if (folder + room + 1 > capacity) return kBufferTooSmall;
  wmemcpy(temporary, path, folder);
  HRESULT hr = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    MakeName(temporary + folder, room, NextCandidate());
    // Where only one character fits, a candidate may be the target's own name.
    if (CompareStringOrdinal(temporary + folder, -1, path + folder, -1, TRUE) == CSTR_EQUAL) continue;
    *file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*file != INVALID_HANDLE_VALUE) return S_OK;
    hr = HResultFromLastError();
    if (hr != HRESULT_FROM_WIN32(ERROR_FILE_EXISTS) && hr != HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) break;
  }
  temporary[0] = 0;
  return hr;
}

HRESULT ReplaceWithTemporary(const wchar_t* temporary, const wchar_t* path, bool* keepTemporary) {
  if (!temporary || !path || !keepTemporary) return E_INVALIDARG;
  *keepTemporary = false;
  FileFacts before;
  if (!ReadFacts(path, &before)) {
    // No target: a plain rename, which refuses to overwrite one made meanwhile.
    if (!MoveFileExW(temporary, path, MOVEFILE_WRITE_THROUGH)) return HResultFromLastError();
    return S_OK;
  }
  if (ReplaceFileW(path, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    RestoreFacts(path, before);
    return S_OK;
  }
  DWORD error = GetLastError();
  HRESULT hr = HResultFromLastError();
  if (Exists(path)) {
    // These two leave both files under their own names.
    if (error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) return hr;
    // Refused before it touched anything: Wine's ReplaceFileW makes a GetTempFileNameW name for
    // the old file and so fails in folders of more than MAX_PATH - 14 characters, where a rename
    // works. Rename, and set back what a rename loses.
    if (!MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return hr;
    RestoreFacts(path, before);
    return S_OK;
  }
  // The old file is gone already (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2; Wine reports the same case
  // as ERROR_UNABLE_TO_MOVE_REPLACEMENT): the new text must not be lost as well.
  if (MoveFileExW(temporary, path, MOVEFILE_WRITE_THROUGH)) {
    RestoreFacts(path, before);
    return S_OK;
  }
  *keepTemporary = true;
  return hr;
}
