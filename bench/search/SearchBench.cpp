// Find in Files at the size of a large project: writes a tree of script files (UTF-8 with a
// byte-order mark, as the program saves them) and times the search the "Find Results" tab runs,
// for a word found in some files and for one found nowhere, with and without whole word and case.
//   search_bench.exe <folder> [files] [kilobytes per file]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "DecodeText.h"
#include "FileSearch.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// One file's text: lines of code, with the word "needle" in one file of 50.
std::string FileText(int index, size_t bytes) {
  std::string text = "\xEF\xBB\xBF";
  char line[128];
  for (int n = 0; text.size() < bytes; ++n) {
    int length = snprintf(line, sizeof(line), "  var value%d = compute(item%d, %d) + total;  // step %d\r\n", n % 97,
                          index % 13, n, index);
    text.append(line, static_cast<size_t>(length));
    if (index % 50 == 0 && n == 40) text += "  println(needle);\r\n";
  }
  return text;
}

bool WriteTree(const std::wstring& folder, int files, size_t bytes, std::vector<std::wstring>* paths) {
  CreateDirectoryW(folder.c_str(), nullptr);
  for (int i = 0; i < files; ++i) {
    // 100 files to a folder, as a project groups its scripts.
    std::wstring sub = folder + L"\\part" + std::to_wstring(i / 100);
    if (i % 100 == 0) CreateDirectoryW(sub.c_str(), nullptr);
    std::wstring path = sub + L"\\script" + std::to_wstring(i) + L".vantra";
    std::string text = FileText(i, bytes);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok) return false;
    paths->push_back(path);
  }
  return true;
}

void Run(const std::vector<const wchar_t*>& paths, const wchar_t* word, bool wholeWord, bool matchCase) {
  TEXT_QUERY query{word, static_cast<UINT32>(wcslen(word)), wholeWord, matchCase};
  CSearchResults results(1);
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  HRESULT hr = SearchFiles(paths.data(), static_cast<int>(paths.size()), nullptr, 0, query, nullptr, &results);
  QueryPerformanceCounter(&end);
  printf("  %-8ls whole word %-3s match case %-3s  %.3f s  %d files  %.1f M characters  %d lines in %d files%s\n", word,
         wholeWord ? "yes" : "no", matchCase ? "yes" : "no", Seconds(start, end), results.FileCount(),
         static_cast<double>(results.CharactersSearched()) / 1e6, results.HitCount(), results.MatchingFiles(),
         SUCCEEDED(hr) ? "" : "  FAILED");
}

// Where the time goes: the files read alone, then read and decoded, without matching.
void Parts(const std::vector<const wchar_t*>& paths) {
  std::vector<char> buffer(1 << 20);
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  for (const wchar_t* path : paths) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD read = 0;
    if (file == INVALID_HANDLE_VALUE) continue;
    ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr);
    CloseHandle(file);
  }
  QueryPerformanceCounter(&end);
  const double readOnly = Seconds(start, end);
  QueryPerformanceCounter(&start);
  for (const wchar_t* path : paths) {
    wchar_t* text = nullptr;
    UINT32 length = 0;
    if (SUCCEEDED(ReadTextFile(path, &text, &length))) free(text);
  }
  QueryPerformanceCounter(&end);
  printf("  parts: open + read + close %.3f s; read and decode %.3f s\n", readOnly, Seconds(start, end));

}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: search_bench.exe <folder> [files] [kilobytes per file]\n");
    return 2;
  }
  const int files = argc > 2 ? _wtoi(argv[2]) : 10000;
  const size_t bytes = (argc > 3 ? static_cast<size_t>(_wtoi(argv[3])) : 10) * 1024;
  std::vector<std::wstring> paths;
  LARGE_INTEGER start, end;
  QueryPerformanceCounter(&start);
  if (!WriteTree(argv[1], files, bytes, &paths)) {
    fprintf(stderr, "cannot write the tree under %ls\n", argv[1]);
    return 1;
  }
  QueryPerformanceCounter(&end);
  printf("tree: %d files of %zu KB (%.0f MB) written in %.1f s\n", files, bytes / 1024,
         static_cast<double>(files) * static_cast<double>(bytes) / 1048576.0, Seconds(start, end));
  std::vector<const wchar_t*> list;
  for (const std::wstring& p : paths) list.push_back(p.c_str());
  printf("Find in Files (bar: 2 s):\n");
  Run(list, L"needle", false, false);  // the first run also brings the files into the cache
  Run(list, L"needle", false, false);
  Run(list, L"needle", true, true);
  Run(list, L"Needle", false, true);
  Run(list, L"nowhere", false, false);
  Parts(list);
  return 0;
}
