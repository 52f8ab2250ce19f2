#pragma once
// Maps a request's path to a file under the served folder. The decision what a file is (a page
// to run, a static file, something never served) is made on the name the file system reports for
// the opened file, never on the name in the request, so that case, short names, trailing dots and
// links cannot make a page's source look like a static file, or lead out of the folder.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

enum class SiteFileKind { Static, Page, Hidden };

struct SiteFile {
  std::wstring path;  // the file's full path as the file system names it
  SiteFileKind kind = SiteFileKind::Static;
  unsigned long long size = 0;
  unsigned long long modified = 0;  // seconds since 1601
  unsigned long long lastWrite = 0;  // the same in 100 ns units: what tells an edit within a second
};

class CResolveCache;

class CSiteFiles {
 public:
  CSiteFiles();
  ~CSiteFiles();
  CSiteFiles(const CSiteFiles&) = delete;
  CSiteFiles& operator=(const CSiteFiles&) = delete;

  // Opens the served folder and keeps its final name.
  HRESULT Open(const std::wstring& root);
  const std::wstring& Root() const { return root_; }

  // Resolves a request's decoded segments. Returns 0 and fills *file, or the HTTP status to answer
  // (404 for anything missing, outside the folder or hidden; 301 with *redirect for a folder named
  // without its trailing slash).
  int Resolve(const std::vector<std::string>& segments, bool trailingSlash, SiteFile* file) const;

  // Resolves a full path (an include, Server.MapPath's result): S_OK only when it names a file
  // inside the served folder; *finalPath is the file system's name for it.
  HRESULT ResolveInside(const std::wstring& path, std::wstring* finalPath, unsigned long long* modified) const;

  bool IsInside(const std::wstring& finalPath) const;

 private:
  int Describe(const std::wstring& path, SiteFile* file) const;

  std::wstring root_;
  std::unique_ptr<CResolveCache> resolved_;  // guards itself: requests resolve on several threads
};

// What the server needs to know of an opened file.
struct FileFacts {
  DWORD attributes = 0;
  unsigned long long size = 0;
  unsigned long long lastWrite = 0;  // 100 ns units since 1601
};

// The final (link-resolved, long) name of an open file or folder, without the \\?\ prefix.
HRESULT FinalPathOf(const std::wstring& path, std::wstring* finalPath, FileFacts* facts);
bool Utf8ToWide(const std::string& text, std::wstring* wide);
std::string WideToUtf8(const std::wstring& wide);
void AppendUtf8(const wchar_t* wide, size_t count, std::string* text);
