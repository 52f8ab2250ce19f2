// What the parser accepts and refuses, through ordinal 5 as the program calls it.
#include "DovrixTestSupport.h"

namespace {

struct Accepted {
  const wchar_t* text;
  const wchar_t* compact;  // the document written back by ordinal 9
};

const Accepted kAccepted[] = {
    {L"{}", L"{}"},
    {L"[]", L"[]"},
    {L" \t\r\n{ \"a\" : 1 , \"b\" : [ ] } \r\n\t ", L"{\"a\":1,\"b\":[]}"},
    {L"true", L"true"},
    {L"false", L"false"},
    {L"null", L"null"},
    {L"0", L"0"},
    {L"-0", L"-0"},
    {L"1.10", L"1.10"},
    {L"-12.5e+3", L"-12.5e+3"},
    {L"1E-7", L"1E-7"},
    {L"0.0e0", L"0.0e0"},
    {L"12345678901234567890", L"12345678901234567890"},
    {L"\"\"", L"\"\""},
    {L"\"plain text\"", L"\"plain text\""},
    {L"\"\\u0041\\u00e9\\u00E9\"", L"\"A\u00e9\u00e9\""},
    {L"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", L"\"\\\"\\\\/\\b\\f\\n\\r\\t\""},
    {L"\"\\u0000\\u001f\\u007f\"", L"\"\\u0000\\u001f\x7f\""},
    // An escaped surrogate pair is that pair of code units, written back unescaped.
    {L"\"\\ud83d\\ude00\"", L"\"\xD83D\xDE00\""},
    {L"\"\xD83D\xDE00\"", L"\"\xD83D\xDE00\""},
    // Lone surrogates are kept and written escaped.
    {L"\"\\ud800\"", L"\"\\ud800\""},
    {L"\"a\xD800z\"", L"\"a\\ud800z\""},
    {L"\"\\udc00x\"", L"\"\\udc00x\""},
    {L"\"\\ude00\\ud83d\"", L"\"\\ude00\\ud83d\""},
    {L"\"\xD83D\"", L"\"\\ud83d\""},
    {L"\"\u65E5\u672C\u8A9E \u00FC\"", L"\"\u65E5\u672C\u8A9E \u00FC\""},
    {L"[[[]],{\"a\":[1,{\"b\":null}]}]", L"[[[]],{\"a\":[1,{\"b\":null}]}]"},
    // A repeated name keeps its first place and its last value, as JSON.parse does.
    {L"{\"a\":1,\"a\":2}", L"{\"a\":2}"},
    {L"{\"a\":1,\"\\u0061\":2}", L"{\"a\":2}"},
    {L"{\"k0\":0,\"k1\":1,\"k2\":2,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,\"k3\":9}",
     L"{\"k0\":0,\"k1\":1,\"k2\":2,\"k3\":9,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8}"},
    {L"[{\"x\":{\"y\":1,\"y\":1}}]", L"[{\"x\":{\"y\":1}}]"},
    {L"{\"\":\"\",\"A\":1,\"a\":2}", L"{\"\":\"\",\"A\":1,\"a\":2}"},
    {L"{\"z\":1,\"a\":2,\"m\":3}", L"{\"z\":1,\"a\":2,\"m\":3}"},
};

// A document the parser must refuse, with the HRESULT it must return.
struct Refused {
  const wchar_t* text;
  HRESULT result;
};

// Each entry breaks one rule of strict JSON: comments, trailing or doubled commas, single quotes
// or bare names, leading zeros, incomplete numbers or literals, raw control characters or bad
// escapes in strings, unterminated strings, missing or wrong separators, mismatched brackets, text
// after the value, or white space other than space, tab, CR and LF.
const Refused kRefused[] = {
    {L"", DVX_E_SYNTAX},
    {L"   ", DVX_E_SYNTAX},
    {L"[1,]", DVX_E_SYNTAX},
    {L"{\"a\":1,}", DVX_E_SYNTAX},
    {L"[,1]", DVX_E_SYNTAX},
    {L"[1,,2]", DVX_E_SYNTAX},
    {L"{,}", DVX_E_SYNTAX},
    {L"// note\n{}", DVX_E_SYNTAX},
    {L"/* note */{}", DVX_E_SYNTAX},
    {L"{} // note", DVX_E_SYNTAX},
    {L"[1 /* note */]", DVX_E_SYNTAX},
    {L"'a'", DVX_E_SYNTAX},
    {L"{'a':1}", DVX_E_SYNTAX},
    {L"{a:1}", DVX_E_SYNTAX},
    {L"01", DVX_E_SYNTAX},
    {L"-01", DVX_E_SYNTAX},
    {L"00", DVX_E_SYNTAX},
    {L"[01]", DVX_E_SYNTAX},
    {L"1.", DVX_E_SYNTAX},
    {L".5", DVX_E_SYNTAX},
    {L"-", DVX_E_SYNTAX},
    {L"+1", DVX_E_SYNTAX},
    {L"1e", DVX_E_SYNTAX},
    {L"1e+", DVX_E_SYNTAX},
    {L"0x10", DVX_E_SYNTAX},
    {L"NaN", DVX_E_SYNTAX},
    {L"Infinity", DVX_E_SYNTAX},
    {L"-Infinity", DVX_E_SYNTAX},
    {L"[NaN]", DVX_E_SYNTAX},
    {L"nul", DVX_E_SYNTAX},
    {L"tru", DVX_E_SYNTAX},
    {L"True", DVX_E_SYNTAX},
    {L"nullx", DVX_E_SYNTAX},
    {L"\"a\x01z\"", DVX_E_SYNTAX},
    {L"\"tab\there\"", DVX_E_SYNTAX},
    {L"\"line\nbreak\"", DVX_E_SYNTAX},
    {L"\"\\x41\"", DVX_E_SYNTAX},
    {L"\"\\a\"", DVX_E_SYNTAX},
    {L"\"\\u12\"", DVX_E_SYNTAX},
    {L"\"\\u12G4\"", DVX_E_SYNTAX},
    {L"\"\\U0041\"", DVX_E_SYNTAX},
    {L"\"abc", DVX_E_SYNTAX},
    {L"\"abc\\", DVX_E_SYNTAX},
    {L"\"abc\\\"", DVX_E_SYNTAX},
    {L"[1 2]", DVX_E_SYNTAX},
    {L"{\"a\" 1}", DVX_E_SYNTAX},
    {L"{\"a\":1 \"b\":2}", DVX_E_SYNTAX},
    {L"{1:2}", DVX_E_SYNTAX},
    {L"{\"a\"}", DVX_E_SYNTAX},
    {L"{\"a\":}", DVX_E_SYNTAX},
    {L"[\"a\":1]", DVX_E_SYNTAX},
    {L"[1]]", DVX_E_SYNTAX},
    {L"[1}", DVX_E_SYNTAX},
    {L"{\"a\":1]", DVX_E_SYNTAX},
    {L"{} {}", DVX_E_SYNTAX},
    {L"1 2", DVX_E_SYNTAX},
    {L"[1] x", DVX_E_SYNTAX},
    {L"\"a\"\"b\"", DVX_E_SYNTAX},
    {L"\xFEFF{}", DVX_E_SYNTAX},      // the caller decodes byte-order marks
    {L"\x00A0{}", DVX_E_SYNTAX},      // only space, tab, CR and LF are white space
    {L"\x000B" L"1", DVX_E_SYNTAX},
    {L"\x3000[]", DVX_E_SYNTAX},
};

}  // namespace

// SCOPED_TRACE prints the input with any failure, since one test runs every case.
TEST(DovrixConformance, AcceptsEveryKindOfValueAndWritesItBack) {
  for (const Accepted& c : kAccepted) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(std::wstring(c.compact), ParseAndCompact(c.text));
  }
}

TEST(DovrixConformance, RefusesTextThatIsNotStrictJson) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
    // A non-null dummy, so the check below shows that a refused parse stores null rather than
    // leaving the output alone.
    IJSONValue* value = reinterpret_cast<IJSONValue*>(1);
    EXPECT_EQ(c.result, Parse(c.text, &value));
    EXPECT_EQ(nullptr, value);
  }
}

// DvxParse reads exactly the count it is given. A NUL inside that count is parsed as text, and
// characters after the count are never looked at.
TEST(DovrixConformance, LengthDecidesNotTheTerminator) {
  TRef<IJSONValue> value;
  // A NUL after the value is not white space.
  EXPECT_EQ(DVX_E_SYNTAX, DvxParse(0, L"{}\0", 3, &value));
  // The text need not end at the length.
  ASSERT_EQ(S_OK, DvxParse(0, L"[1]garbage", 3, &value));
  // Only the first three characters, [1], were read.
  EXPECT_EQ(L"[1]", Compact(value.get()));
  // A NUL inside a string must be escaped like every control character.
  EXPECT_EQ(DVX_E_SYNTAX, DvxParse(0, L"\"a\0b\"", 5, &value));
}

// Cutting a valid document short at any point, from zero characters up to one short of the whole,
// must give a syntax error and no value. The full text is parsed first, so these failures cannot
// come from the document itself.
TEST(DovrixConformance, EveryProperPrefixOfADocumentFails) {
  const std::wstring text =
      L"{\"name\":\"Demo \\u00e9\\ud83d\\ude00\",\"n\":[-1.5e+10,0,true,false,null],\"o\":{\"k\":[{}]}}";
  TRef<IJSONValue> value;
  ASSERT_EQ(S_OK, Parse(text, &value));
  for (size_t n = 0; n < text.size(); ++n) {
    EXPECT_EQ(DVX_E_SYNTAX, DvxParse(0, text.data(), static_cast<UINT>(n), &value)) << n;
    // TRef's operator& released the earlier value before the call, so a non-null value here could
    // only come from the failed parse.
    EXPECT_FALSE(value);
  }
}

// A nonzero first argument, or null text with a nonzero length, is an invalid argument, and a null
// output pointer gives E_POINTER. Null text of length 0 is empty input and gives a syntax error.
TEST(DovrixConformance, RejectsBadArguments) {
  TRef<IJSONValue> value;
  EXPECT_EQ(E_INVALIDARG, DvxParse(1, L"{}", 2, &value));
  EXPECT_EQ(E_INVALIDARG, DvxParse(0, nullptr, 2, &value));
  EXPECT_EQ(E_POINTER, DvxParse(0, L"{}", 2, nullptr));
  EXPECT_EQ(DVX_E_SYNTAX, DvxParse(0, nullptr, 0, &value));
}
