#pragma once
#include <windows.h>

// The projects opened most recently, newest first, as the start page and the File menu list
// them. Stored under the settings key as the multi-string value "RecentProjects" (one full path
// per string), so that a person can read and edit it with any registry editor.
extern const wchar_t kRecentProjectsValue[];

class CRecentProjects {
 public:
  static constexpr int kCapacity = 10;

  int Count() const { return m_count; }
  const wchar_t* Path(int index) const { return index >= 0 && index < m_count ? m_paths[index] : nullptr; }

  // Puts the path first; an entry naming the same file (letters in any case) moves up rather
  // than appearing twice, and the oldest entry drops out beyond kCapacity. A path longer than
  // MAX_PATH - 1 or empty is refused with E_INVALIDARG and the list stays as it was.
  HRESULT Add(const wchar_t* path);
  HRESULT Remove(int index);
  void Clear() { m_count = 0; }

  // Reads the stored list; a missing value is an empty list. A value of another type is
  // ignored (empty list, S_FALSE); strings that are empty or too long are skipped, as are those
  // beyond kCapacity, so that a hand-edited value never stops the program from starting.
  HRESULT Load();
  HRESULT Save() const;

 private:
  int m_count = 0;
  wchar_t m_paths[kCapacity][MAX_PATH] = {};
};
