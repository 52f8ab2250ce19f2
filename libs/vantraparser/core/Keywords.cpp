/*
 * Maps keyword token kinds to their spelling, maps identifier text back to a keyword kind, and
 * gives every token kind a readable name for error messages. kKeywordTexts is laid out in
 * keyword-kind order, so entry k is the kind K_ARRAY + k. LookupKeyword builds one KeywordIndex on
 * first use and then compares only the few keywords that share the text's first letter and length.
 */
#include <cstring>

#include "Token.h"

namespace vantra {

namespace {

// Entry k stands for the kind K_ARRAY + k in both KeywordText and LookupKeyword, so this order
// must follow the keyword kinds in TokenKind exactly.
const char16_t* const kKeywordTexts[kKeywordCount] = {
    u"array", u"bool", u"break", u"case", u"catch", u"class", u"continue", u"default", u"delete",
    u"do", u"double", u"else", u"enum", u"extern", u"false", u"fiber", u"finally", u"float", u"for",
    u"function", u"get", u"goto", u"if", u"int", u"interface", u"long", u"map", u"money",
    u"namespace", u"new", u"null", u"operator", u"partial", u"property", u"ref", u"return", u"set",
    u"static", u"string", u"super", u"switch", u"this", u"throw", u"true", u"try", u"var",
    u"virtual", u"void", u"while"};

uint32_t Length(const char16_t* s) {
  uint32_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Buckets by first letter and length; every keyword is lower-case ASCII of 2 to 9 letters.
struct KeywordIndex {
  // first[letter][len] is where that bucket's run begins in order, and count[letter][len] is how
  // many entries the run holds.
  uint8_t first[26][10];
  uint8_t count[26][10];
  // Keyword indexes grouped by letter and then length, so each bucket is one contiguous run.
  uint8_t order[kKeywordCount];
  // Scans every keyword once per bucket (26 × 10 passes). Within a bucket, keywords keep their
  // table order, so "default" sits in [3][7] while "delete" and "double" share [3][6].
  KeywordIndex() {
    memset(count, 0, sizeof count);
    unsigned n = 0;
    for (unsigned letter = 0; letter < 26; ++letter)
      for (unsigned len = 0; len < 10; ++len) {
        first[letter][len] = static_cast<uint8_t>(n);
        for (unsigned k = 0; k < kKeywordCount; ++k) {
          const char16_t* w = kKeywordTexts[k];
          // The unsigned subtraction wraps for a character below 'a', so such a character can
          // never equal a letter number.
          if (unsigned(w[0] - u'a') == letter && Length(w) == len) {
            order[n++] = static_cast<uint8_t>(k);
            ++count[letter][len];
          }
        }
      }
  }
};

const KeywordIndex& Index() {
  // A function-local static, so the index is built once, on the first lookup.
  static const KeywordIndex index;
  return index;
}

}  // namespace

const char16_t* KeywordText(TokenKind k) {
  // A kind that is not a keyword gets an empty string.
  return IsKeyword(k) ? kKeywordTexts[k - K_ARRAY] : u"";
}

TokenKind LookupKeyword(const char16_t* s, uint32_t length) {
  // Texts shorter than 2, longer than 9, or not starting with a lower-case letter can never be
  // keywords. Rejecting them also keeps the bucket indexes inside the arrays.
  if (length < 2 || length > 9 || s[0] < u'a' || s[0] > u'z') return T_IDENT;
  const KeywordIndex& index = Index();
  unsigned letter = s[0] - u'a';
  // For "for" the bucket is [5][3], which holds only "for". For "fiber" it is [5][5], which also
  // holds "false" and "float".
  unsigned from = index.first[letter][length], n = index.count[letter][length];
  for (unsigned i = 0; i < n; ++i) {
    unsigned k = index.order[from + i];
    const char16_t* w = kKeywordTexts[k];
    // Every keyword in the bucket has exactly `length` units, so an equal memcmp means the whole
    // word matches.
    if (memcmp(w, s, length * sizeof(char16_t)) == 0) return static_cast<TokenKind>(K_ARRAY + k);
  }
  return T_IDENT;
}

const char* TokenKindText(TokenKind k) {
  // Indexed by kind − P_LPAREN, so this list must follow the punctuation kinds in their declared
  // order.
  static const char* const kPunct[] = {
      "'('", "')'", "'['", "']'", "'{'", "'}'", "';'", "','", "'.'", "':'", "'?'", "'+'", "'-'",
      "'*'", "'/'", "'%'", "'++'", "'--'", "'='", "'+='", "'-='", "'*='", "'/='", "'%='", "'&='",
      "'|='", "'^='", "'<<='", "'>>='", "'=='", "'!='", "'<'", "'<='", "'>'", "'>='", "'&&'",
      "'||'", "'!'", "'~'", "'&'", "'|'", "'^'", "'<<'", "'>>'"};
  switch (k) {
    case T_END: return "end of file";
    case T_IDENT: return "name";
    case T_INT: case T_DOUBLE: case T_MONEY: return "number";
    case T_STRING: return "string";
    case T_PAGE_TEXT: return "page text";
    case T_PAGE_EXPR: return "'<%='";
    case T_PAGE_EXPR_END: return "'%>'";
    case T_INCLUDE: return "#include";
    default: break;
  }
  if (IsKeyword(k)) return "keyword";
  if (k >= P_LPAREN && k < T_KIND_COUNT) return kPunct[k - P_LPAREN];
  return "token";
}

}  // namespace vantra
