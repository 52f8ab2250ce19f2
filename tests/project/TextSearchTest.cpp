// Find in Files' matching: one row per line at its first match, line breaks of every kind, whole
// words and case, and queries that cannot match.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "TextSearch.h"

namespace {

class CRows final : public CLineMatches {
 public:
  HRESULT OnLine(UINT32 line, UINT32 column, const wchar_t* lineText, UINT32 lineLength) override {
    rows.push_back(std::to_wstring(line) + L":" + std::to_wstring(column) + L" " + std::wstring(lineText, lineLength));
    return rows.size() == stopAfter ? E_ABORT : S_OK;
  }
  std::vector<std::wstring> rows;
  size_t stopAfter = 0;
};

std::vector<std::wstring> Find(const std::wstring& text, const wchar_t* query, bool wholeWord, bool matchCase) {
  CRows rows;
  TEXT_QUERY q{query, static_cast<UINT32>(wcslen(query)), wholeWord, matchCase};
  EXPECT_EQ(S_OK, FindInText(text.data(), static_cast<UINT32>(text.size()), q, &rows));
  return rows.rows;
}

TEST(TextSearchTest, FindsEachLineOnceWithItsPlace) {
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
  EXPECT_EQ(Find(L"a_b ab_ xab ab", L"ab", true, true), (std::vector<std::wstring>{L"1:13 a_b ab_ xab ab"}));
  EXPECT_EQ(Find(L"ab", L"ab", true, true), (std::vector<std::wstring>{L"1:1 ab"}));  // the text's own edges
  EXPECT_EQ(Find(L"x \u00C9T\u00C9 y", L"\u00E9t\u00E9", false, false), (std::vector<std::wstring>{L"1:3 x \u00C9T\u00C9 y"}));
  EXPECT_TRUE(Find(L"x \u00C9T\u00C9 y", L"\u00E9t\u00E9", false, true).empty());
  EXPECT_EQ(Find(L"\n\n\r\n\rlast", L"last", false, false), (std::vector<std::wstring>{L"5:1 last"}));
}

TEST(TextSearchTest, AFailingSinkStopsTheSearch) {
  CRows rows;
  rows.stopAfter = 2;
  TEXT_QUERY q{L"x", 1, false, true};
  const std::wstring text = L"x\nx\nx\nx";
  EXPECT_EQ(E_ABORT, FindInText(text.data(), static_cast<UINT32>(text.size()), q, &rows));
  EXPECT_EQ(2u, rows.rows.size());
  EXPECT_EQ(S_OK, FindInText(nullptr, 5, q, &rows));
}

}  // namespace
