/*
 * Copies a folder tree without overwriting anything. CopyFolderFiles checks its arguments, then
 * runs Walk twice over the same listing. The first run is a check that stops at the first target
 * path that already exists and reports it. The second is the copy, which creates folders and
 * copies files. Join builds every path in a MAX_PATH buffer and refuses longer ones.
 */
#include "FolderCopy.h"
#include <cwchar>
#include "HResult.h"

namespace {
const HRESULT kPathTooLong = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);

HRESULT Join(wchar_t* out, const wchar_t* folder, const wchar_t* name) {
  size_t folderLength = wcslen(folder), nameLength = wcslen(name);
  bool slash = folderLength > 0 && folder[folderLength - 1] != L'\\';
  // The sum must stay below MAX_PATH to leave room for the terminator: C:\a and b give C:\a\b, 6
  // characters, 7 with the terminator.
  if (folderLength + (slash ? 1 : 0) + nameLength >= MAX_PATH) return kPathTooLong;
  wmemcpy(out, folder, folderLength);
  if (slash) out[folderLength++] = L'\\';
  wmemcpy(out + folderLength, name, nameLength + 1);
  return S_OK;
}

bool IsDots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

// One walk for both passes, so that the check sees exactly the files the copy will write.
HRESULT Walk(const wchar_t* from, const wchar_t* to, const wchar_t* skip, bool copy, wchar_t* clash,
             size_t clashCapacity) {
  wchar_t pattern[MAX_PATH];
  HRESULT hr = Join(pattern, from, L"*");
  if (FAILED(hr)) return hr;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return HResultFromLastError();
  do {
    if (IsDots(found.cFileName)) continue;
    if (skip && _wcsicmp(found.cFileName, skip) == 0) continue;
    wchar_t source[MAX_PATH], target[MAX_PATH];
    hr = Join(source, from, found.cFileName);
    if (SUCCEEDED(hr)) hr = Join(target, to, found.cFileName);
    if (FAILED(hr)) break;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // An existing target folder is reused; only files are guarded against overwriting.
      if (copy && !CreateDirectoryW(target, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        hr = HResultFromLastError();
        break;
      }
      hr = Walk(source, target, nullptr, copy, clash, clashCapacity);
      if (FAILED(hr)) break;
      continue;
    }
    // In check mode nothing is written; in copy mode CopyFileW is told to fail if the target
    // exists, so a file that appears between the passes is still not overwritten.
    if (!copy) {
      // Any existing entry at the target path counts as a clash, whether file or folder.
      if (GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES) {
        if (clash && clashCapacity) {
          wcsncpy(clash, target, clashCapacity - 1);
          clash[clashCapacity - 1] = L'\0';
        }
        hr = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
        break;
      }
    } else if (!CopyFileW(source, target, TRUE)) {
      hr = HResultFromLastError();
      break;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return hr;
}
}  // namespace

HRESULT CopyFolderFiles(const wchar_t* from, const wchar_t* to, const wchar_t* skip, wchar_t* clash,
                        size_t clashCapacity) {
  if (!from || !to || !from[0] || !to[0]) return E_INVALIDARG;
  if (clash && clashCapacity) clash[0] = L'\0';
  DWORD attributes = GetFileAttributesW(from);
  if (attributes == INVALID_FILE_ATTRIBUTES) return HResultFromLastError();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
  HRESULT hr = Walk(from, to, skip, false, clash, clashCapacity);
  // The copy pass runs only after a clean check; if it fails partway, the files already copied
  // stay.
  if (SUCCEEDED(hr)) hr = Walk(from, to, skip, true, nullptr, 0);
  return hr;
}
