/*
 * Reads whole files and keeps small ones in memory, bounded in total size, evicting the least
 * recently used first. Get checks for an entry under the lock, reads from disk outside it, and
 * then Keep stores the result. entries_ maps a path to its bytes and to its place in ages_, which
 * lists paths from oldest use to newest.
 */
#include "FileContents.h"

#include <algorithm>

bool ReadWholeFile(const std::wstring& path, std::string* bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1ll << 31);
  if (ok) {
    bytes->resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    while (ok && done < bytes->size()) {
      DWORD chunk = 0;
      DWORD want = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 20));
      // A read that returns zero bytes stops the loop as a failure, so a file that shrinks while
      // being read gives false.
      ok = ReadFile(file, &(*bytes)[done], want, &chunk, nullptr) && chunk > 0;
      done += chunk;
    }
  }
  CloseHandle(file);
  return ok;
}

std::shared_ptr<const std::string> CFileContents::Get(const SiteFile& file) {
  {
    std::lock_guard<CSlimLock> lock(mutex_);
    auto found = entries_.find(file.path);
    if (found != entries_.end()) {
      Entry& entry = found->second;
      if (entry.lastWrite == file.lastWrite && entry.size == file.size) {
        // A hit moves the path to the newest end of ages_; splice keeps the entry's iterator
        // valid.
        ages_.splice(ages_.end(), ages_, entry.age);
        return entry.bytes;
      }
    }
  }
  auto bytes = std::make_shared<std::string>();
  if (!ReadWholeFile(file.path, bytes.get())) return nullptr;
  // A file that changed between its resolution and the read is served as read but not kept: its
  // bytes need not match the write time it would be kept under.
  if (bytes->size() == file.size && file.size <= kMaxFileBytes) Keep(file, bytes);
  return bytes;
}

void CFileContents::Keep(const SiteFile& file, const std::shared_ptr<const std::string>& bytes) {
  std::lock_guard<CSlimLock> lock(mutex_);
  auto found = entries_.find(file.path);
  if (found != entries_.end()) {
    totalBytes_ -= found->second.bytes->size();
    ages_.erase(found->second.age);
    entries_.erase(found);
  }
  // Any earlier entry for the path goes first, then the oldest ones until the new bytes fit; a
  // kept file is at most 1 MiB, so room below 32 MiB is always found.
  while (!ages_.empty() && totalBytes_ + bytes->size() > kMaxTotalBytes) {
    auto oldest = entries_.find(ages_.front());
    totalBytes_ -= oldest->second.bytes->size();
    entries_.erase(oldest);
    ages_.pop_front();
  }
  ages_.push_back(file.path);
  entries_[file.path] = Entry{file.lastWrite, file.size, bytes, std::prev(ages_.end())};
  totalBytes_ += bytes->size();
}
