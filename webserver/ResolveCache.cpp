/*
 * Implements the probe and the table the header describes. ProbeFile packs one attribute query
 * into a FileProbe, and Find and Store read and write the path-keyed map under mutex_.
 */
#include "ResolveCache.h"

namespace {
unsigned long long Ticks(const FILETIME& time) {
  return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
}  // namespace

bool ProbeFile(const std::wstring& path, FileProbe* probe) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  probe->attributes = data.dwFileAttributes;
  probe->created = Ticks(data.ftCreationTime);
  probe->lastWrite = Ticks(data.ftLastWriteTime);
  // The 64-bit size is joined from its two halves, the same way Ticks joins a FILETIME.
  probe->size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool CResolveCache::Find(const std::wstring& path, const FileProbe& probe, SiteFile* file) const {
  std::lock_guard<CSlimLock> lock(mutex_);
  auto found = entries_.find(path);
  // Any difference in the probe is a miss. The stale entry stays until a Store for the same path
  // replaces it.
  if (found == entries_.end() || !(found->second.probe == probe)) return false;
  *file = found->second.file;
  return true;
}

void CResolveCache::Store(const std::wstring& path, const FileProbe& probe, const SiteFile& file) {
  std::lock_guard<CSlimLock> lock(mutex_);
  // At the limit, the whole map is dropped before a new path is added. Replacing an existing path
  // never clears it.
  if (entries_.size() >= kMaxEntries && entries_.find(path) == entries_.end()) entries_.clear();
  entries_[path] = Entry{probe, file};
}
