#pragma once
#include <windows.h>

// One word of the script language with its colour in each theme.
struct KEYWORD_ENTRY {
  const wchar_t* word;
  UINT32 length;  // carried for readers of the table; look-ups use the terminated word
  COLORREF light;
  COLORREF dark;
};

// Language keywords, then built-in functions, then the JSON built-ins.
extern const KEYWORD_ENTRY g_keywordTable[];
constexpr int kKeywordCount = 169;
constexpr int kLanguageKeywordCount = 49;
constexpr int kBuiltinFunctionCount = 104;
constexpr int kJsonBuiltinCount = 16;
