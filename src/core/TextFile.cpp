/*
 * Converts wide text with WideCharToMultiByte and writes it through a replaceable WriteFile
 * pointer. UTF-8 saves build the file in a temporary beside the target, then flush and close it
 * and hand it to ReplaceWithTemporary. ANSI files are truncated and written in place.
 * SetWriteFileFunction swaps the pointer that WriteBytes calls.
 */
#include "TextFile.h"
#include <cstdlib>
#include <cwchar>
#include "FileReplace.h"
#include "HResult.h"

namespace {
WriteFileFunction g_writeFile = WriteFile;

// Writes all bytes, in pieces that a DWORD count can carry.
HRESULT WriteBytes(HANDLE file, const char* bytes, size_t count) {
  while (count) {
    // Pieces are at most 0x40000000 bytes: 0x50000000 bytes go out as 0x40000000 and then
    // 0x10000000.
    DWORD piece = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!g_writeFile(file, bytes, piece, &written, nullptr)) return HResultFromLastError();
    // A short write counts as a failure and is not retried.
    if (written != piece) return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    bytes += piece;
    count -= piece;
  }
  return S_OK;
}

// Converts and writes text in `codePage`, with the UTF-8 mark when `mark` is set.
HRESULT WriteConverted(const wchar_t* text, int length, HANDLE file, UINT codePage, bool mark) {
  // The first call only measures; the explicit length keeps any terminator out of the count.
  int bytes = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return HResultFromLastError();
  size_t total = static_cast<size_t>(bytes) + (mark ? 3 : 0);
  char* buffer = static_cast<char*>(malloc(total));
  if (!buffer) return E_OUTOFMEMORY;
  char* body = buffer;
  if (mark) {
    buffer[0] = static_cast<char>(0xEF);
    buffer[1] = static_cast<char>(0xBB);
    buffer[2] = static_cast<char>(0xBF);
    body += 3;
  }
  HRESULT hr = S_OK;
  // The second call must fill exactly the measured size.
  if (WideCharToMultiByte(codePage, 0, text, length, body, bytes, nullptr, nullptr) != bytes)
    hr = HResultFromLastError();
  if (SUCCEEDED(hr)) hr = WriteBytes(file, buffer, total);
  free(buffer);
  return hr;
}

HANDLE CreateForWriting(const wchar_t* path) {
  return CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

WriteFileFunction SetWriteFileFunction(WriteFileFunction function) {
  WriteFileFunction previous = g_writeFile;
  // Null puts WriteFile back; the previous pointer is returned so a caller can restore it.
  g_writeFile = function ? function : WriteFile;
  return previous;
}

HRESULT WriteUtf8Text(const wchar_t* text, int length, HANDLE file) {
  // Checked before text, so a null text with no length is accepted.
  if (length <= 0) return S_OK;
  if (!text) return E_INVALIDARG;
  return WriteConverted(text, length, file, CP_UTF8, true);
}

HRESULT WriteUtf8File(const wchar_t* text, int length, const wchar_t* path) {
  if (!path) return E_INVALIDARG;
  if (length > 0 && !text) return E_INVALIDARG;
  // Replacing by rename would get past what makes CREATE_ALWAYS refuse a file (Wine renames over
  // read-only files; Windows refuses): refuse a read-only target or a folder up front.
  DWORD attributes = GetFileAttributesW(path);
  // A path whose attributes cannot be read, such as a missing one, skips this check.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  wchar_t temporary[MAX_PATH];
  HANDLE file = INVALID_HANDLE_VALUE;
  HRESULT hr = CreateTemporaryBeside(path, temporary, MAX_PATH, &file);
  if (FAILED(hr)) return hr;
  hr = WriteUtf8Text(text, length, file);
  // Flushing comes before the replace, so the target is only swapped for data already written out.
  if (SUCCEEDED(hr) && !FlushFileBuffers(file)) hr = HResultFromLastError();
  if (!CloseHandle(file) && SUCCEEDED(hr)) hr = HResultFromLastError();
  bool keepTemporary = false;
  if (SUCCEEDED(hr)) hr = ReplaceWithTemporary(temporary, path, &keepTemporary);
  // The temporary is deleted on any failure unless ReplaceWithTemporary set keepTemporary.
  if (FAILED(hr) && !keepTemporary) DeleteFileW(temporary);
  return hr;
}

HRESULT WriteAnsiFile(const wchar_t* text, int length, const wchar_t* path) {
  if (!text || !path) return E_INVALIDARG;
  HANDLE file = CreateForWriting(path);
  if (file == INVALID_HANDLE_VALUE) return HResultFromLastError();
  // CREATE_ALWAYS has already emptied the file, so a length of 0 or less leaves a 0-byte file.
  HRESULT hr = length > 0 ? WriteConverted(text, length, file, CP_ACP, false) : S_OK;
  if (!CloseHandle(file) && SUCCEEDED(hr)) hr = HResultFromLastError();
  return hr;
}
