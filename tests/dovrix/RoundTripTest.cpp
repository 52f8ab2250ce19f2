// Parse, write and parse again: the same document, numbers and member order unchanged; and the
// layout of saved project files (ordinal 40).
#include "DovrixTestSupport.h"

namespace {

// Each feature here has to survive the round trip. The numbers keep their source text, including a
// value beyond 64 bits. There is an escaped backslash, escaped quotes, null, an empty object and
// an empty array. There are two escapes that are not needed, the é and a surrogate pair, and one
// lone surrogate that must stay escaped.
const wchar_t kProject[] =
    L"{\"name\":\"Demo\",\"version\":1.10,\"big\":12345678901234567890,\"files\":[{\"path\":\"main.vantra\","
    L"\"default\":true},{\"path\":\"lib\\\\util.vantra\"}],\"run\":{\"args\":\"-v \\\"x\\\"\",\"console\":false,"
    L"\"env\":null},\"empty\":{},\"list\":[],\"tags\":[\"a\",\"\\u00e9\",\"\\ud83d\\ude00\",\"\\ud800\"]}";

// The exact output of Format for kProject. It indents two spaces per level, ends every line with
// CRLF and puts a space after each colon. Empty containers stay on one line. The é and the pair
// are written raw, while the lone surrogate keeps its escape.
const wchar_t kProjectLayout[] =
    L"{\r\n"
    L"  \"name\": \"Demo\",\r\n"
    L"  \"version\": 1.10,\r\n"
    L"  \"big\": 12345678901234567890,\r\n"
    L"  \"files\": [\r\n"
    L"    {\r\n"
    L"      \"path\": \"main.vantra\",\r\n"
    L"      \"default\": true\r\n"
    L"    },\r\n"
    L"    {\r\n"
    L"      \"path\": \"lib\\\\util.vantra\"\r\n"
    L"    }\r\n"
    L"  ],\r\n"
    L"  \"run\": {\r\n"
    L"    \"args\": \"-v \\\"x\\\"\",\r\n"
    L"    \"console\": false,\r\n"
    L"    \"env\": null\r\n"
    L"  },\r\n"
    L"  \"empty\": {},\r\n"
    L"  \"list\": [],\r\n"
    L"  \"tags\": [\r\n"
    L"    \"a\",\r\n"
    L"    \"\u00e9\",\r\n"
    L"    \"\xD83D\xDE00\",\r\n"
    L"    \"\\ud800\"\r\n"
    L"  ]\r\n"
    L"}\r\n";

}  // namespace

TEST(DovrixRoundTrip, ParseWriteParseGivesTheSameDocument) {
  TRef<IJSONValue> first;
  ASSERT_EQ(S_OK, Parse(kProject, &first));
  // Serialize writes compact text with no whitespace.
  std::wstring once = Serialize(first.get());
  TRef<IJSONValue> second;
  ASSERT_EQ(S_OK, Parse(once, &second));
  // Writing a second time gives the same text, so one pass is enough to reach the writer's fixed
  // form.
  EXPECT_EQ(once, Serialize(second.get()));
  // Only the escapes that were not needed differ from the original text.
  std::wstring expected = kProject;
  // The six characters of the é escape become the one raw character.
  expected.replace(expected.find(L"\\u00e9"), 6, L"\u00e9");
  expected.replace(expected.find(L"\\ud83d\\ude00"), 12, L"\xD83D\xDE00");
  EXPECT_EQ(expected, once);
}

TEST(DovrixRoundTrip, NumbersKeepTheirExactText) {
  // These include -0, -0.000, exponent forms and values a double cannot hold (1e400, a 30-digit
  // mantissa with e-400). Each must come back character for character.
  const wchar_t* numbers[] = {L"1.10", L"12345678901234567890", L"-0", L"1E+2", L"0.1e-5", L"-0.000",
                              L"123456789012345678901234567890.123456789e-400", L"1e400",
                              L"0", L"7", L"-1", L"1.5", L"-2E-9"};
  for (const wchar_t* n : numbers) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(n)));
    TRef<IJSONValue> value;
    ASSERT_EQ(S_OK, Parse(n, &value));
    CRStrHolder text;
    ASSERT_EQ(S_OK, value->GetNumberText(&text));
    EXPECT_EQ(std::wstring(n), text.str());
    // Compact writes the stored text, not a value reformatted from a double.
    EXPECT_EQ(std::wstring(n), Compact(value.get()));
  }
  TRef<IJSONValue> object;
  // The same holds for numbers nested in an object.
  ASSERT_EQ(S_OK, Parse(L"{\"a\":1.10,\"b\":12345678901234567890}", &object));
  EXPECT_EQ(L"{\"a\":1.10,\"b\":12345678901234567890}", Serialize(object.get()));
}

TEST(DovrixRoundTrip, MemberOrderIsKeptAndSetMemberReplacesInPlace) {
  TRef<IJSONValue> value;
  // Members are kept in parse order, not sorted: z, b, a.
  ASSERT_EQ(S_OK, Parse(L"{\"z\":1,\"b\":2,\"a\":3}", &value));
  TRef<IJSONObject> object;
  ASSERT_EQ(S_OK, value->GetObject(&object));
  TRef<IJSONValue> yes;
  ASSERT_EQ(S_OK, DvxBooleanValue(true, &yes));
  // An existing name keeps its position and only the value changes, so b stays second.
  ASSERT_EQ(S_OK, object->SetMember(L"b", yes.get()));
  // A new name is appended after the last member.
  ASSERT_EQ(S_OK, object->SetMember(L"c", yes.get()));
  EXPECT_EQ(L"{\"z\":1,\"b\":true,\"a\":3,\"c\":true}", Serialize(value.get()));
}

TEST(DovrixRoundTrip, ProjectFileLayoutIsReadableAndExact) {
  EXPECT_EQ(std::wstring(kProjectLayout), Format(kProject));
}

TEST(DovrixRoundTrip, ProjectFileLayoutIsStable) {
  std::wstring laidOut = Format(kProject);
  // The same document gives the same bytes, however its text was spaced or escaped.
  EXPECT_EQ(laidOut, Format(laidOut));
  TRef<IJSONValue> value;
  ASSERT_EQ(S_OK, Parse(laidOut, &value));
  EXPECT_EQ(laidOut, Format(Serialize(value.get())));
  // This text has leading spaces and spaces around colons and commas. It spells the e of "Demo" as
  // an escape, writes the lone surrogate in capitals and puts whitespace inside the empty
  // containers. All of these are normalised away.
  std::wstring spaced = L"  {\"name\" :\"D\\u0065mo\" ,\"version\":1.10 ,\"big\":12345678901234567890,"
                        L"\"files\":[ {\"path\":\"main.vantra\",\"default\":true},{\"path\":\"lib\\\\util.vantra\"}],"
                        L"\"run\":{\"args\":\"-v \\\"x\\\"\",\"console\":false,\"env\":null},\"empty\":{ },"
                        L"\"list\":[\r\n],\"tags\":[\"a\",\"\u00e9\",\"\xD83D\xDE00\",\"\\uD800\"]}\r\n";
  EXPECT_EQ(laidOut, Format(spaced));
}

TEST(DovrixRoundTrip, ProjectFileLayoutOfScalarsAndFailures) {
  // A bare scalar loses its surrounding spaces and still gets the final CRLF.
  EXPECT_EQ(L"true\r\n", Format(L" true "));
  // Each nesting level adds two spaces; an empty object stays {} even when nested.
  EXPECT_EQ(L"[\r\n  1,\r\n  [\r\n    {}\r\n  ]\r\n]\r\n", Format(L"[1,[{}]]"));
  // Text that does not parse writes nothing.
  EXPECT_EQ(L"", Format(L"{\"a\":", DVX_E_SYNTAX));
  // A real stream is created so that the null-text call has only one bad argument.
  CMemoryStream stream;
  // A null output stream is rejected before any parsing.
  EXPECT_EQ(E_INVALIDARG, DvxFormatText(L"{}", 2, nullptr));
  EXPECT_EQ(E_INVALIDARG, DvxFormatText(nullptr, 2, &stream));
}

TEST(DovrixRoundTrip, LoneSurrogatesSurviveUtf8) {
  // Project files are saved as UTF-8: the written text must convert without loss.
  TRef<IJSONValue> value;
  // The string holds a lone high surrogate, a lone low surrogate and a valid pair.
  ASSERT_EQ(S_OK, Parse(L"{\"s\":\"a\\ud800b\\udfffc\\ud83d\\ude00\"}", &value));
  std::wstring text = Format(Serialize(value.get()));
  // With WC_ERR_INVALID_CHARS the call fails on any unpaired surrogate. A positive size therefore
  // shows that the writers escaped the lone ones instead of emitting them raw. The first call
  // passes no buffer and only measures.
  int bytes = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                  nullptr, 0, nullptr, nullptr);
  ASSERT_GT(bytes, 0);
  std::string utf8(bytes, '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &utf8[0], bytes,
                      nullptr, nullptr);
  // The same two-step measure-then-fill pattern, this time back to UTF-16, failing on any invalid
  // UTF-8.
  std::wstring back(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, nullptr, 0), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, &back[0], static_cast<int>(back.size()));
  TRef<IJSONValue> again;
  ASSERT_EQ(S_OK, Parse(back, &again));
  TRef<IJSONObject> object;
  ASSERT_EQ(S_OK, again->GetObject(&object));
  CRStrHolder s;
  ASSERT_EQ(S_OK, object->GetString(L"s", &s));
  // After the trip through UTF-8 the escapes decode to the same three code units as the parsed
  // input.
  EXPECT_EQ(std::wstring(L"a\xD800" L"b\xDFFF" L"c\xD83D\xDE00"), s.str());
}

TEST(DovrixRoundTrip, DocumentBuiltThroughTheExportsReadsBack) {
  // The way the project rebuilds its file list.
  TRef<IJSONValue> doc;
  ASSERT_EQ(S_OK, Parse(L"{\"name\":\"P\",\"files\":[{\"path\":\"old\"}],\"keep\":[1]}", &doc));
  TRef<IJSONObject> root;
  ASSERT_EQ(S_OK, doc->GetObject(&root));
  TRef<IJSONArray> files;
  // A fresh array replaces the parsed file list as a whole rather than being edited element by
  // element.
  ASSERT_EQ(S_OK, DvxNewArray(&files));
  const wchar_t* paths[] = {L"a.vantra", L"b\\c.vantra"};
  for (int i = 0; i < 2; ++i) {
    TRef<IJSONObject> entry;
    ASSERT_EQ(S_OK, DvxNewObject(&entry));
    CRStrHolder path;
    ASSERT_EQ(S_OK, RStrCreate(static_cast<unsigned>(wcslen(paths[i])), paths[i], &path));
    TRef<IJSONValue> pathValue;
    ASSERT_EQ(S_OK, DvxStringValue(path.get(), &pathValue));
    ASSERT_EQ(S_OK, entry->SetMember(L"path", pathValue.get()));
    // Only the first entry gets the "default" flag.
    if (i == 0) {
      TRef<IJSONValue> yes;
      ASSERT_EQ(S_OK, DvxBooleanValue(true, &yes));
      ASSERT_EQ(S_OK, entry->SetMember(L"default", yes.get()));
    }
    TRef<IJSONValue> entryValue;
    // The object is wrapped as a value, because Append takes values.
    ASSERT_EQ(S_OK, DvxValueOfObject(entry.get(), &entryValue));
    ASSERT_EQ(S_OK, files->Append(entryValue.get()));
  }
  TRef<IJSONValue> filesValue;
  ASSERT_EQ(S_OK, DvxValueOfArray(files.get(), &filesValue));
  // Replacing "files" keeps it second, before "keep", as the expected text shows.
  ASSERT_EQ(S_OK, root->SetMember(L"files", filesValue.get()));
  CRStrHolder name;
  ASSERT_EQ(S_OK, RStrCreate(4, L"icon", &name));
  // The count of five covers the trailing quote, which the writer escapes. The new member is
  // appended after "keep".
  ASSERT_EQ(S_OK, DvxAddStringMember(root.get(), name.get(), L"QUJD\"", 5));
  std::wstring text = Serialize(doc.get());
  EXPECT_EQ(L"{\"name\":\"P\",\"files\":[{\"path\":\"a.vantra\",\"default\":true},{\"path\":\"b\\\\c.vantra\"}],"
            L"\"keep\":[1],\"icon\":\"QUJD\\\"\"}",
            text);
  TRef<IJSONValue> again;
  ASSERT_EQ(S_OK, Parse(text, &again));
  // Reparsing the built document gives identical text.
  EXPECT_EQ(text, Serialize(again.get()));
}
