/*
 * Resolves, reads and decodes script files for the language core. ResolvePath joins an include to
 * its including file's folder and has Windows make the full path. Load first looks for a
 * caller-supplied text whose PathKey matches, and otherwise reads the whole file and decodes it
 * with DecodeTextBytes. BeginFile forwards to the status callback when there is one.
 */
#include "CFileLoader.h"

#include "VantraParser.h"
#include "TextDecode.h"

namespace {

const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

bool AnsiToUtf16(const uint8_t* bytes, size_t count, std::u16string* out) {
  out->clear();
  if (count == 0) return true;
  // MultiByteToWideChar takes an int length, so larger counts are refused rather than cut short.
  if (count > 0x7FFFFFFF) return false;
  int n = MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(count), nullptr, 0);
  // The first call passes no buffer and only measures the UTF-16 units needed.
  if (n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_ACP, 0, reinterpret_cast<const char*>(bytes), static_cast<int>(count),
                             reinterpret_cast<wchar_t*>(&(*out)[0]), n) == n;
}

bool IsAbsolute(const std::u16string& p) {
  // A drive letter followed by a colon, or a leading slash or backslash, counts as absolute;
  // GetFullPathNameW completes a drive-relative form such as "C:x".
  return (p.size() >= 2 && p[1] == u':') || (!p.empty() && (p[0] == u'\\' || p[0] == u'/'));
}

}  // namespace

HRESULT LastErrorResult() {
  DWORD e = GetLastError();
  return e ? HRESULT_FROM_WIN32(e) : static_cast<HRESULT>(0x8007054F);
}

int32_t CFileLoader::ResolvePath(const std::u16string& base, const std::u16string& relative, std::u16string* full) {
  std::u16string joined = relative;
  if (!base.empty() && !IsAbsolute(relative)) {
    size_t slash = base.find_last_of(u"\\/");
    // For example, base "C:\s\main.vs" and relative "lib\a.vs" give "C:\s\lib\a.vs". A base with
    // no slash adds nothing, so the path is resolved against the current folder.
    joined = (slash == std::u16string::npos ? std::u16string() : base.substr(0, slash + 1)) + relative;
  }
  for (char16_t& c : joined)
    if (c == u'/') c = u'\\';
  // Called with no buffer, this returns the length needed, counting the terminator.
  DWORD n = GetFullPathNameW(Wide(joined), 0, nullptr, nullptr);
  if (n == 0) return LastErrorResult();
  std::u16string result(n, u'\0');
  DWORD written = GetFullPathNameW(Wide(joined), n, reinterpret_cast<wchar_t*>(&result[0]), nullptr);
  // A result of n or more would not have fitted in the buffer, so it counts as unexpected.
  // Otherwise the string is trimmed to the characters written, which drops the terminator.
  if (written == 0 || written >= n) return written ? E_UNEXPECTED : LastErrorResult();
  result.resize(written);
  *full = result;
  return S_OK;
}

int32_t CFileLoader::Load(const std::u16string& fullPath, std::u16string* text) {
  // Texts come before the disk. The first text whose path folds to the same key is used and later
  // duplicates are ignored. A text with a null pointer reads as empty.
  if (textCount_) {
    const std::u16string key = PathKey(fullPath);
    for (unsigned int i = 0; i < textCount_; ++i) {
      const VpSourceText& given = texts_[i];
      if (!given.path || PathKey(reinterpret_cast<const char16_t*>(given.path)) != key) continue;
      const char16_t* chars = reinterpret_cast<const char16_t*>(given.text);
      text->assign(chars ? chars : u"", chars ? given.length : 0);
      return S_OK;
    }
  }
  HANDLE file = CreateFileW(Wide(fullPath), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrorResult();
  LARGE_INTEGER size;
  HRESULT hr = S_OK;
  std::string bytes;
  if (!GetFileSizeEx(file, &size)) {
    hr = LastErrorResult();
  } else if (size.QuadPart > 0x3FFFFFFF) {
    hr = static_cast<HRESULT>(0x80070216);  // larger than a script can be
  } else {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD done = 0;
    size_t at = 0;
    // ReadFile may return fewer bytes than asked for, so the loop continues. A zero-byte read (the
    // file shrank) stops it, and the buffer is trimmed to what arrived.
    while (at < bytes.size()) {
      if (!ReadFile(file, &bytes[at], static_cast<DWORD>(bytes.size() - at), &done, nullptr)) {
        hr = LastErrorResult();
        break;
      }
      if (done == 0) break;
      at += done;
    }
    bytes.resize(at);
  }
  // The handle is closed on every path before the result is checked.
  CloseHandle(file);
  if (FAILED(hr)) return hr;
  // A byte-order mark picks the decoding. Unmarked bytes that are well-formed UTF-8 decode as
  // UTF-8 and anything else goes through the code page in AnsiToUtf16. Because the second decoder
  // is null, malformed bytes after a UTF-8 mark also go through the code page.
  if (!vantra::DecodeTextBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), {AnsiToUtf16, nullptr}, text))
    return static_cast<HRESULT>(0x8007000D);
  return S_OK;
}

// Windows file names ignore case; letters a to z are folded, as the program compares paths.
std::u16string CFileLoader::PathKey(const std::u16string& fullPath) {
  std::u16string key = fullPath;
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return key;
}

void CFileLoader::BeginFile(const std::u16string& fullPath) {
  // status_ is null for the look-up exports, which makes this a no-op there.
  if (status_) status_->BeginFile(Wide(fullPath));
}
