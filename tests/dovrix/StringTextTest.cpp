// Strings of every size and every placement of the characters that need escapes: read from the
// text exactly (also where a string outgrows the space it is first read into, near the end of a
// block of the parser's memory), and written back with exactly the escapes they need.
#include <string>
#include <vector>

#include "DovrixTestSupport.h"

namespace {

// The escapes the writers use: '"', '\' and control characters, and surrogates that are not part
// of a pair; every other character as it is.
std::wstring Written(const std::wstring& s) {
  static const wchar_t kHex[] = L"0123456789abcdef";
  std::wstring out = L"\"";
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = s[i];
    bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      out += c;
      out += s[++i];
    } else if (c == L'"' || c == L'\\') {
      out += L'\\';
      out += c;
    } else if (c == L'\n') {
      out += L"\\n";
    } else if (c == L'\t') {
      out += L"\\t";
    } else if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
      out += L"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
    } else {
      out += c;
    }
  }
  return out + L"\"";
}

// The string as JSON text, spelling its special characters with each kind of escape.
std::wstring Escaped(const std::wstring& s) {
  std::wstring out = L"\"";
  for (wchar_t c : s) {
    switch (c) {
      case L'"': out += L"\\\""; break;
      case L'\\': out += L"\\\\"; break;
      case L'\n': out += L"\\n"; break;
      case L'\t': out += L"\\t"; break;
      case L'/': out += L"\\/"; break;
      case 0x01: out += L"\\u0001"; break;
      case 0xD800: out += L"\\uD800"; break;  // a lone surrogate, escaped in capitals
      case 0xE9: out += L"\\u00e9"; break;
      default: out += c;
    }
  }
  return out + L"\"";
}

enum class Placement { kNone, kFirst, kLast, kEverySeventh, kRawNonAscii };

std::wstring Sample(size_t length, Placement placement) {
  static const wchar_t kSpecial[] = {L'"', L'\\', L'\n', L'\t', L'/', 0x01, 0xD800, 0xE9};
  std::wstring s;
  for (size_t i = 0; i < length; ++i) s += static_cast<wchar_t>(L'a' + i % 26);
  if (length == 0) return s;
  switch (placement) {
    case Placement::kNone: break;
    case Placement::kFirst: s[0] = L'"'; break;
    case Placement::kLast: s[length - 1] = L'\\'; break;
    case Placement::kEverySeventh:
      for (size_t i = 3; i < length; i += 7) s[i] = kSpecial[(i / 7) % 8];
      break;
    case Placement::kRawNonAscii:
      // Characters that stand for themselves, among them a pair and the neighbours of the
      // surrogate range.
      for (size_t i = 0; i + 1 < length; i += 5) {
        s[i] = (i / 5) % 2 ? 0xD83D : 0xD7FF;
        s[i + 1] = (i / 5) % 2 ? 0xDE00 : 0xE000;
      }
      break;
  }
  return s;
}

TEST(DovrixStringText, StringsOfEverySizeReadAndWriteBackExactly) {
  // Around the 8-character steps of the scan, and below and beyond the free space of the
  // parser's first and largest blocks.
  const size_t lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 255, 256, 257, 4000, 8170, 8200, 20000, 140000, 300000};
  const Placement placements[] = {Placement::kNone, Placement::kFirst, Placement::kLast, Placement::kEverySeventh,
                                  Placement::kRawNonAscii};
  std::vector<std::wstring> strings;
  for (size_t length : lengths) {
    for (Placement placement : placements) strings.push_back(Sample(length, placement));
  }
  // One document, so that the strings meet every amount of space left in a block: each string
  // as an element, and as a member name and value.
  std::wstring text = L"[";
  std::wstring written = L"[";
  for (size_t i = 0; i < strings.size(); ++i) {
    const std::wstring& s = strings[i];
    if (i) {
      text += L",";
      written += L",";
    }
    text += Escaped(s) + L",{" + Escaped(s) + L":" + Escaped(s) + L"}";
    written += Written(s) + L",{" + Written(s) + L":" + Written(s) + L"}";
  }
  text += L"]";
  written += L"]";

  TRef<IJSONValue> value;
  ASSERT_EQ(S_OK, Parse(text, &value));
  TRef<IJSONArray> array;
  ASSERT_EQ(S_OK, value->GetArray(&array));
  ASSERT_EQ(strings.size() * 2, array->Count());
  for (size_t i = 0; i < strings.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "string " << i << " of length " << strings[i].size());
    CRStrHolder element;
    ASSERT_EQ(S_OK, array->GetString(2 * i, &element));
    EXPECT_TRUE(strings[i] == element.str());
    TRef<IJSONObject> object;
    ASSERT_EQ(S_OK, array->GetObject(2 * i + 1, &object));
    ASSERT_EQ(1u, object->Count());
    CRStrHolder name;
    ASSERT_EQ(S_OK, object->GetMemberName(0, &name));
    EXPECT_TRUE(strings[i] == name.str());
    CRStrHolder member;
    ASSERT_EQ(S_OK, object->GetString(strings[i].c_str(), &member));
    EXPECT_TRUE(strings[i] == member.str());
  }
  EXPECT_TRUE(written == Compact(value.get()));
}

TEST(DovrixStringText, BrokenStringsFailWhereverTheyBreak) {
  // A string that breaks after a long run, beyond the space it is first read into, fails as a
  // short one does.
  const std::wstring run(20000, L'x');
  const std::wstring cases[] = {
      L"[\"" + run,                      // no closing quote
      L"[\"" + run + L"\\",              // cut in an escape
      L"[\"" + run + L"\\u12",           // cut in a \u escape
      L"[\"" + run + L"\\x\"]",          // unknown escape
      L"[\"" + run + L"\\u12G4\"]",      // not a hex digit
      L"[\"" + run + L"\x1F\"]",         // raw control character
      L"{\"" + run + L"\n\":1}",         // ... in a name
      L"[\"ab\\u00",                     // short ones
      L"[\"ab\\q\"]",
  };
  for (const std::wstring& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text.substr(text.size() > 30 ? text.size() - 30 : 0)));
    TRef<IJSONValue> value;
    EXPECT_EQ(DVX_E_SYNTAX, Parse(text, &value));
    EXPECT_FALSE(value);
  }
}

TEST(DovrixStringText, WriterEscapesTheSpecialCharacterAtEveryPosition) {
  struct Special {
    std::wstring chars;
    std::wstring written;
  };
  const Special specials[] = {
      {L"\"", L"\\\""}, {L"\\", L"\\\\"}, {L"\n", L"\\n"}, {L"\b", L"\\b"}, {L"\f", L"\\f"}, {L"\r", L"\\r"},
      {L"\t", L"\\t"}, {std::wstring(1, 0x01), L"\\u0001"}, {std::wstring(1, 0x1F), L"\\u001f"},
      {std::wstring(1, 0xD800), L"\\ud800"}, {std::wstring(1, 0xDBFF), L"\\udbff"},
      {std::wstring(1, 0xDC00), L"\\udc00"}, {std::wstring(1, 0xDFFF), L"\\udfff"},
      // A high surrogate followed by another high one: two lone ones.
      {std::wstring{0xD800, 0xD800}, L"\\ud800\\ud800"},
      // Characters that stand for themselves.
      {std::wstring{0xD83D, 0xDE00}, std::wstring{0xD83D, 0xDE00}}, {std::wstring(1, 0xD7FF), std::wstring(1, 0xD7FF)},
      {std::wstring(1, 0xE000), std::wstring(1, 0xE000)}, {std::wstring(1, 0xFFFF), std::wstring(1, 0xFFFF)},
      {L" ", L" "}, {L"/", L"/"},
  };
  for (const Special& special : specials) {
    for (size_t at = 0; at <= 18; ++at) {
      SCOPED_TRACE(testing::Message() << "at " << at << ": " << testing::PrintToString(special.written));
      std::wstring s = std::wstring(at, L'x') + special.chars + std::wstring(18 - at, L'y');
      RStr string = 0;
      ASSERT_EQ(S_OK, RStrCreate(static_cast<UINT>(s.size()), s.data(), &string));
      TRef<IJSONValue> value;
      HRESULT hr = DvxStringValue(string, &value);
      RStrRelease(string);
      ASSERT_EQ(S_OK, hr);
      EXPECT_TRUE(L"\"" + std::wstring(at, L'x') + special.written + std::wstring(18 - at, L'y') + L"\"" ==
                  Compact(value.get()));
    }
  }
}

}  // namespace
