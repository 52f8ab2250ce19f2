/*
 * Builds a program file from a template in three steps. The template is copied to a temporary file
 * in the output's folder. The byte code (VXB 101), the argument text (ARGS 102) and optionally an
 * icon group are written into that copy in one resource update. The copy then replaces the output
 * path with a single move. The update is discarded and the temporary file deleted on any failure.
 * For an icon, the copy's existing RT_ICON count is taken first and passed to WriteIconResources
 * as a base.
 */
#include "ExecutableWriter.h"
#include <cwchar>
#include "HResult.h"
#include "IconResources.h"

namespace {
// Called once per RT_ICON name; the counter arrives through lParam, and TRUE keeps the enumeration
// going.
BOOL CALLBACK CountName(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) {
  ++*reinterpret_cast<unsigned int*>(count);
  return TRUE;
}

HRESULT WriteStream(HANDLE update, const wchar_t* type, WORD name, CMemoryStream* stream) {
  SetLastError(0);
  // Language neutral. The cast is only for the API's non-const parameter.
  if (!UpdateResourceW(update, type, MAKEINTRESOURCEW(name), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                       const_cast<BYTE*>(stream->Contents()), stream->ContentLength()))
    return HResultFromLastError();
  return S_OK;
}

HRESULT WriteResources(const wchar_t* path, const EXECUTABLE_CONTENTS& contents) {
  // A null or empty icon stream writes no icon resources and skips the count.
  const bool hasIcon = contents.icon && contents.icon->ContentLength() > 0;
  unsigned int iconBase = 0;
  if (hasIcon) {
    // The count is taken before the update handle opens; CountIconResources frees its module
    // before returning.
    HRESULT hr = CountIconResources(path, &iconBase);
    if (FAILED(hr)) return hr;
  }
  SetLastError(0);
  // FALSE keeps the template's own resources beside the new ones.
  HANDLE update = BeginUpdateResourceW(path, FALSE);
  if (!update) return HResultFromLastError();
  HRESULT hr = WriteStream(update, L"VXB", kByteCodeResource, contents.byteCode);
  if (SUCCEEDED(hr)) hr = WriteStream(update, L"ARGS", kArgumentsResource, contents.arguments);
  if (SUCCEEDED(hr) && hasIcon) hr = WriteIconResources(update, contents.icon, kIconGroupResource, iconBase);
  SetLastError(0);
  // A failed write discards the whole update. An error from EndUpdateResourceW replaces hr only
  // when every write succeeded, so the first failure is the one returned.
  if (!EndUpdateResourceW(update, FAILED(hr)) && SUCCEEDED(hr)) hr = HResultFromLastError();
  return hr;
}
}  // namespace

HRESULT CountIconResources(const wchar_t* path, unsigned int* count) {
  *count = 0;
  SetLastError(0);
  // Loaded only as data and resources, so nothing in the file runs.
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return HResultFromLastError();
  HRESULT hr = S_OK;
  SetLastError(0);
  if (!EnumResourceNamesW(module, RT_ICON, CountName, reinterpret_cast<LONG_PTR>(count))) {
    DWORD error = GetLastError();
    // A file with no icons reports one of these two codes; that is a count of 0, not a failure.
    if (error != ERROR_RESOURCE_DATA_NOT_FOUND && error != ERROR_RESOURCE_TYPE_NOT_FOUND) hr = HResultFromLastError();
  }
  FreeLibrary(module);
  return hr;
}

HRESULT WriteExecutable(const EXECUTABLE_CONTENTS& contents) {
  if (!contents.templatePath || !contents.outputPath || !contents.byteCode || !contents.arguments)
    return E_INVALIDARG;
  // No data would delete the resource rather than write it, and a program without byte code or
  // without its argument text cannot run.
  if (contents.byteCode->ContentLength() == 0 || contents.arguments->ContentLength() == 0) return E_UNEXPECTED;
  // The temporary file lies in the output's folder, so that the final move stays on one volume.
  const wchar_t* slash = wcsrchr(contents.outputPath, L'\\');
  // An output path with no backslash is not a full path.
  if (!slash) return E_INVALIDARG;
  wchar_t folder[MAX_PATH];
  // The folder keeps its trailing backslash: for "C:\out\a.exe" the slash is at index 6, so 7
  // characters "C:\out\" are copied.
  const size_t folderLength = static_cast<size_t>(slash - contents.outputPath) + 1;
  // GetTempFileNameW needs the folder to leave 14 characters of MAX_PATH for the file name.
  if (folderLength >= MAX_PATH - 14) return kBufferTooSmall;
  wmemcpy(folder, contents.outputPath, folderLength);
  folder[folderLength] = 0;
  wchar_t temporary[MAX_PATH];
  SetLastError(0);
  // Unique value 0 makes the call create an empty file with a new name, which the copy then
  // overwrites.
  if (!GetTempFileNameW(folder, L"vtc", 0, temporary)) return HResultFromLastError();

  HRESULT hr = S_OK;
  SetLastError(0);
  if (!CopyFileW(contents.templatePath, temporary, FALSE)) hr = HResultFromLastError();
  if (SUCCEEDED(hr)) hr = WriteResources(temporary, contents);
  SetLastError(0);
  // With write-through the move returns only once it has reached the disk.
  if (SUCCEEDED(hr) && !MoveFileExW(temporary, contents.outputPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    hr = HResultFromLastError();
  // This also runs when only the move failed, so no temporary file is left behind.
  if (FAILED(hr)) DeleteFileW(temporary);
  return hr;
}
