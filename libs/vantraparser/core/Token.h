#pragma once
// Tokens of VantraScript source text.
#include <cstdint>

namespace vantra {

enum TokenKind : uint8_t {
  T_END, T_IDENT, T_INT, T_DOUBLE, T_MONEY, T_STRING,
  // Page (.asp) tokens: literal text, the start and end of "<%= ... %>".
  T_PAGE_TEXT, T_PAGE_EXPR, T_PAGE_EXPR_END,
  T_INCLUDE,  // "#include" (or the page form, which carries its path as the token's text)
  // Keywords, in the language's table order.
  K_ARRAY, K_BOOL, K_BREAK, K_CASE, K_CATCH, K_CLASS, K_CONTINUE, K_DEFAULT, K_DELETE, K_DO,
  K_DOUBLE, K_ELSE, K_ENUM, K_EXTERN, K_FALSE, K_FIBER, K_FINALLY, K_FLOAT, K_FOR, K_FUNCTION, K_GET, K_GOTO,
  K_IF, K_INT, K_INTERFACE, K_LONG, K_MAP, K_MONEY, K_NAMESPACE, K_NEW, K_NULL, K_OPERATOR,
  K_PARTIAL, K_PROPERTY, K_REF, K_RETURN, K_SET, K_STATIC, K_STRING, K_SUPER, K_SWITCH, K_THIS,
  K_THROW, K_TRUE, K_TRY, K_VAR, K_VIRTUAL, K_VOID, K_WHILE,
  // Punctuation.
  P_LPAREN, P_RPAREN, P_LBRACKET, P_RBRACKET, P_LBRACE, P_RBRACE, P_SEMI, P_COMMA, P_DOT,
  P_COLON, P_QUESTION, P_PLUS, P_MINUS, P_STAR, P_SLASH, P_PERCENT, P_INC, P_DEC, P_ASSIGN,
  P_ADD_ASSIGN, P_SUB_ASSIGN, P_MUL_ASSIGN, P_DIV_ASSIGN, P_MOD_ASSIGN, P_AND_ASSIGN,
  P_OR_ASSIGN, P_XOR_ASSIGN, P_SHL_ASSIGN, P_SHR_ASSIGN, P_EQ, P_NE, P_LT, P_LE, P_GT, P_GE,
  P_ANDAND, P_OROR, P_NOT, P_TILDE, P_AMP, P_PIPE, P_CARET, P_SHL, P_SHR,
  T_KIND_COUNT
};

// Where the lexer stands, to come back later (function bodies are parsed when compiled).
struct LexState {
  uint32_t pos;
  uint32_t line;
  bool inCode;
  bool inPageExpr;
};

constexpr unsigned kKeywordCount = K_WHILE - K_ARRAY + 1;

struct Token {
  TokenKind kind = T_END;
  bool escaped = false;  // a string literal with backslash escapes
  uint32_t line = 1;
  const char16_t* text = nullptr;  // identifiers, strings (inside the quotes), page text
  uint32_t length = 0;
  int64_t intValue = 0;  // T_INT, T_MONEY (in 1/10000)
  double doubleValue = 0;
};

inline bool IsKeyword(TokenKind k) { return k >= K_ARRAY && k <= K_WHILE; }
// Keywords that name declared types (and convert as calls: int(x)).
inline bool IsTypeKeyword(TokenKind k) {
  return k == K_INT || k == K_LONG || k == K_DOUBLE || k == K_FLOAT || k == K_BOOL ||
         k == K_STRING || k == K_MONEY || k == K_ARRAY || k == K_MAP;
}
const char16_t* KeywordText(TokenKind k);
// A short description of a token kind for messages: "'{'", "identifier", "end of file".
const char* TokenKindText(TokenKind k);

}  // namespace vantra
