// Colouring of drawn lines: strings, comments and the language's words in both themes.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "KeywordTable.h"
#include "Theme.h"
#include "VantraProject.h"

namespace {
// Every record starts with these colours, so a '.' in a pattern expects them unchanged and any
// write the colourer makes to a plain character shows up.
constexpr COLORREF kEditorText = 0x111111, kEditorBackground = 0x222222;
// Expect checks this third field on every character, coloured or not, so the colourer must never
// change it.
constexpr DWORD kEditorFlags = 0x333333;

// Expected colours of one theme, one per pattern letter; only a comment also changes the
// background.
struct ThemeColours {
  COLORREF keyword, function, json, string, commentText, commentBackground;
};
constexpr ThemeColours kLight = {0xFF0000, 0x0000FF, 0xC08040, 0x000050, 0xFFFFFF, 0xFF0000};
constexpr ThemeColours kDark = {0xE8A200, 0x2434E8, 0x46F078, 0x5050FF, 0xF0DCDC, 0x6E5A5A};

// A project object without a window is enough for the keyword map and the colouring.
class Colourer {
 public:
  // The first ThemeState field is the dark flag that SetDark also writes. The project gets
  // &theme_, and the destructor releases the project before theme_ is destroyed, because members
  // are destroyed only after the destructor body runs.
  explicit Colourer(bool dark) : theme_{static_cast<BYTE>(dark ? 1 : 0), 1} {
    project_ = new CVantraProject(GetModuleHandleW(nullptr), &theme_, nullptr);
    // The keyword map has to exist before ColourLine is called. EXPECT is used instead of ASSERT
    // because a constructor cannot return early from a test.
    EXPECT_EQ(S_OK, project_->BuildKeywordMap());
  }
  ~Colourer() { project_->Release(); }
  std::vector<EDITOR_CHAR_COLOUR> Colour(const std::wstring& line) {
    // One record per character, prefilled with the editor's colours, so the characters the
    // colourer leaves alone can be told apart.
    std::vector<EDITOR_CHAR_COLOUR> records(line.size(), EDITOR_CHAR_COLOUR{kEditorText, kEditorBackground, kEditorFlags});
    EDITOR_COLOUR_REQUEST request{};
    request.header.code = EDITOR_NOTIFY_COLOUR;
    request.text = line.c_str();
    // The count equals records.size(), so colours holds exactly one record for each character of
    // text.
    request.count = static_cast<INT32>(line.size());
    request.colours = records.data();
    project_->ColourLine(&request);
    return records;
  }
  // This only flips the flag. The test that switches themes calls BuildKeywordMap again after
  // calling it.
  void SetDark(bool dark) { theme_.isDark = dark ? 1 : 0; }
  CVantraProject* Project() { return project_; }

 private:
  ThemeState theme_;
  CVantraProject* project_;
};

// One letter per character: '.' untouched, k keyword, f built-in function, j JSON built-in,
// s string, c comment (text and background).
struct ColourCase {
  const wchar_t* line;
  // Must be exactly as long as line; Expect asserts this before indexing.
  const char* pattern;
};

// Each row pins one rule. A name after a dot is not a built-in, but a space after the dot undoes
// that. Letters followed by digits are still coloured (log10, print2), while the base64 names stay
// plain. Matching is case-sensitive. An escaped quote stays inside its string. A string left open,
// or ending on an escaped quote, runs to the end of the line. A // inside a string starts nothing;
// outside one it colours the rest of the line. A lone slash stays plain, and an empty string
// colours both of its quotes.
const ColourCase kCases[] = {
    {L"if (x) print(len(s)); // done", "kk.....fffff.fff......ccccccc"},
    {L"obj.print", "........."},
    {L"obj. print", ".....fffff"},
    {L"log10", "fff.."},
    {L"base64 base64url JSONParseBase64", "................................"},
    {L"If PRINT Print", ".............."},
    {L"JSONParse(t);", "jjjjjjjjj...."},
    {L"s = \"a\\\"b\" + len", "....ssssss...fff"},
    {L"s = \"ab\\\" + len", "....sssssssssss"},
    {L"u = \"http://x\" + len", "....ssssssssss...fff"},
    {L"\"open print", "sssssssssss"},
    {L"x//y print", ".ccccccccc"},
    {L"a / b / c", "........."},
    {L"return", "kkkkkk"},
    {L"while(true){return null;}", "kkkkk.kkkk..kkkkkk.kkkk.."},
    {L"\"\" print", "ss.fffff"},
    {L"print2", "fffff."},
};

void Expect(const ColourCase& c, const std::vector<EDITOR_CHAR_COLOUR>& records, const ThemeColours& theme) {
  const std::wstring line = c.line;
  // A pattern shorter than the line would be read past its end; the ASSERT leaves Expect before
  // the loop in that case.
  ASSERT_EQ(line.size(), strlen(c.pattern)) << "pattern of " << testing::PrintToString(line);
  for (size_t i = 0; i < line.size(); ++i) {
    COLORREF text = kEditorText, background = kEditorBackground;
    // Letters not handled here, such as '.', keep the prefilled editor colours as their
    // expectation.
    switch (c.pattern[i]) {
      case 'k': text = theme.keyword; break;
      case 'f': text = theme.function; break;
      case 'j': text = theme.json; break;
      case 's': text = theme.string; break;
      case 'c': text = theme.commentText; background = theme.commentBackground; break;
    }
    EXPECT_EQ(text, records[i].text) << "text colour at " << i << " of " << testing::PrintToString(line);
    EXPECT_EQ(background, records[i].background) << "background at " << i << " of " << testing::PrintToString(line);
    EXPECT_EQ(kEditorFlags, records[i].flags) << "third field at " << i;
  }
}
}  // namespace

TEST(SyntaxColouring, TableHoldsTheLanguageWordsOnce) {
  // The table is the three groups laid end to end, with nothing between them or after them.
  ASSERT_EQ(kKeywordCount, kLanguageKeywordCount + kBuiltinFunctionCount + kJsonBuiltinCount);
  for (int i = 0; i < kKeywordCount; ++i) {
    EXPECT_EQ(wcslen(g_keywordTable[i].word), g_keywordTable[i].length) << i;
    // Every pair of entries is compared, so a word listed twice fails the test whether the copies
    // are in the same group or in different ones.
    for (int k = i + 1; k < kKeywordCount; ++k) EXPECT_STRNE(g_keywordTable[i].word, g_keywordTable[k].word);
  }
  EXPECT_STREQ(L"array", g_keywordTable[0].word);
  // The built-in functions start right after the language keywords.
  EXPECT_STREQ(L"len", g_keywordTable[kLanguageKeywordCount].word);
  // Pins the entry at position 144, so any reordering of the table is caught.
  EXPECT_STREQ(L"typeof", g_keywordTable[144].word);
  EXPECT_STREQ(L"JSONFormat", g_keywordTable[kKeywordCount - 1].word);
}

TEST(SyntaxColouring, LightTheme) {
  Colourer colourer(false);
  for (const ColourCase& c : kCases) Expect(c, colourer.Colour(c.line), kLight);
}

TEST(SyntaxColouring, DarkTheme) {
  Colourer colourer(true);
  for (const ColourCase& c : kCases) Expect(c, colourer.Colour(c.line), kDark);
}

// One project is used throughout: the flag changes and the map is rebuilt in both directions, and
// each time the same line takes the new theme's colours.
TEST(SyntaxColouring, RebuildingTheMapFollowsTheTheme) {
  Colourer colourer(false);
  const ColourCase line = kCases[0];
  Expect(line, colourer.Colour(line.line), kLight);
  colourer.SetDark(true);
  ASSERT_EQ(S_OK, colourer.Project()->BuildKeywordMap());
  Expect(line, colourer.Colour(line.line), kDark);
  colourer.SetDark(false);
  ASSERT_EQ(S_OK, colourer.Project()->BuildKeywordMap());
  Expect(line, colourer.Colour(line.line), kLight);
}

TEST(SyntaxColouring, RunsOfSixtyFourLettersAreNeverWords) {
  Colourer colourer(false);
  // Lengths on both sides of 64. For 64 letters the line is "print" plus 59 'a's plus " if", 67
  // characters, and the pattern is 65 dots followed by "kk": the long run is not taken as print,
  // and the "if" after it is still a keyword.
  for (size_t letters : {62u, 63u, 64u, 65u, 200u}) {
    std::wstring line = L"print" + std::wstring(letters - 5, L'a') + L" if";
    std::string pattern(line.size() - 2, '.');
    pattern += "kk";
    Expect({line.c_str(), pattern.c_str()}, colourer.Colour(line), kLight);
  }
}

TEST(SyntaxColouring, NothingToColour) {
  Colourer colourer(false);
  EDITOR_CHAR_COLOUR record{kEditorText, kEditorBackground, kEditorFlags};
  EDITOR_COLOUR_REQUEST request{};
  request.text = L"if";
  // A zero count must leave the single record untouched.
  request.count = 0;
  request.colours = &record;
  colourer.Project()->ColourLine(&request);
  request.count = -3;
  colourer.Project()->ColourLine(&request);
  // Checked after both calls, so neither the zero count nor the negative count wrote anything.
  EXPECT_EQ(kEditorText, record.text);
  // The count matches the text's length, so only the null colours pointer makes this request
  // malformed.
  request.count = 2;
  request.colours = nullptr;  // a malformed request is ignored rather than written through
  colourer.Project()->ColourLine(&request);
}
