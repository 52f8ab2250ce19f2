// The colouring table repeats the lexer's keywords and the compiler's built-in functions: a word
// added to one side and not the other would colour a name the compiler rejects, or leave a real
// keyword or built-in plain.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "BuiltinTable.h"
#include "KeywordTable.h"
#include "Lexer.h"
#include "Token.h"

namespace {

std::u16string Word(int row) {
  return std::u16string(reinterpret_cast<const char16_t*>(g_keywordTable[row].word), wcslen(g_keywordTable[row].word));
}

std::set<std::u16string> ColouredWords(int from, int to) {
  std::set<std::u16string> words;
  for (int row = from; row < to; ++row) words.insert(Word(row));
  return words;
}

TEST(KeywordTies, LanguageKeywordsAreTheLexers) {
  std::set<std::u16string> lexer;
  for (unsigned k = 0; k < vantra::kKeywordCount; ++k)
    lexer.insert(vantra::KeywordText(static_cast<vantra::TokenKind>(vantra::K_ARRAY + k)));
  EXPECT_EQ(lexer, ColouredWords(0, kLanguageKeywordCount));
  for (int row = 0; row < kLanguageKeywordCount; ++row) {
    std::u16string word = Word(row);
    EXPECT_TRUE(vantra::IsKeyword(vantra::LookupKeyword(word.data(), static_cast<uint32_t>(word.size())))) << row;
  }
}

TEST(KeywordTies, BuiltinFunctionsAreTheCompilers) {
  std::set<std::u16string> compiler;
  for (unsigned id = 0; id < vantra::kBuiltinCount; ++id) compiler.insert(vantra::kBuiltins[id].name);
  EXPECT_EQ(compiler, ColouredWords(kLanguageKeywordCount, kKeywordCount));
  for (int row = kLanguageKeywordCount; row < kKeywordCount; ++row) {
    std::u16string word = Word(row);
    EXPECT_LE(0, vantra::FindBuiltin(word.data(), static_cast<unsigned>(word.size()))) << row;
  }
}

}  // namespace
