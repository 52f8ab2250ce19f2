// A page's script text: line for line with the page, literal text as numbered blocks, includes
// expanded with their lines mapped back to their file.
#include <gtest/gtest.h>

#include <fstream>

#include "PageSource.h"
#include "SiteFiles.h"
#include "SiteFixture.h"

namespace {
// Each test has its own site folder, and files_ is opened on its root before any Compile. Compile
// returns null on failure and leaves the message in error.
class PageSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(files_.Open(site_.Root()))); }
  std::shared_ptr<CompiledPage> Compile(const std::string& name, std::wstring* error) {
    std::shared_ptr<CompiledPage> page;
    std::wstring path = site_.Root() + L"\\" + std::wstring(name.begin(), name.end());
    if (FAILED(CompilePage(files_, path, &page, error))) return nullptr;
    return page;
  }
  CSite site_{L"vweb_source"};
  CSiteFiles files_;
};

// Counts line breaks plus one, so "" counts 1 and a trailing "\n" adds an empty last line.
size_t Lines(const std::wstring& text) {
  size_t count = 1;
  for (wchar_t c : text) count += c == L'\n';
  return count;
}

// Each literal run becomes Response.WriteBlock(n) with its text in blocks[n], "<%= y %>" becomes
// Response.Write( y );, and the directive adds nothing, so the script keeps the page's 6 lines.
TEST_F(PageSourceTest, KeepsEveryLineOnItsLine) {
  site_.Write("p.asp", "<%@ Language=\"JScript\" %>\r\nA\n<% if (x) { %>\nB<%= y %>\n<% } // done %>\nC");
  std::wstring error;
  auto page = Compile("p.asp", &error);
  ASSERT_NE(page, nullptr) << std::string(error.begin(), error.end());
  EXPECT_EQ(page->language, L"JScript");
  // The comment's line break is taken from the text after it, so "C" stays on line 6.
  EXPECT_EQ(page->script,
            L"Response.WriteBlock(0);\n\n if (x) { Response.WriteBlock(1);\nResponse.Write( y );Response.WriteBlock(2);\n"
            L" } // done \nResponse.WriteBlock(3);");
  ASSERT_EQ(page->blocks.size(), 4u);
  EXPECT_EQ(page->blocks[0], "\r\nA\n");
  EXPECT_EQ(page->blocks[1], "\nB");
  EXPECT_EQ(page->blocks[3], "\nC");
  EXPECT_EQ(Lines(page->script), 6u);
}

// With no directive the language is VantraScript, and a ";" follows each code block so "var a = 1"
// and the next call stay separate statements.
TEST_F(PageSourceTest, DefaultsToVantraScriptAndSeparatesStatements) {
  site_.Write("d.asp", "<% var a = 1 %>x<% a++ %>");
  std::wstring error;
  auto page = Compile("d.asp", &error);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->language, L"VantraScript");
  EXPECT_EQ(page->script, L" var a = 1 ;Response.WriteBlock(0); a++ ;");
}

TEST_F(PageSourceTest, MapsIncludedLinesToTheirFile) {
  site_.Write("inc/a.inc", "<%\nvar fromA = 1;\n%>");
  site_.Write("i.asp", "line1\n<!--#include virtual=\"/inc/a.inc\"-->\nline3 <!-- plain comment -->\n<% bad %>");
  std::wstring error;
  auto page = Compile("i.asp", &error);
  ASSERT_NE(page, nullptr);
  // The page and its include are both recorded, so Where can name either file.
  ASSERT_EQ(page->files.size(), 2u);
  // Script lines: 0 "line1", 1-3 the include, 4 "line3", 5 the block.
  EXPECT_NE(page->Where(2).find(L"a.inc(2)"), std::wstring::npos);
  EXPECT_NE(page->Where(5).find(L"i.asp(4)"), std::wstring::npos);
  EXPECT_NE(page->Where(0).find(L"i.asp(1)"), std::wstring::npos);
  // An ordinary HTML comment is literal text, not an include.
  EXPECT_EQ(page->blocks.back(), "\nline3 <!-- plain comment -->\n");
}

// loop.inc includes itself and must be refused with "nest too deep". A missing include and one
// outside the folder give the same message, and an open block names the line it opens on.
TEST_F(PageSourceTest, RefusesWhatCannotBeAPage) {
  site_.Write("loop.inc", "<!--#include file=\"loop.inc\"-->");
  site_.Write("loop.asp", "<!--#include file=\"loop.inc\"-->");
  site_.Write("out.asp", "<!--#include file=\"..\\outside.inc\"-->");
  site_.Write("none.asp", "<!--#include file=\"missing.inc\"-->");
  site_.Write("open.asp", "a\n<% never closed");
  const std::pair<const char*, const wchar_t*> cases[] = {
      {"loop.asp", L"nest too deep"},
      {"out.asp", L"is not a file inside the site"},
      {"none.asp", L"is not a file inside the site"},
      {"open.asp", L"open.asp(2): a script block is not closed"},
  };
  for (const auto& c : cases) {
    std::wstring error;
    EXPECT_EQ(Compile(c.first, &error), nullptr) << c.first;
    EXPECT_NE(error.find(c.second), std::wstring::npos) << c.first << ": " << std::string(error.begin(), error.end());
  }
}
}  // namespace
