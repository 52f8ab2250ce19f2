/*
 * Wraps the system Open and Save dialogs. It keeps the OPENFILENAMEW record and the two large
 * buffers across calls, and copies each chosen path into malloc'd strings. Prompt clears the
 * previous results, runs the dialog and splits a multi-select answer into a directory and file
 * names. The destructor frees everything the object or its owner placed there.
 */
#include "FileDialog.h"
#include <cstdlib>
#include <cwchar>
#include "HResult.h"

namespace {
wchar_t* CopyString(const wchar_t* text, size_t length) {
  wchar_t* copy = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
  if (copy) {
    wmemcpy(copy, text, length);
    copy[length] = 0;
  }
  return copy;
}
}  // namespace

CFileDialog::CFileDialog() {
  ZeroMemory(&record, sizeof(record));
  record.lStructSize = sizeof(record);
  // The dialog adds this extension when the user types a name without one.
  record.lpstrDefExt = L"txt";
  record.nMaxFile = kMaxFile;
  record.nMaxFileTitle = kMaxFile;
}

CFileDialog::~CFileDialog() {
  ClearResults();
  // The cast is needed because the record's field is const. The owner must have set it with malloc
  // or left it null.
  free(const_cast<wchar_t*>(record.lpstrInitialDir));
  free(fileBuffer);
  free(fileTitleBuffer);
}

HRESULT CFileDialog::AllocateBuffers() {
  if (!fileBuffer) fileBuffer = static_cast<wchar_t*>(malloc(kBufferCharacters * sizeof(wchar_t)));
  if (!fileTitleBuffer) fileTitleBuffer = static_cast<wchar_t*>(malloc(kBufferCharacters * sizeof(wchar_t)));
  return fileBuffer && fileTitleBuffer ? S_OK : E_OUTOFMEMORY;
}

void CFileDialog::ClearResults() {
  for (int64_t i = 0; i < results.count; ++i) free(results.data[i]);
  results.count = 0;
  free(directory);
  directory = nullptr;
  directoryLength = 0;
}

HRESULT CFileDialog::Prompt(HWND owner, BOOL open, const wchar_t* title, const wchar_t* filter, DWORD flags) {
  if (!fileBuffer || !fileTitleBuffer) return E_POINTER;
  // Emptied so that the dialog opens without a preselected name.
  fileBuffer[0] = 0;
  fileTitleBuffer[0] = 0;
  record.hwndOwner = owner;
  record.lpstrTitle = title;
  record.lpstrFilter = filter;
  record.Flags = flags;
  record.lpstrFile = fileBuffer;
  record.lpstrFileTitle = fileTitleBuffer;
  ClearResults();

  // Cleared so that a failure is not reported with a code left over from an earlier call.
  SetLastError(0);
  BOOL chosen = open ? GetOpenFileNameW(&record) : GetSaveFileNameW(&record);
  if (!chosen) return HResultFromLastError();  // a cancel too: no file was chosen

  const wchar_t* first = fileBuffer;
  size_t firstLength = wcslen(first);
  const wchar_t* next = first + firstLength + 1;
  // A multi-select answer is the directory followed by names, ending in an empty string. For
  // example "C:\docs", "a.txt", "b.txt" gives directory "C:\docs" and two results. A single choice
  // holds only the full path, so the string after it is empty.
  if ((flags & OFN_ALLOWMULTISELECT) && *next) {
    directory = CopyString(first, firstLength);
    if (!directory) return E_OUTOFMEMORY;
    directoryLength = static_cast<int>(firstLength);
    for (; *next; next += wcslen(next) + 1) {
      wchar_t* name = CopyString(next, wcslen(next));
      // Names appended before an allocation failure stay in results and are freed by the next
      // ClearResults or the destructor.
      if (!name) return E_OUTOFMEMORY;
      HRESULT hr = results.Append(name);
      if (FAILED(hr)) {
        free(name);
        return hr;
      }
    }
    return S_OK;
  }
  wchar_t* path = CopyString(first, firstLength);
  if (!path) return E_OUTOFMEMORY;
  HRESULT hr = results.Append(path);
  if (FAILED(hr)) free(path);
  return hr;
}
