// Find in Files: matching one row per line at its first match, line breaks of every kind, whole
// words and case, and queries that cannot match; then the search over files, unreadable ones and
// unsaved texts included.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "FileSearch.h"
#include "TempFolder.h"
#include "TextSearch.h"

namespace {

class CRows final : public CLineMatches {
 public:
  HRESULT OnLine(UINT32 line, UINT32 column, const wchar_t* lineText, UINT32 lineLength) override {
    rows.push_back(std::to_wstring(line) + L":" + std::to_wstring(column) + L" " + std::wstring(lineText, lineLength));
    // With stopAfter at 0, this is never true, because rows holds at least one entry after the
    // push.
    return rows.size() == stopAfter ? E_ABORT : S_OK;
  }
  std::vector<std::wstring> rows;
  size_t stopAfter = 0;
};

std::vector<std::wstring> Find(const std::wstring& text, const wchar_t* query, bool wholeWord, bool matchCase) {
  CRows rows;
  // Whole word and case flags come from the caller; an empty query has length 0.
  TEXT_QUERY q{query, static_cast<UINT32>(wcslen(query)), wholeWord, matchCase};
  EXPECT_EQ(S_OK, FindInText(text.data(), static_cast<UINT32>(text.size()), q, &rows));
  return rows.rows;
}

TEST(TextSearchTest, FindsEachLineOnceWithItsPlace) {
  // Uses all three kinds of line break: \r\n, \n and a lone \r. Each one starts a new line.
  const std::wstring text = L"var total = 0;\r\ntotal = total + 1;\nTotals\rsubtotal(TOTAL)\r\n";
  struct Case {
    const wchar_t* query;
    bool wholeWord, matchCase;
    std::vector<std::wstring> rows;
  } cases[] = {
      {L"total", false, false, {L"1:5 var total = 0;", L"2:1 total = total + 1;", L"3:1 Totals", L"4:4 subtotal(TOTAL)"}},
      {L"total", true, false, {L"1:5 var total = 0;", L"2:1 total = total + 1;", L"4:10 subtotal(TOTAL)"}},
      {L"total", false, true, {L"1:5 var total = 0;", L"2:1 total = total + 1;", L"4:4 subtotal(TOTAL)"}},
      {L"TOTAL", true, true, {L"4:10 subtotal(TOTAL)"}},
      {L"= total +", false, false, {L"2:7 total = total + 1;"}},
      {L"0;\r\nt", false, false, {L"1:13 var total = 0;"}},  // a match across a line break
      {L"missing", false, false, {}},
      {L"", false, false, {}},
      {L"var total = 0;\r\ntotal = total + 1;\nTotals\rsubtotal(TOTAL)\r\n and more", false, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(text, c.query, c.wholeWord, c.matchCase), c.rows) << c.query;
}

TEST(TextSearchTest, WordEdgesAndFoldedLettersBeyondAscii) {
  // An underscore counts as part of a word, so only the final "ab", at column 13, is a whole word.
  EXPECT_EQ(Find(L"a_b ab_ xab ab", L"ab", true, true), (std::vector<std::wstring>{L"1:13 a_b ab_ xab ab"}));
  EXPECT_EQ(Find(L"ab", L"ab", true, true), (std::vector<std::wstring>{L"1:1 ab"}));  // the text's own edges
  // Letters beyond ASCII fold too: É matches é when case is ignored.
  EXPECT_EQ(Find(L"x \u00C9T\u00C9 y", L"\u00E9t\u00E9", false, false), (std::vector<std::wstring>{L"1:3 x \u00C9T\u00C9 y"}));
  EXPECT_TRUE(Find(L"x \u00C9T\u00C9 y", L"\u00E9t\u00E9", false, true).empty());
  EXPECT_EQ(Find(L"\n\n\r\n\rlast", L"last", false, false), (std::vector<std::wstring>{L"5:1 last"}));
}

TEST(TextSearchTest, AFailingSinkStopsTheSearch) {
  CRows rows;
  rows.stopAfter = 2;
  TEXT_QUERY q{L"x", 1, false, true};
  const std::wstring text = L"x\nx\nx\nx";
  // The sink's failure ends the search and is returned, after exactly the two rows it accepted.
  EXPECT_EQ(E_ABORT, FindInText(text.data(), static_cast<UINT32>(text.size()), q, &rows));
  EXPECT_EQ(2u, rows.rows.size());
  // A null text is accepted with S_OK even when its length is nonzero.
  EXPECT_EQ(S_OK, FindInText(nullptr, 5, q, &rows));
}

}  // namespace

namespace {

// Writes the bytes exactly as given, with no mark added; the write's result is not checked.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// Files that cannot be read are counted and passed over; the given text wins over its file; a
// cancelled search says so.
TEST(FileSearchTest, UnreadableFilesAreCountedAndGivenTextsWin) {
  TempFolder folder(L"vt_filesearch");
  const std::wstring utf16 = folder.Path(L"wide.vantra"), utf8 = folder.Path(L"plain.vantra");
  // A UTF-16 LE byte-order mark followed by "key". The explicit length keeps the embedded NULs.
  WriteBytes(utf16, std::string("\xFF\xFE" "k\0e\0y\0", 8));
  WriteBytes(utf8, "no match here\r\nkey\r\n");
  const std::wstring missing = folder.Path(L"gone.vantra");
  // The missing file and the folder itself are the two paths that cannot be read.
  const wchar_t* paths[] = {utf16.c_str(), missing.c_str(), folder.path().c_str(), utf8.c_str()};
  const std::wstring given = L"key in the editor";
  // The given text replaces plain.vantra's contents.
  VpSourceText texts[] = {{utf8.c_str(), given.c_str(), static_cast<unsigned>(given.size())}};
  TEXT_QUERY query{L"KEY", 3, true, false};

  // The number given here is the generation that Generation() reports back.
  CSearchResults results(7);
  ASSERT_EQ(S_OK, SearchFiles(paths, 4, texts, 1, query, nullptr, &results));
  EXPECT_EQ(7u, results.Generation());
  EXPECT_EQ(4, results.FileCount());
  EXPECT_EQ(2, results.Unreadable());  // the missing file and the folder
  ASSERT_EQ(2, results.HitCount());
  EXPECT_EQ(2, results.MatchingFiles());
  EXPECT_EQ(0, results.Hit(0).file);
  EXPECT_STREQ(L"key", results.Hit(0).text);
  EXPECT_EQ(3, results.Hit(1).file);
  EXPECT_EQ(1u, results.Hit(1).line);
  EXPECT_STREQ(L"key in the editor", results.Hit(1).text);

  // The cancel flag is set before the search starts, so no file is counted.
  volatile LONG cancel = 1;
  CSearchResults cancelled(8);
  EXPECT_EQ(E_ABORT, SearchFiles(paths, 4, nullptr, 0, query, &cancel, &cancelled));
  EXPECT_EQ(E_ABORT, cancelled.Outcome());
  EXPECT_EQ(0, cancelled.FileCount());
}

}  // namespace
