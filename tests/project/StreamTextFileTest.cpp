/*
 * Checks that StreamTextFileIntoEditor, which reads a file in reads of a given size into the
 * editor, leaves exactly the text DecodeText gives for the whole file. The cases cover each marked
 * encoding, random well-formed and malformed UTF-8, and a text large enough to fill many blocks. A
 * failing load must leave the editor's document, text and modified flag as they were. The editor's
 * IEditorTextLoader must accept calls only in the order LoadBegin, LoadSpace and LoadCommit pairs,
 * then LoadEnd. Each test gets a new editor in a STATIC host window from SetUp, and its files go
 * in a TempFolder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "DecodeText.h"
#include "Scrivel.h"
#include "StreamTextFile.h"
#include "TextDecode.h"
#include "TempFolder.h"

namespace {

using Bytes = std::vector<BYTE>;

// CREATE_ALWAYS truncates an existing file, so an empty Bytes leaves an empty file rather than the
// previous case's bytes.
void WriteBytes(const std::wstring& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// An empty document gives an empty string without calling GetText.
std::wstring EditorText(IEditorControl* editor) {
  IEditorDocument* document = editor->GetDocument();
  std::wstring text(static_cast<size_t>(document->GetLength()), L'\0');
  INT64 copied = 0;
  if (!text.empty()) EXPECT_EQ(document->GetText(0, text.data(), document->GetLength(), &copied), S_OK);
  return text;
}

// What reading the file whole and decoding it gives: the text the streamed load must match.
std::wstring Decoded(const Bytes& bytes, HRESULT* hr) {
  wchar_t* text = nullptr;
  UINT32 length = 0;
  *hr = DecodeText(bytes.data(), static_cast<UINT32>(bytes.size()), &text, &length);
  // On failure the result is empty; free runs either way, and free of a null pointer does nothing.
  std::wstring result = SUCCEEDED(*hr) ? std::wstring(text, length) : std::wstring();
  free(text);
  return result;
}

// Each repeat ends three lines (one with \r\n, two with \n), which the large-text test counts on.
// With malformed set, the bad run follows repeats 3, 10, 17 and so on; 40 repeats get six of them.
Bytes Utf8Body(int repeats, bool malformed = false) {
  // ASCII, 2-, 3- and 4-byte sequences, line ends of both kinds, and if asked an invalid run.
  const char piece[] = "let \xC3\xA9t\xC3\xA9 = \"\xE2\x82\xAC \xF0\x9F\x98\x80\";\r\n\tx\nmore end\n";
  const char bad[] = "\xFF\xC3(\xE2\x82 end\n";
  Bytes body;
  for (int i = 0; i < repeats; ++i) {
    body.insert(body.end(), piece, piece + sizeof(piece) - 1);
    if (malformed && i % 7 == 3) body.insert(body.end(), bad, bad + sizeof(bad) - 1);
  }
  return body;
}

Bytes Utf16Body(int repeats, bool bigEndian) {
  // The emoji is written as its surrogate pair, two units, so a read can split the pair.
  const wchar_t piece[] = L"h\x00E9llo \xD83D\xDE00 \x20AC\r\nline two\n";
  Bytes body;
  for (int i = 0; i < repeats; ++i)
    for (size_t k = 0; k + 1 < sizeof(piece) / sizeof(wchar_t); ++k) {
      BYTE low = static_cast<BYTE>(piece[k] & 0xFF);
      BYTE high = static_cast<BYTE>(piece[k] >> 8);
      body.push_back(bigEndian ? high : low);
      body.push_back(bigEndian ? low : high);
    }
  return body;
}

// The mark is taken by value and the body appended, so the result is the mark followed by the
// body.
Bytes With(Bytes mark, const Bytes& body) {
  mark.insert(mark.end(), body.begin(), body.end());
  return mark;
}

class StreamTextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ScrivelRegisterClass(), S_OK);
    host = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    RECT rect = {0, 0, 380, 260};
    ASSERT_EQ(ScrivelCreateEditor(host, &rect, 4, false, false, &editor), S_OK);
  }
  void TearDown() override {
    if (editor) editor->Release();
    if (host) DestroyWindow(host);
    ScrivelUnregisterClass();
  }
  HWND host = nullptr;
  IEditorControl* editor = nullptr;
  TempFolder folder{L"stream_text"};
};

}  // namespace

TEST_F(StreamTextFileTest, EveryEncodingGivesWhatDecodeTextGives) {
  struct STREAM_CASE {
    const char* name;
    Bytes bytes;
  };
  const STREAM_CASE cases[] = {
      {"empty", {}},
      {"ANSI without a mark", {'a', 'b', 0xE9, '\r', '\n', 'c'}},
      {"UTF-8 mark only", {0xEF, 0xBB, 0xBF}},
      {"UTF-8", With({0xEF, 0xBB, 0xBF}, Utf8Body(40))},
      {"UTF-8 with malformed bytes", With({0xEF, 0xBB, 0xBF}, Utf8Body(40, true))},
      {"UTF-8 ending inside a sequence", With({0xEF, 0xBB, 0xBF}, With(Utf8Body(3), {0xF0, 0x9F, 0x98}))},
      {"UTF-16 LE mark only", {0xFF, 0xFE}},
      {"UTF-16 LE", With({0xFF, 0xFE}, Utf16Body(40, false))},
      {"UTF-16 BE", With({0xFE, 0xFF}, Utf16Body(40, true))},
      {"two bytes of a UTF-8 mark", {0xEF, 0xBB}},
  };
  // Reads as small as 16 bytes cut every kind of sequence somewhere.
  const DWORD chunks[] = {16, 17, 61, 1u << 20};
  std::wstring path = folder.Path(L"script.vantra");
  for (const STREAM_CASE& c : cases) {
    HRESULT expectedResult = S_OK;
    std::wstring expected = Decoded(c.bytes, &expectedResult);
    ASSERT_EQ(expectedResult, S_OK) << c.name;
    WriteBytes(path, c.bytes);
    for (DWORD chunk : chunks) {
      SCOPED_TRACE(testing::Message() << c.name << ", reads of " << chunk);
      // Text set beforehand makes a load that kept old text fail the comparison.
      editor->SetText(L"before", 6);
      ASSERT_EQ(StreamTextFileIntoEditor(path.c_str(), editor, chunk), S_OK);
      ASSERT_EQ(EditorText(editor), expected);
      // A load leaves nothing to undo.
      EXPECT_FALSE(editor->GetDocument()->CanUndo());
    }
  }
}

TEST_F(StreamTextFileTest, RandomBytesDecodeAsDecodeTextDecodesThem) {
  // Fragments of well-formed and malformed UTF-8 (overlong forms, encoded surrogates, values
  // past U+10FFFF, stray continuation bytes, cut sequences) in random order.
  const Bytes fragments[] = {
      {'a'}, {'\n'}, {0xC3, 0xA9}, {0xE2, 0x82, 0xAC}, {0xF0, 0x9F, 0x98, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF},
      {0xC0, 0x80}, {0xC1, 0xBF}, {0xE0, 0x80, 0x80}, {0xED, 0xA0, 0x80}, {0xF4, 0x90, 0x80, 0x80},
      {0xF8, 0x88, 0x80, 0x80, 0x80}, {0x80}, {0xBF, 0xBF}, {0xE2, 0x82}, {0xF0, 0x9F}, {0xFE}, {0xFF},
      {0xEF, 0xBB, 0xBF}, {0xC2}, {0xDF, 0xBF}, {0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}, {0xEF, 0xBF, 0xBE},
  };
  std::wstring path = folder.Path(L"random.vantra");
  // A fixed seed makes every run build the same 40 byte strings.
  unsigned seed = 12345;
  for (int round = 0; round < 40; ++round) {
    Bytes bytes = {0xEF, 0xBB, 0xBF};
    // Half of the rounds hold well-formed text only (the first six fragments and the last four).
    size_t kinds = sizeof(fragments) / sizeof(fragments[0]);
    for (int i = 0; i < 300; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Bits 16 and up of the generator pick the fragment; the low bits of this step repeat in
      // short cycles.
      size_t pick = (seed >> 16) % kinds;
      // Even rounds fold picks 6 to 19 onto the first six with pick % 6, e.g. 13 becomes 1, a
      // newline; picks 20 to 23 stay.
      if (round % 2 == 0 && pick >= 6 && pick < kinds - 4) pick %= 6;
      const Bytes& piece = fragments[pick];
      bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    HRESULT hr = S_OK;
    std::wstring expected = Decoded(bytes, &hr);
    ASSERT_EQ(hr, S_OK);
    // Well-formed text is decoded on the way in, and decoded as DecodeText decodes it.
    std::wstring direct(bytes.size(), L'\0');
    // The three mark bytes are skipped; only even rounds, which hold well-formed text alone, are
    // compared with DecodeText's result.
    long made = vantra::DecodeUtf8Units(bytes.data() + 3, bytes.size() - 3, reinterpret_cast<char16_t*>(direct.data()));
    if (round % 2 == 0) {
      ASSERT_EQ(made, static_cast<int>(expected.size())) << "round " << round;
      ASSERT_EQ(direct.substr(0, expected.size()), expected) << "round " << round;
    }
    WriteBytes(path, bytes);
    for (DWORD chunk : {16u, 61u, 4096u}) {
      ASSERT_EQ(StreamTextFileIntoEditor(path.c_str(), editor, chunk), S_OK);
      std::wstring got = EditorText(editor);
      // The first differing index is found so that a failure reports where the texts part and
      // which characters differ.
      size_t at = 0;
      while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
      // Sizes are checked first, so got[at] and expected[at] below are read only when at is inside
      // both strings.
      ASSERT_EQ(got.size(), expected.size()) << "round " << round << ", reads of " << chunk << ", first difference at " << at;
      ASSERT_EQ(at, got.size()) << "round " << round << ", reads of " << chunk << ": "
                                << std::hex << static_cast<int>(got[at]) << " for " << static_cast<int>(expected[at]);
    }
  }
}

TEST_F(StreamTextFileTest, ALargeTextFillsManyBlocksAndKeepsItsLines) {
  // More than a megabyte of characters, so that the document's storage takes several blocks.
  Bytes bytes = With({0xEF, 0xBB, 0xBF}, Utf8Body(30000));
  std::wstring path = folder.Path(L"large.vantra");
  WriteBytes(path, bytes);
  HRESULT hr = S_OK;
  std::wstring expected = Decoded(bytes, &hr);
  ASSERT_EQ(StreamTextFileIntoEditor(path.c_str(), editor, 4096), S_OK);
  ASSERT_EQ(EditorText(editor), expected);
  IEditorDocument* document = editor->GetDocument();
  // Three line ends per repeat, plus the empty line after the final newline: 90001 lines.
  EXPECT_EQ(document->GetLineCount(), 3 * 30000 + 1);
  EXPECT_TRUE(document->UsesCrLf());
  INT64 lastStart = document->LineStart(document->GetLineCount() - 1);
  // The text ends with a newline, so the last line starts at the very end.
  EXPECT_EQ(lastStart, static_cast<INT64>(expected.size()));
  EXPECT_EQ(document->LineStart(3), static_cast<INT64>(expected.find(L'\n', expected.find(L'\n', expected.find(L'\n') + 1) + 1) + 1));
}

TEST_F(StreamTextFileTest, AFailureLeavesTheEditorAsItWas) {
  struct FAILING_CASE {
    const char* name;
    const wchar_t* file;
    Bytes bytes;
    HRESULT expected;
  };
  const FAILING_CASE cases[] = {
      {"UTF-16 with an odd byte count", L"odd.vantra", With({0xFF, 0xFE}, {'a', 0, 'b'}),
       HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
      {"UTF-16 BE with one byte", L"one.vantra", {0xFE, 0xFF, 'a'}, HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
      {"missing file", L"missing.vantra", {}, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
  };
  for (const FAILING_CASE& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring path = folder.Path(c.file);
    // The missing file case writes nothing, so that path is never created.
    if (c.expected != HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) WriteBytes(path, c.bytes);
    ASSERT_EQ(editor->SetText(L"kept text", 9), S_OK);
    IEditorDocument* before = editor->GetDocument();
    // The insert marks the document modified, which the failed load must not clear.
    ASSERT_EQ(before->InsertText(0, L"x", 1), S_OK);
    EXPECT_EQ(StreamTextFileIntoEditor(path.c_str(), editor, 16), c.expected);
    // The same document object must remain, not a new one holding equal text.
    EXPECT_EQ(editor->GetDocument(), before);
    EXPECT_EQ(EditorText(editor), L"xkept text");
    EXPECT_TRUE(before->IsModified());
  }
}

TEST_F(StreamTextFileTest, TheLoaderRefusesCallsOutOfOrder) {
  IEditorTextLoader* loader = nullptr;
  ASSERT_EQ(editor->QueryInterface(IID_IEditorTextLoader, reinterpret_cast<void**>(&loader)), S_OK);
  wchar_t* space = nullptr;
  INT64 available = 0;
  // Before LoadBegin every other call is refused.
  EXPECT_EQ(loader->LoadSpace(8, &space, &available), E_UNEXPECTED);
  EXPECT_EQ(loader->LoadCommit(0), E_UNEXPECTED);
  EXPECT_EQ(loader->LoadEnd(TRUE), E_UNEXPECTED);
  ASSERT_EQ(loader->LoadBegin(10), S_OK);
  ASSERT_EQ(loader->LoadSpace(8, &space, &available), S_OK);
  ASSERT_GE(available, 8);
  // A commit larger than the space offered is refused.
  EXPECT_EQ(loader->LoadCommit(available + 1), E_INVALIDARG);
  space[0] = L'o';
  space[1] = L'k';
  ASSERT_EQ(loader->LoadCommit(2), S_OK);
  // A commit counts only against space offered by LoadSpace since the previous commit.
  EXPECT_EQ(loader->LoadCommit(1), E_INVALIDARG);  // nothing offered since
  IEditorDocument* before = editor->GetDocument();
  // Ending with FALSE discards the loaded text and keeps the current document.
  EXPECT_EQ(loader->LoadEnd(FALSE), S_FALSE);
  EXPECT_EQ(editor->GetDocument(), before);
  ASSERT_EQ(loader->LoadBegin(0), S_OK);
  ASSERT_EQ(loader->LoadSpace(1, &space, &available), S_OK);
  space[0] = L'z';
  ASSERT_EQ(loader->LoadCommit(1), S_OK);
  // Ending with TRUE puts a new document object in place of the old one.
  EXPECT_EQ(loader->LoadEnd(TRUE), S_OK);
  EXPECT_NE(editor->GetDocument(), before);
  EXPECT_EQ(EditorText(editor), L"z");
  loader->Release();
}
