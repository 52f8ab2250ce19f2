// The one decoder that the program, the compiler and the engines share, run over one table of
// byte inputs: what each input is detected as, the text it decodes to when the host has no code
// page (Latin-1), and which of the host's converters it reaches.
#include <gtest/gtest.h>

#include <string>

#include "TextDecode.h"

namespace {

using vantra::TextEncoding;

enum class Hook { kNone, kAnsi, kMalformedUtf8 };

struct DecodeCase {
  const char* name;
  std::string bytes;
  TextEncoding encoding;
  size_t markLength;
  std::u16string text;  // with Latin-1 standing in for the ANSI code page
  Hook hook;            // the host converter the bytes after the mark go to, if any
};

// The recording converters: which one ran, and on which bytes.
Hook g_called;
std::string g_handed;
bool Record(Hook hook, const uint8_t* bytes, size_t count, std::u16string* out) {
  g_called = hook;
  g_handed.assign(reinterpret_cast<const char*>(bytes), count);
  *out = u"<host>";
  return true;
}
bool RecordAnsi(const uint8_t* b, size_t n, std::u16string* out) { return Record(Hook::kAnsi, b, n, out); }
bool RecordMalformed(const uint8_t* b, size_t n, std::u16string* out) { return Record(Hook::kMalformedUtf8, b, n, out); }

const DecodeCase kCases[] = {
    {"empty", "", TextEncoding::kUtf8, 0, u"", Hook::kNone},
    {"ascii", "ab", TextEncoding::kUtf8, 0, u"ab", Hook::kNone},
    {"utf16 le", std::string("\xFF\xFE" "A\0\xE9\0", 6), TextEncoding::kUtf16Le, 2, u"A\u00E9", Hook::kNone},
    {"utf16 le odd last byte dropped", std::string("\xFF\xFE" "A\0B", 5), TextEncoding::kUtf16Le, 2, u"A", Hook::kNone},
    {"utf16 le mark only", "\xFF\xFE", TextEncoding::kUtf16Le, 2, u"", Hook::kNone},
    {"utf16 be", std::string("\xFE\xFF\0A\x20\xAC", 6), TextEncoding::kUtf16Be, 2, u"A\u20AC", Hook::kNone},
    {"utf8 mark", "\xEF\xBB\xBF\xC3\xA9", TextEncoding::kUtf8, 3, u"\u00E9", Hook::kNone},
    {"utf8 mark then malformed", "\xEF\xBB\xBF" "A\xE9", TextEncoding::kUtf8, 3, u"A\u00E9", Hook::kMalformedUtf8},
    {"utf8 mark cut short", "\xEF\xBB", TextEncoding::kAnsi, 0, u"\u00EF\u00BB", Hook::kAnsi},
    {"two-byte", "\xC3\xA9", TextEncoding::kUtf8, 0, u"\u00E9", Hook::kNone},
    {"three-byte", "x\xE2\x82\xACy", TextEncoding::kUtf8, 0, u"x\u20ACy", Hook::kNone},
    {"four-byte", "\xF0\x9F\x98\x80", TextEncoding::kUtf8, 0, u"\xD83D\xDE00", Hook::kNone},
    {"highest code point", "\xF4\x8F\xBF\xBF", TextEncoding::kUtf8, 0, u"\xDBFF\xDFFF", Hook::kNone},
    {"single high byte", "\xFF", TextEncoding::kAnsi, 0, u"\u00FF", Hook::kAnsi},
    {"accented ansi", "caf\xE9", TextEncoding::kAnsi, 0, u"caf\u00E9", Hook::kAnsi},
    {"overlong two-byte", "\xC0\x80", TextEncoding::kAnsi, 0, u"\u00C0\u0080", Hook::kAnsi},
    {"overlong three-byte", "\xE0\x80\x80", TextEncoding::kAnsi, 0, u"\u00E0\u0080\u0080", Hook::kAnsi},
    {"encoded surrogate", "\xED\xA0\x80", TextEncoding::kAnsi, 0, u"\u00ED\u00A0\u0080", Hook::kAnsi},
    {"above U+10FFFF", "\xF4\x90\x80\x80", TextEncoding::kAnsi, 0, u"\u00F4\u0090\u0080\u0080", Hook::kAnsi},
    {"lead F5", "\xF5\x80\x80\x80", TextEncoding::kAnsi, 0, u"\u00F5\u0080\u0080\u0080", Hook::kAnsi},
    {"sequence cut short", "a\xE2\x82", TextEncoding::kAnsi, 0, u"a\u00E2\u0082", Hook::kAnsi},
    {"stray continuation", "a\x80", TextEncoding::kAnsi, 0, u"a\u0080", Hook::kAnsi},
};

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(TextDecode, EveryInput) {
  for (const DecodeCase& c : kCases) {
    vantra::TextForm form = vantra::DetectTextForm(Bytes(c.bytes), c.bytes.size());
    EXPECT_EQ(c.encoding, form.encoding) << c.name;
    EXPECT_EQ(c.markLength, form.markLength) << c.name;

    std::u16string text = u"stale";
    EXPECT_TRUE(vantra::DecodeTextBytes(Bytes(c.bytes), c.bytes.size(), {nullptr, nullptr}, &text)) << c.name;
    EXPECT_EQ(c.text, text) << c.name;

    // The one-pass decoder the editor streams with says what the checker says, and decodes
    // what it accepts as the whole decode does.
    const std::string body = c.bytes.substr(c.markLength);
    std::u16string units(body.size() + 1, u'\0');
    const long made = vantra::DecodeUtf8Units(Bytes(body), body.size(), &units[0]);
    if (!vantra::IsWellFormedUtf8(Bytes(body), body.size())) {
      EXPECT_EQ(-1, made) << c.name;
    } else {
      ASSERT_GE(made, 0) << c.name;
      if (c.encoding == vantra::TextEncoding::kUtf8) {
        EXPECT_EQ(c.text, units.substr(0, made)) << c.name;
      }
    }

    g_called = Hook::kNone;
    g_handed.clear();
    text.clear();
    EXPECT_TRUE(vantra::DecodeTextBytes(Bytes(c.bytes), c.bytes.size(), {RecordAnsi, RecordMalformed}, &text)) << c.name;
    EXPECT_EQ(c.hook, g_called) << c.name;
    if (c.hook != Hook::kNone) {
      EXPECT_EQ(c.bytes.substr(c.markLength), g_handed) << c.name;
      EXPECT_EQ(u"<host>", text) << c.name;
    } else {
      EXPECT_EQ(c.text, text) << c.name;
    }
  }
}

// Without a converter for broken UTF-8 after a mark, the ANSI converter takes those bytes.
TEST(TextDecode, MalformedAfterMarkFallsBackToAnsi) {
  std::string bytes = "\xEF\xBB\xBF" "A\xE9";
  std::u16string text;
  g_called = Hook::kNone;
  EXPECT_TRUE(vantra::DecodeTextBytes(Bytes(bytes), bytes.size(), {RecordAnsi, nullptr}, &text));
  EXPECT_EQ(Hook::kAnsi, g_called);
  EXPECT_EQ("A\xE9", g_handed);
}

}  // namespace
