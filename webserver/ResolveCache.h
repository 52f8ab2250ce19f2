#pragma once
// What a request's path resolved to, kept while the file at that path stays the same. Resolving in
// full opens the file and asks for its final name: round trips to Wine's server that cost hundreds
// of microseconds each on a loaded machine. A kept answer is checked with one attribute query on
// the path instead, which Wine answers in-process. The decision is still the one made on the
// file's final name; it is only reused while the path's file reports the same creation time, write
// time, size and attributes, so an edit, a replacement or a rename is seen by the next request.
#include <windows.h>

#include <string>
#include <unordered_map>

#include "SiteFiles.h"
#include "SlimLock.h"

struct FileProbe {
  DWORD attributes = 0;
  unsigned long long created = 0;
  unsigned long long lastWrite = 0;
  unsigned long long size = 0;
  bool operator==(const FileProbe& other) const {
    return attributes == other.attributes && created == other.created && lastWrite == other.lastWrite &&
           size == other.size;
  }
};

// The state of the file a path names now, without opening it; false when there is none.
bool ProbeFile(const std::wstring& path, FileProbe* probe);

class CResolveCache {
 public:
  // The kept file for the path when the path's file still reports `probe`.
  bool Find(const std::wstring& path, const FileProbe& probe, SiteFile* file) const;
  // Keeps a file resolved in full; `probe` must have been taken before resolving, so that a file
  // changed in between is resolved again next time.
  void Store(const std::wstring& path, const FileProbe& probe, const SiteFile& file);

 private:
  struct Entry {
    FileProbe probe;
    SiteFile file;
  };
  // A site's files are few; a flood of distinct names only empties the cache now and then.
  static const size_t kMaxEntries = 4096;

  mutable CSlimLock mutex_;
  std::unordered_map<std::wstring, Entry> entries_;
};
