/*
 * Maps failure codes to user-facing sentences and builds the message shown when a file cannot be
 * read or written. It looks the code up in a fixed table, falls back to a generic sentence, and
 * formats what failed, the file, the reason and the hex code.
 */
#include "FailureText.h"
#include "TextHelpers.h"

namespace {
struct FAILURE_TEXT {
  HRESULT failure;
  const wchar_t* text;
};

// Several codes share one sentence, such as the two disk-full codes. Order does not matter, since
// each code appears once.
const FAILURE_TEXT kFailureTexts[] = {
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), L"The file does not exist."},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), L"The folder of the file does not exist."},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), L"Access to the file was denied."},
    {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), L"Another program is using the file."},
    {HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION), L"Another program has locked the file."},
    {HRESULT_FROM_WIN32(ERROR_INVALID_DATA), L"The file's contents are not readable text."},
    {HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), L"The file is too large."},
    {HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW), L"The file is too large."},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), L"The disk is full."},
    {HRESULT_FROM_WIN32(ERROR_HANDLE_DISK_FULL), L"The disk is full."},
    {HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT), L"The disk is write-protected."},
    {HRESULT_FROM_WIN32(ERROR_INVALID_NAME), L"The file name is not valid."},
    {HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), L"The file name is too long."},
    {E_OUTOFMEMORY, L"There is not enough memory."},
};
}  // namespace

// Only exact matches count. A code missing from the table, including any success code, gets the
// generic sentence.
const wchar_t* DescribeFailure(HRESULT failure) {
  for (const FAILURE_TEXT& entry : kFailureTexts)
    if (entry.failure == failure) return entry.text;
  return L"An unexpected error occurred.";
}

HRESULT FormatFailureMessage(wchar_t* buffer, size_t capacity, const wchar_t* what, const wchar_t* path,
                             const wchar_t* reason, HRESULT failure) {
  // E_OUTOFMEMORY, for example, is printed as 0x8007000E after the reason. A null reason falls
  // back to the table.
  return FormatToBuffer(buffer, capacity, 0, L"%ls\n%ls\n\n%ls (error 0x%.8X)", what, path,
                        reason ? reason : DescribeFailure(failure), failure);
}
