/*
 * Turns request segments and full paths into the file system's final names and classifies the
 * files, so that every decision rests on the opened file rather than on the requested name.
 * FinalPathOf opens a path and reads its final name and facts. Describe checks that the result
 * stays under the root and picks the file's kind by its extension. Resolve builds the path from
 * the segments, asks the resolve cache about plain files, and falls back to a folder's default
 * documents. The UTF-8 helpers convert between request bytes and wide paths.
 */
#include "SiteFiles.h"

#include <cwchar>

#include "ResolveCache.h"

namespace {
const wchar_t* const kDefaultDocuments[] = {L"default.asp", L"index.asp", L"index.html", L"index.htm"};
// Never sent as they are: pages hold their source, the global file and include files hold code.
const wchar_t* const kHiddenExtensions[] = {L"asa", L"inc"};

// Returns a pointer into path's own text, valid only while path is unchanged; a dot before the
// last backslash belongs to a folder, so a.b\c has no extension.
const wchar_t* ExtensionOf(const std::wstring& path) {
  size_t dot = path.rfind(L'.');
  size_t slash = path.rfind(L'\\');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return L"";
  return path.c_str() + dot + 1;
}

// A file time counts 100 ns units, so 25,000,000 becomes 2 seconds.
unsigned long long Seconds(unsigned long long fileTime) { return fileTime / 10000000ull; }
}  // namespace

bool Utf8ToWide(const std::string& text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) return true;
  // MB_ERR_INVALID_CHARS makes a malformed sequence fail instead of being replaced, and Resolve
  // answers that failure with 400.
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return false;
  wide->resize(length);
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &(*wide)[0], length);
  return true;
}

void AppendUtf8(const wchar_t* wide, size_t count, std::string* text) {
  // Most page output is ASCII: copied as it is, without the two conversion calls.
  size_t ascii = 0;
  while (ascii < count && wide[ascii] < 0x80) ++ascii;
  if (ascii == count) {
    text->append(wide, wide + count);
    return;
  }
  int length = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
  // When the conversion fails, nothing is appended.
  if (length <= 0) return;
  size_t at = text->size();
  text->resize(at + length);
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(count), &(*text)[at], length, nullptr, nullptr);
}

std::string WideToUtf8(const std::wstring& wide) {
  std::string text;
  AppendUtf8(wide.data(), wide.size(), &text);
  return text;
}

HRESULT FinalPathOf(const std::wstring& path, std::wstring* finalPath, FileFacts* facts) {
  // Backup semantics lets folders be opened too; only attributes are requested, and the wide
  // sharing lets a file that others are using still be opened.
  HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Falls back to a general failure if GetLastError reports none, so this path always returns a
  // failure.
  if (file == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_GEN_FAILURE);
  // A device opened by name is no file of the site.
  HRESULT hr = GetFileType(file) == FILE_TYPE_DISK ? S_OK : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  wchar_t buffer[MAX_PATH * 4];
  DWORD length = 0;
  if (SUCCEEDED(hr)) {
    length = GetFinalPathNameByHandleW(file, buffer, MAX_PATH * 4, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= MAX_PATH * 4) hr = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  }
  // The basic and standard classes, not GetFileInformationByHandle: that one also asks for the
  // volume's serial number, which Wine answers through its mount manager in another process
  // (measured: 1.5 ms on an idle machine, 7 ms under load, against 2 us for these two).
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (SUCCEEDED(hr) && facts) {
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof(basic)) ||
        !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof(standard)))
      hr = HRESULT_FROM_WIN32(GetLastError());
  }
  if (SUCCEEDED(hr) && facts) {
    facts->attributes = basic.FileAttributes;
    facts->size = static_cast<unsigned long long>(standard.EndOfFile.QuadPart);
    facts->lastWrite = static_cast<unsigned long long>(basic.LastWriteTime.QuadPart);
  }
  CloseHandle(file);
  if (FAILED(hr)) return hr;
  const wchar_t* text = buffer;
  if (wcsncmp(text, L"\\\\?\\", 4) == 0) text += 4;
  *finalPath = text;
  while (finalPath->size() > 3 && finalPath->back() == L'\\') finalPath->pop_back();
  return S_OK;
}

CSiteFiles::CSiteFiles() : resolved_(new CResolveCache) {}
CSiteFiles::~CSiteFiles() = default;

HRESULT CSiteFiles::Open(const std::wstring& root) {
  wchar_t full[MAX_PATH];
  DWORD length = GetFullPathNameW(root.c_str(), MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  FileFacts info;
  HRESULT hr = FinalPathOf(full, &root_, &info);
  if (FAILED(hr)) return hr;
  // The root must be a folder: a file given as the root fails with ERROR_DIRECTORY.
  if (!(info.attributes & FILE_ATTRIBUTE_DIRECTORY)) return HRESULT_FROM_WIN32(ERROR_DIRECTORY);
  return S_OK;
}

bool CSiteFiles::IsInside(const std::wstring& finalPath) const {
  // The character after the root must be a backslash, so with root C:\site the path C:\site2\a
  // matches the prefix but is outside; the root itself is never inside.
  if (finalPath.size() <= root_.size()) return false;
  return _wcsnicmp(finalPath.c_str(), root_.c_str(), root_.size()) == 0 && finalPath[root_.size()] == L'\\';
}

int CSiteFiles::Describe(const std::wstring& path, SiteFile* file) const {
  FileFacts info;
  if (FAILED(FinalPathOf(path, &file->path, &info))) return 404;
  // The root itself passes this check so that it reaches the folder branch and its default
  // document.
  if (file->path != root_ && !IsInside(file->path)) return 404;
  if (info.attributes & FILE_ATTRIBUTE_DIRECTORY) return 403;
  file->size = info.size;
  file->modified = Seconds(info.lastWrite);
  file->lastWrite = info.lastWrite;
  const wchar_t* extension = ExtensionOf(file->path);
  file->kind = _wcsicmp(extension, L"asp") == 0 ? SiteFileKind::Page : SiteFileKind::Static;
  for (const wchar_t* hidden : kHiddenExtensions)
    if (_wcsicmp(extension, hidden) == 0) file->kind = SiteFileKind::Hidden;
  // Hidden files are answered with 404, not 403, so they look the same as files that do not exist.
  return file->kind == SiteFileKind::Hidden ? 404 : 0;
}

int CSiteFiles::Resolve(const std::vector<std::string>& segments, bool trailingSlash, SiteFile* file) const {
  std::wstring path = root_;
  for (const std::string& segment : segments) {
    std::wstring wide;
    if (!Utf8ToWide(segment, &wide)) return 400;
    path += L'\\';
    path += wide;
  }
  // A path of MAX_PATH characters or more is refused before any file is opened.
  if (path.size() >= MAX_PATH) return 414;
  // Only files named directly are kept: a folder's answer depends on which default documents
  // exist, which its own attributes do not show.
  FileProbe probe;
  // The cache is consulted only for paths that the probe shows are not folders, and it is filled
  // only after Describe has accepted them.
  bool probed = ProbeFile(path, &probe) && !(probe.attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (probed && resolved_->Find(path, probe, file)) return 0;
  int status = Describe(path, file);
  if (status == 0 && probed) resolved_->Store(path, probe, *file);
  if (status != 403) return status;
  // A folder: its default document, never a listing.
  if (!trailingSlash && !segments.empty()) return 301;
  for (const wchar_t* document : kDefaultDocuments) {
    std::wstring candidate = file->path + L"\\" + document;
    // GetFileAttributesW skips missing candidates without opening them; the first default document
    // that Describe accepts wins, in the order of kDefaultDocuments.
    if (GetFileAttributesW(candidate.c_str()) != INVALID_FILE_ATTRIBUTES && Describe(candidate, file) == 0) return 0;
  }
  return 404;
}

HRESULT CSiteFiles::ResolveInside(const std::wstring& path, std::wstring* finalPath,
                                  unsigned long long* modified) const {
  FileFacts info;
  HRESULT hr = FinalPathOf(path, finalPath, &info);
  if (FAILED(hr)) return hr;
  // Unlike Describe, this refuses the root itself, and it also refuses any folder.
  if (!IsInside(*finalPath) || (info.attributes & FILE_ATTRIBUTE_DIRECTORY)) return E_ACCESSDENIED;
  if (modified) *modified = Seconds(info.lastWrite);
  return S_OK;
}
