#include <gtest/gtest.h>
#include <string>
#include "EmbeddedArguments.h"

namespace {
struct ArgumentsCase {
  const wchar_t* typed;
  const wchar_t* embedded;
};

TEST(EmbeddedArguments, QuotesArgumentsWithBlanksAndEscapesNothing) {
  const ArgumentsCase cases[] = {
      {nullptr, L"\"C:\\Work\\main.vantra\""},
      {L"", L"\"C:\\Work\\main.vantra\""},
      {L"one two", L"\"C:\\Work\\main.vantra\" one two"},
      {L"\"with space\"", L"\"C:\\Work\\main.vantra\" \"with space\""},
      {L"\"with\ttab\"", L"\"C:\\Work\\main.vantra\" \"with\ttab\""},
      // The first argument follows the rules of a program name, so these stand second.
      {L"x say\\\"hi", L"\"C:\\Work\\main.vantra\" x say\"hi"},
      {L"x \"a \\\"quoted\\\" word\"", L"\"C:\\Work\\main.vantra\" x \"a \"quoted\" word\""},
      {L"one  two   three  ", L"\"C:\\Work\\main.vantra\" one two three"},
  };
  for (const ArgumentsCase& c : cases) {
    CMemoryStream text;
    ASSERT_EQ(S_OK, BuildEmbeddedArguments(L"C:\\Work\\main.vantra", c.typed, &text)) << (c.typed ? c.typed : L"(null)");
    std::wstring written(reinterpret_cast<const wchar_t*>(text.Contents()), text.ContentLength() / sizeof(wchar_t));
    EXPECT_EQ(0u, text.ContentLength() % sizeof(wchar_t));
    EXPECT_EQ(std::wstring(c.embedded), written) << (c.typed ? c.typed : L"(null)");
  }
}
}  // namespace
