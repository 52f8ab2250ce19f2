#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The batch files that console runs have written in `folder` and not yet deleted: each run writes
// its own "_run-XXXXXXXX.cmd". Full paths.
inline std::vector<std::wstring> RunBatchFiles(const std::wstring& folder) {
  std::vector<std::wstring> paths;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\_run-*.cmd").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return paths;
  do {
    paths.push_back(folder + L"\\" + data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return paths;
}
