#pragma once
// The bytes of small static files, kept between requests. Opening and reading a file costs round
// trips to Wine's server; a kept copy costs none. The copy is used only while the file's write time
// and size, as the request's own resolution found them, are the ones it was read with, so an edit
// is served by the next request.
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "SiteFiles.h"
#include "SlimLock.h"

class CFileContents {
 public:
  static const unsigned long long kMaxFileBytes = 1 << 20;  // larger files are read every time
  static const unsigned long long kMaxTotalBytes = 32 << 20;

  // The file's bytes, from memory when the kept copy is current, else read from disk (and kept when
  // small). Null when the file cannot be read.
  std::shared_ptr<const std::string> Get(const SiteFile& file);

 private:
  struct Entry {
    unsigned long long lastWrite;
    unsigned long long size;
    std::shared_ptr<const std::string> bytes;
    std::list<std::wstring>::iterator age;
  };
  void Keep(const SiteFile& file, const std::shared_ptr<const std::string>& bytes);

  CSlimLock mutex_;
  std::unordered_map<std::wstring, Entry> entries_;
  std::list<std::wstring> ages_;  // least recently used first
  unsigned long long totalBytes_ = 0;
};

// Reads a whole file of under 2 GB.
bool ReadWholeFile(const std::wstring& path, std::string* bytes);
