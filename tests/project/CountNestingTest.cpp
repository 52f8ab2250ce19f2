#include <gtest/gtest.h>
#include <cwchar>
#include "ProjectFile.h"

namespace {

TEST(CountNesting, Cases) {
  const struct {
    const wchar_t* line;
    int nesting;
  } cases[] = {
      {L"", 0},
      {L"if (x) {", 1},
      {L"}", -1},
      {L"} else {", 0},
      {L"case 1:", 1},
      {L"print(\"{\")", 0},           // braces inside strings do not count
      {L"x = 1 // {", 0},             // a comment ends the scan
      {L"x = 1 /* { */ {", 0},
      {L"s = \"a\\\"{\" {", 1},       // the scan knows no escapes: the quote after \ closes
      {L"{{:}", 2},
      {L"a / b {", 1},                // a lone slash is not a comment
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.nesting, CountNesting(c.line, static_cast<INT64>(wcslen(c.line)))) << c.line;
}

}  // namespace
