// The lexer on tables of snippets: kinds, values and lines of the tokens.
#include <gtest/gtest.h>

#include <vector>

#include "Lexer.h"
#include "VpTestSupport.h"

using namespace vantra;
using vptest::U;

namespace {

// Errors keeps only the line of each reported diagnostic, so a test can check where an error was
// reported; the message and the first argument are dropped.
class Errors : public DiagSink {
 public:
  std::vector<uint32_t> lines;
  // Each call appends one entry, so an input reported twice gives two lines; the bad-input test
  // checks only the first, and the page test compares the whole list.
  void Error(uint32_t, uint32_t line, const std::u16string&) override { lines.push_back(line); }
};

// Lex reads tokens until T_END and returns them with T_END last. If the lexer never reaches the
// end, the 1000-token guard stops the loop and the vector ends without T_END.
std::vector<Token> Lex(const std::u16string& text, bool page = false, Errors* errors = nullptr) {
  Lexer lexer(text.data(), static_cast<uint32_t>(text.size()), 0, page, errors);
  std::vector<Token> tokens;
  for (int guard = 0; guard < 1000; ++guard) {
    Token t;
    lexer.Next(&t);
    tokens.push_back(t);
    // The break comes after the push, so T_END is kept; this is why the cases expect one more
    // token than they list.
    if (t.kind == T_END) break;
  }
  return tokens;
}

struct KindCase {
  const char* text;
  std::vector<TokenKind> kinds;  // without the final T_END
};

TEST(VantraLexer, TokenKindsOfSnippets) {
  const KindCase cases[] = {
      {"var x = 1;", {K_VAR, T_IDENT, P_ASSIGN, T_INT, P_SEMI}},
      {"a>>=b<<=c>=d<=e!=f==g", {T_IDENT, P_SHR_ASSIGN, T_IDENT, P_SHL_ASSIGN, T_IDENT, P_GE, T_IDENT, P_LE, T_IDENT, P_NE, T_IDENT, P_EQ, T_IDENT}},
      {"i++ + ++j --k", {T_IDENT, P_INC, P_PLUS, P_INC, T_IDENT, P_DEC, T_IDENT}},
      {"a&&b||!c&d|e^~f", {T_IDENT, P_ANDAND, T_IDENT, P_OROR, P_NOT, T_IDENT, P_AMP, T_IDENT, P_PIPE, T_IDENT, P_CARET, P_TILDE, T_IDENT}},
      {"x // comment ; ignored\ny", {T_IDENT, T_IDENT}},
      {"x /* a\n b */ y", {T_IDENT, T_IDENT}},
      {"#include \"a.vantra\"", {T_INCLUDE, T_STRING}},
      {"If print JSONParse get", {T_IDENT, T_IDENT, T_IDENT, K_GET}},
      {"while whiles _while", {K_WHILE, T_IDENT, T_IDENT}},
      {"obj.delete", {T_IDENT, P_DOT, K_DELETE}},
      {"a ? b : c", {T_IDENT, P_QUESTION, T_IDENT, P_COLON, T_IDENT}},
  };
  for (const KindCase& c : cases) {
    std::vector<Token> tokens = Lex(U(c.text));
    // An ASSERT here stops the case before the loop below could index past the end of tokens.
    ASSERT_EQ(tokens.size(), c.kinds.size() + 1) << c.text;
    for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(tokens[i].kind, c.kinds[i]) << c.text << " token " << i;
  }
}

TEST(VantraLexer, EveryKeywordOfTheTableIsAKeywordAndNothingElse) {
  const char* words[] = {"array", "bool", "break", "case", "catch", "class", "continue", "default", "delete", "do",
                         "double", "else", "enum", "extern", "false", "fiber", "finally", "float", "for", "function", "get",
                         "goto", "if", "int", "interface", "long", "map", "money", "namespace", "new", "null",
                         "operator", "partial", "property", "ref", "return", "set", "static", "string", "super",
                         "switch", "this", "throw", "true", "try", "var", "virtual", "void", "while"};
  // Word i must map to K_ARRAY + i, so this list has to be in the same order as the keyword kinds.
  // A new keyword goes in at its place, and both 49s rise.
  ASSERT_EQ(sizeof words / sizeof words[0], 49u);
  for (unsigned i = 0; i < 49; ++i) {
    std::u16string w = U(words[i]);
    EXPECT_EQ(LookupKeyword(w.data(), static_cast<uint32_t>(w.size())), static_cast<TokenKind>(K_ARRAY + i)) << words[i];
  }
  // A case change ("Array"), a longer word ("functions", "whilee") or a built-in name ("print")
  // stays an identifier.
  for (const char* other : {"Array", "len", "print", "include", "elseif", "fn", "a", "functions", "whilee"}) {
    std::u16string w = U(other);
    EXPECT_EQ(LookupKeyword(w.data(), static_cast<uint32_t>(w.size())), T_IDENT) << other;
  }
}

TEST(VantraLexer, NumberValues) {
  struct NumberCase {
    const char* text;
    TokenKind kind;
    int64_t i;
    double d;
  };
  // Hex takes all 64 bits, so 0xffff...ff read as int64 is -1. Decimal stops at INT64_MAX; one
  // more is an error in the bad-input test. Money keeps four decimal places: 12.50 × 10000 =
  // 125000 and 3 × 10000 = 30000.
  const NumberCase cases[] = {
      {"0", T_INT, 0, 0},
      {"42", T_INT, 42, 0},
      {"0x2A", T_INT, 42, 0},
      {"0xffffffffffffffff", T_INT, -1, 0},
      {"9223372036854775807", T_INT, INT64_MAX, 0},
      {"1.5", T_DOUBLE, 0, 1.5},
      {"2e3", T_DOUBLE, 0, 2000.0},
      {"6.5e-1", T_DOUBLE, 0, 0.65},
      {"12.50m", T_MONEY, 125000, 0},
      {"3m", T_MONEY, 30000, 0},
  };
  for (const NumberCase& c : cases) {
    Errors errors;
    std::vector<Token> tokens = Lex(U(c.text), false, &errors);
    ASSERT_EQ(tokens.size(), 2u) << c.text;
    EXPECT_EQ(tokens[0].kind, c.kind) << c.text;
    // Doubles use EXPECT_DOUBLE_EQ because 0.65 has no exact binary value. Int and money tokens
    // compare intValue.
    if (c.kind == T_DOUBLE) EXPECT_DOUBLE_EQ(tokens[0].doubleValue, c.d) << c.text;
    else EXPECT_EQ(tokens[0].intValue, c.i) << c.text;
    EXPECT_TRUE(errors.lines.empty()) << c.text;
  }
}

TEST(VantraLexer, BadInputIsReportedOnItsLineAndSkipped) {
  struct BadCase {
    const char* text;
    uint32_t line;
  };
  const BadCase cases[] = {
      {"a\n\"open string\nb", 2},
      {"x\n\n9223372036854775808", 3},
      {"a\r\nb @ c", 2},
      {"a\rb\rc $", 3},
      {"/* never\nclosed", 1},
      {"12abc", 1},
      {"0x", 1},
  };
  for (const BadCase& c : cases) {
    Errors errors;
    std::vector<Token> tokens = Lex(U(c.text), false, &errors);
    ASSERT_FALSE(errors.lines.empty()) << c.text;
    EXPECT_EQ(errors.lines[0], c.line) << c.text;
    // The lexer goes on after an error and still reaches T_END.
    EXPECT_EQ(tokens.back().kind, T_END);
  }
}

TEST(VantraLexer, LinesCountEveryKindOfLineEnd) {
  std::vector<Token> tokens = Lex(U("a\nb\r\nc\rd /* x\r\ny */ e\n\"s\" f"));
  std::vector<uint32_t> lines;
  for (const Token& t : tokens)
    if (t.kind != T_END) lines.push_back(t.line);
  EXPECT_EQ(lines, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 6}));
}

TEST(VantraLexer, PageTextBlocksExpressionsAndIncludes) {
  std::u16string page = U("<%@ Language=\"VantraScript\" %>\n<p><% x = 1; %></p><%= x %>\n<!--#include file=\"inc.asp\"-->tail");
  Errors errors;
  std::vector<Token> tokens = Lex(page, true, &errors);
  std::vector<TokenKind> kinds;
  for (const Token& t : tokens) kinds.push_back(t.kind);
  // The "<%@ %>" directive yields no token. "<%=" opens T_PAGE_EXPR, and its "%>" gives
  // T_PAGE_EXPR_END. The include comment becomes T_INCLUDE, and "tail" is the last page text.
  EXPECT_EQ(kinds, (std::vector<TokenKind>{T_PAGE_TEXT, T_IDENT, P_ASSIGN, T_INT, P_SEMI, T_PAGE_TEXT, T_PAGE_EXPR, T_IDENT,
                                           T_PAGE_EXPR_END, T_PAGE_TEXT, T_INCLUDE, T_PAGE_TEXT, T_END}));
  EXPECT_EQ(std::u16string(tokens[0].text, tokens[0].length), U("\n<p>"));
  EXPECT_EQ(std::u16string(tokens[10].text, tokens[10].length), U("inc.asp"));
  EXPECT_EQ(tokens[10].line, 3u);
  EXPECT_TRUE(errors.lines.empty());

  Errors wrong;
  Lex(U("<%@ Language=\"JScript\" %><% x; %>"), true, &wrong);
  EXPECT_EQ(wrong.lines, std::vector<uint32_t>{1});
}

}  // namespace
