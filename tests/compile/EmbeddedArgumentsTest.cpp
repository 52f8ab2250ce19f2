/*
 * Checks the text BuildEmbeddedArguments makes from a fixed source path and what the user typed,
 * first as exact strings and then by splitting it the way the compiled programs split their
 * command line. Embedded reads the built stream back as wide text. Split parses that text again,
 * so the second test can require the source path followed by every typed argument, unchanged.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "EmbeddedArguments.h"
#include <shellapi.h>

namespace {
std::wstring Embedded(const wchar_t* typed) {
  CMemoryStream text;
  HRESULT hr = BuildEmbeddedArguments(L"C:\\Work\\main.vantra", typed, &text);
  // A byte count that is not a whole number of wide characters cannot be the text, so the helper
  // returns a marker that fails every comparison instead of reading half a character.
  if (FAILED(hr) || text.ContentLength() % sizeof(wchar_t) != 0) return L"<failed>";
  return std::wstring(reinterpret_cast<const wchar_t*>(text.Contents()), text.ContentLength() / sizeof(wchar_t));
}

// The text split as the compiled programs split it: a placeholder program name first, so that
// every word, the source path included, follows the ordinary rules.
std::vector<std::wstring> Split(const std::wstring& text) {
  std::vector<std::wstring> out;
  int count = 0;
  // CommandLineToArgvW treats its first word by program-name rules, where quotes and backslashes
  // behave differently; the "x " prefix takes that place, and the loop starts at 1 to drop it.
  wchar_t** list = CommandLineToArgvW((L"x " + text).c_str(), &count);
  for (int i = 1; list && i < count; ++i) out.push_back(list[i]);
  // The array comes back as one block that is freed with LocalFree; a null list, on failure, gives
  // an empty result.
  if (list) LocalFree(list);
  return out;
}

// Null and empty input both give only the quoted path, and runs of blanks collapse to one. A word
// holding a quote is requoted: typed x say\"hi becomes x "say\"hi".
TEST(EmbeddedArguments, TheTextIsTheSourcePathAndTheArgumentsInTheirPlainestForm) {
  const struct {
    const wchar_t* typed;
    const wchar_t* embedded;
  } cases[] = {
      {nullptr, L"\"C:\\Work\\main.vantra\""},
      {L"", L"\"C:\\Work\\main.vantra\""},
      {L"one two", L"\"C:\\Work\\main.vantra\" one two"},
      {L"\"with space\"", L"\"C:\\Work\\main.vantra\" \"with space\""},
      {L"\"with\ttab\"", L"\"C:\\Work\\main.vantra\" \"with\ttab\""},
      {L"x say\\\"hi", L"\"C:\\Work\\main.vantra\" x \"say\\\"hi\""},
      {L"one  two   three  ", L"\"C:\\Work\\main.vantra\" one two three"},
      {L"C:\\dir\\ \"\"", L"\"C:\\Work\\main.vantra\" C:\\dir\\ \"\""},
      {L"\"C:\\my dir\\\\\"", L"\"C:\\Work\\main.vantra\" \"C:\\my dir\\\\\""},
  };
  for (const auto& c : cases) {
    // A null `typed` is printed as "(null)", because building a std::wstring from a null pointer
    // is not allowed.
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed ? c.typed : L"(null)")));
    EXPECT_EQ(std::wstring(c.embedded), Embedded(c.typed));
  }
}

TEST(EmbeddedArguments, SplittingTheTextGivesBackEveryTypedArgument) {
  const struct {
    const wchar_t* typed;
    std::vector<std::wstring> arguments;
  } cases[] = {
      {L"first \"C:\\my dir\\\\\" second", {L"first", L"C:\\my dir\\", L"second"}},
      {L"a \"\" b", {L"a", L"", L"b"}},
      {L"\"\"", {L""}},
      {L"x\\\"y", {L"x\"y"}},
      {L"\"a \\\"quoted\\\" word\"", {L"a \"quoted\" word"}},
      {L"back\\\\\\\"slash\\\\", {L"back\\\"slash\\\\"}},
      {L"\"ends in \\\\\\\\\" x", {L"ends in \\\\", L"x"}},
      {L"un\"closed quote", {L"unclosed quote"}},
      {L"tab\\\t \"c:\\\\\" \\\\server\\share\\", {L"tab\\", L"c:\\", L"\\\\server\\share\\"}},
      {L"caf\u00e9 \u65e5\u672c", {L"caf\u00e9", L"\u65e5\u672c"}},
      {L"   ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.typed)));
    // The source path always comes back as the first argument, so each case's list is prefixed
    // with it; "   " then yields the path alone.
    std::vector<std::wstring> expected = {L"C:\\Work\\main.vantra"};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(expected, Split(Embedded(c.typed)));
  }
}
}  // namespace
