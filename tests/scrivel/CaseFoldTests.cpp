#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CaseFold.h"
#include "TextSearch.h"
#include "TextStorage.h"

TEST(CaseFold, PairsFoldTogetherOrNot) {
  struct FOLD_PAIR {
    char16_t a;
    char16_t b;
    bool same;
  };
  const FOLD_PAIR pairs[] = {
      {u'a', u'A', true},          {u'z', u'Z', true},          {u'\u00E9', u'\u00C9', true},  // é É
      {u'\u00FF', u'\u0178', true},  // ÿ Ÿ
      {u'\u0101', u'\u0100', true},  // ā Ā
      {u'\u03C3', u'\u03A3', true},  // σ Σ
      {u'\u03C2', u'\u03A3', false},  // final ς: its capital leads back to σ
      {u'\u0434', u'\u0414', true},  // д Д
      {u'\u0451', u'\u0401', true},  // ё Ё
      {u'\u0561', u'\u0531', true},  // Armenian
      {u'\uFF41', u'\uFF21', true},  // fullwidth a A
      {u'\u01C6', u'\u01C4', true},  // dž DŽ
      {u'\u01C5', u'\u01C6', false},  // title case Dž stays itself
      {u'\u00B5', u'\u039C', false},  // the micro sign is not a small mu
      {u'\u0131', u'I', false},        // dotless ı
      {u'\u2170', u'\u2160', true},  // small and capital Roman numeral one
      {u'\u00E9', u'e', false},      {u'a', u'b', false},         {u'\u03A3', u'\u039E', false},
      {u'\u00DF', u'\u1E9E', false},  // ß has no one-character capital
      {u'\u00D7', u'\u00F7', false},  // × and ÷ are not letters
      {u'1', u'!', false},
  };
  for (const FOLD_PAIR& pair : pairs) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<int>(pair.a) << " " << static_cast<int>(pair.b));
    EXPECT_EQ(SameIgnoringCase(pair.a, pair.b), pair.same);
    EXPECT_EQ(SameIgnoringCase(pair.b, pair.a), pair.same);
  }
}

TEST(CaseFold, AgreesWithTheSystemsOrdinalComparisonIgnoringCase) {
  // Every character that the fold joins with another is equal to it for CompareStringOrdinal
  // with ignore-case, so Find never matches what the system would call different; and every
  // letter whose capital the system finds equal to it folds to that capital.
  int checked = 0;
  for (int c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    wchar_t original = static_cast<wchar_t>(c);
    wchar_t folded = static_cast<wchar_t>(FoldCase(static_cast<char16_t>(c)));
    wchar_t upper = original;
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &original, 1, &upper, 1, nullptr, nullptr, 0);
    if (upper != original && CompareStringOrdinal(&original, 1, &upper, 1, TRUE) == CSTR_EQUAL) {
      EXPECT_EQ(folded, FoldCase(static_cast<char16_t>(upper))) << std::hex << c;
    }
    if (folded == original) continue;
    ++checked;
    EXPECT_EQ(CompareStringOrdinal(&original, 1, &folded, 1, TRUE), CSTR_EQUAL) << std::hex << c;
  }
  EXPECT_GT(checked, 1000);
}

TEST(CaseFold, FindAndMatchAtUseTheSameRule) {
  std::u16string all = u"plain \u00C9COLE and \u00E9cole";
  CTextStorage text;
  ASSERT_TRUE(text.Load(all.data(), static_cast<int64_t>(all.size())));
  const char16_t* needle = u"\u00E9cole";
  EXPECT_EQ(FindText(text, 0, needle, 5, false, true), 6);
  EXPECT_TRUE(MatchesAt(text, 6, needle, 5, false));
  EXPECT_FALSE(MatchesAt(text, 6, needle, 5, true));
  EXPECT_EQ(FindText(text, 0, needle, 5, true, true), 16);
  EXPECT_FALSE(MatchesAt(text, text.Length() - 2, needle, 5, false));
}
