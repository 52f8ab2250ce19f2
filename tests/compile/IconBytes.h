#pragma once
#include <windows.h>
#include <cstring>
#include <vector>

// A test's own reading of .ico bytes, kept apart from the code under test.
struct IcoEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes, offset;
};

inline std::vector<IcoEntry> IcoEntries(const std::vector<BYTE>& ico) {
  std::vector<IcoEntry> entries;
  WORD count = static_cast<WORD>(ico[4] | (ico[5] << 8));
  for (WORD i = 0; i < count; ++i) {
    IcoEntry e;
    memcpy(&e, &ico[6 + 16 * i], 16);
    entries.push_back(e);
  }
  return entries;
}

inline std::vector<BYTE> IcoImage(const std::vector<BYTE>& ico, const IcoEntry& e) {
  return std::vector<BYTE>(ico.begin() + e.offset, ico.begin() + e.offset + e.bytes);
}

// .ico bytes with the given entries; every image is `imageBytes` bytes of a counting pattern
// after the directory, unless an entry's offset or size says otherwise.
inline std::vector<BYTE> MakeIco(WORD declaredCount, const std::vector<IcoEntry>& entries, size_t totalBytes) {
  std::vector<BYTE> ico(totalBytes < 6 ? 6 : totalBytes, 0);
  ico[2] = 1;
  ico[4] = static_cast<BYTE>(declaredCount);
  ico[5] = static_cast<BYTE>(declaredCount >> 8);
  for (size_t i = 0; i < entries.size() && 6 + 16 * (i + 1) <= ico.size(); ++i) memcpy(&ico[6 + 16 * i], &entries[i], 16);
  for (size_t i = 6 + 16 * entries.size(); i < ico.size(); ++i) ico[i] = static_cast<BYTE>(i * 7);
  ico.resize(totalBytes);
  return ico;
}
