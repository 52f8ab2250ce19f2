// VantraParser.dll through its ordinals, on real files: reading every encoding, the status
// callback, errors with full paths, nothing written on failure, and the definition finder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "VantraParser.h"

namespace {

class CStatus : public IVantraCompilerStatus {
 public:
  struct Error {
    HRESULT code;
    int line;
    std::wstring file;
    std::wstring message;
  };
  std::vector<std::wstring> begun;
  std::vector<Error> errors;
  std::vector<HRESULT> ended;
  unsigned maxErrors = 0;
  void STDMETHODCALLTYPE BeginFile(const wchar_t* fullPath) override { begun.push_back(fullPath); }
  void STDMETHODCALLTYPE EndCompile(HRESULT result) override { ended.push_back(result); }
  // Each string is copied into a std::wstring during the call, so the pointers the DLL passes need
  // not stay valid afterwards.
  void STDMETHODCALLTYPE ReportError(HRESULT code, int line, const wchar_t* file, const wchar_t* message) override {
    errors.push_back(Error{code, line, file, message});
  }
  HRESULT STDMETHODCALLTYPE QueryOption(unsigned int id, unsigned int* value) override {
    // Zero means no limit is offered: every id then answers E_NOTIMPL, and only a nonzero value is
    // handed out, and only for VP_OPTION_MAX_ERRORS.
    if (id != VP_OPTION_MAX_ERRORS || !maxErrors) return E_NOTIMPL;
    *value = maxErrors;
    return S_OK;
  }
};

// A stream that keeps what is written, to see that a failed compile writes nothing.
class CBytes : public ISequentialStream {
 public:
  // Every written byte is appended in order, so an empty vector after a failed compile shows that
  // nothing at all reached the stream.
  std::vector<unsigned char> bytes;
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The object lives on the test's stack, so reference counting does nothing: the fixed counts
  // keep any Release from the DLL from reaching zero.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Only writing is exercised, so a read attempt fails.
  STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Write(const void* data, ULONG count, ULONG* written) override {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    bytes.insert(bytes.end(), p, p + count);
    // The caller may pass no count pointer, and every byte is always accepted, so a compile never
    // sees a short write.
    if (written) *written = count;
    return S_OK;
  }
};

// Replaces the file with exactly these bytes, with no conversion, so each test controls the
// encoding mark and the line ends the compiler reads.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  // ASSERT_NE in a void function only ends this helper on failure; the calling test goes on.
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(f);
}

std::string Utf16(const std::wstring& text, bool bigEndian) {
  std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
  for (wchar_t c : text) {
    char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// Resolves the path against the current directory as GetFullPathNameW does. The result is the form
// the DLL is expected to pass to BeginFile and ReportError.
std::wstring Full(const std::wstring& path) {
  wchar_t buffer[MAX_PATH];
  GetFullPathNameW(path.c_str(), MAX_PATH, buffer, nullptr);
  return buffer;
}

TEST(VantraParserDll, CompilesEveryEncodingTheProgramReads) {
  TempFolder folder(L"vp_enc");
  // A non-ASCII string and a line count that would shift if a mark or line end were misread.
  const std::wstring text = L"var s = \"gr\u00FC\u00DFe\";\r\nprint(s);\r\nprint(missing);\r\n";
  struct Case {
    const wchar_t* name;
    std::string bytes;
  };
  // The five files hold one text: UTF-16 in both byte orders with CRLF, UTF-8 with a mark and
  // CRLF, UTF-8 without a mark and LF, and single bytes FC DF with bare CR. Each literal is split
  // before "e" so that it isn't read as another hex digit of \xDF or \x9F.
  const Case cases[] = {
      {L"le.vantra", Utf16(text, false)},
      {L"be.vantra", Utf16(text, true)},
      {L"bom8.vantra", "\xEF\xBB\xBFvar s = \"gr\xC3\xBC\xC3\x9F" "e\";\r\nprint(s);\r\nprint(missing);\r\n"},
      {L"utf8.vantra", "var s = \"gr\xC3\xBC\xC3\x9F" "e\";\nprint(s);\nprint(missing);\n"},
      {L"ansi.vantra", "var s = \"gr\xFC\xDF" "e\";\rprint(s);\rprint(missing);\r"},
  };
  for (const Case& c : cases) {
    std::wstring path = folder.Path(c.name);
    WriteBytes(path, c.bytes);
    CStatus status;
    CBytes out;
    EXPECT_EQ(VpCompile(path.c_str(), 0, &out, 0, &status, 0), VP_E_COMPILE) << c.name;
    ASSERT_EQ(status.errors.size(), 1u) << c.name;
    EXPECT_EQ(status.errors[0].line, 3) << c.name;
    EXPECT_EQ(status.errors[0].message, L"'missing' is not defined") << c.name;
    // The reported file must equal the GetFullPathNameW form of the path, whatever form
    // folder.Path returns.
    EXPECT_EQ(status.errors[0].file, Full(path)) << c.name;
    EXPECT_TRUE(out.bytes.empty()) << c.name;

    // Without the error the same file compiles, and the decoded string is in the byte code.
    std::string fixed = c.bytes;
    // In the single-byte and UTF-8 files "missing" appears as plain bytes. In UTF-16 each
    // character has a zero byte after it (little-endian) or before it (big-endian), so this search
    // fails and the two-byte form is built instead.
    size_t at = fixed.find("missing");
    if (at == std::string::npos) {  // UTF-16: the name is spread over two-byte units
      std::string wide;
      // The first letter of the name picks the byte order: 'b' means be.vantra. bom8.vantra also
      // starts with 'b' but never reaches this branch, because its UTF-8 bytes hold "missing" as
      // plain ASCII.
      for (char ch : std::string("missing")) wide += c.name[0] == L'b' ? std::string{'\0', ch} : std::string{ch, '\0'};
      at = fixed.find(wide);
      ASSERT_NE(at, std::string::npos);
      std::string s8;
      for (char ch : std::string("s      ")) s8 += c.name[0] == L'b' ? std::string{'\0', ch} : std::string{ch, '\0'};
      fixed.replace(at, wide.size(), s8);
    } else {
      fixed.replace(at, 7, "s      ");
    }
    WriteBytes(path, fixed);
    CStatus ok;
    CBytes code;
    EXPECT_EQ(VpCompile(path.c_str(), 0, &code, 0, &ok, 0), S_OK) << c.name;
    EXPECT_TRUE(ok.errors.empty()) << c.name;
    std::string u16 = "g\0r\0\xFC\0\xDF\0e\0";
    // The length 10 keeps the embedded zero bytes, which the constructor without a length stops
    // at: 67 00 72 00 FC 00 DF 00 65 00.
    u16 = std::string("g\0r\0\xFC\0\xDF\0e\0", 10);
    std::string bytes(code.bytes.begin(), code.bytes.end());
    // Whatever the source encoding, the byte code is expected to hold the string as UTF-16
    // little-endian, so all five decodings must yield the same five characters.
    EXPECT_NE(bytes.find(u16), std::string::npos) << c.name;
  }
}

TEST(VantraParserDll, StatusCallbacksAndIncludesWithFullPaths) {
  TempFolder folder(L"vp_inc");
  CreateDirectoryW(folder.Path(L"lib").c_str(), nullptr);
  WriteBytes(folder.Path(L"lib\\util.vantra"), "function helper(a) {\n  return a +;\n}\n");
  WriteBytes(folder.Path(L"main.vantra"), "#include \"lib/util.vantra\"\n\nprint(helper(1, 2));\nprint(undefinedName);\n");
  CStatus status;
  CBytes out;
  std::wstring main = folder.Path(L"main.vantra");
  HRESULT hr = VpCompile(main.c_str(), 0, &out, 0, &status, 0);
  EXPECT_EQ(hr, VP_E_COMPILE);
  // BeginFile comes once per file, the start file first and then the included one. Each is a full
  // path with backslashes, although the include was written with '/'.
  ASSERT_EQ(status.begun.size(), 2u);
  EXPECT_EQ(status.begun[0], Full(main));
  EXPECT_EQ(status.begun[1], Full(folder.Path(L"lib\\util.vantra")));
  // In program order: the included file's text stands at line 1 of main.
  ASSERT_EQ(status.errors.size(), 3u);
  EXPECT_EQ(status.errors[0].file, Full(folder.Path(L"lib\\util.vantra")));
  EXPECT_EQ(status.errors[0].line, 2);
  EXPECT_EQ(status.errors[1].file, Full(main));
  EXPECT_EQ(status.errors[1].line, 3);
  EXPECT_NE(status.errors[1].message.find(L"takes 1 argument but is given 2"), std::wstring::npos);
  EXPECT_EQ(status.errors[2].file, Full(main));
  EXPECT_EQ(status.errors[2].line, 4);
  // Every reported error carries VP_E_COMPILE, the same result the call returns and EndCompile
  // receives.
  for (const auto& e : status.errors) EXPECT_EQ(e.code, VP_E_COMPILE);
  ASSERT_EQ(status.ended.size(), 1u);
  EXPECT_EQ(status.ended[0], VP_E_COMPILE);
  EXPECT_TRUE(out.bytes.empty());

  // With a limit of one, QueryOption answers S_OK for VP_OPTION_MAX_ERRORS. The compile still
  // fails but reports only the first of the three errors. begun and ended keep the first run's
  // entries and are not checked again.
  status.maxErrors = 1;
  status.errors.clear();
  EXPECT_EQ(VpCompile(main.c_str(), 0, &out, 0, &status, 0), VP_E_COMPILE);
  EXPECT_EQ(status.errors.size(), 1u);
}

TEST(VantraParserDll, UnreadableFilesFailWithTheirOwnResult) {
  TempFolder folder(L"vp_missing");
  CStatus status;
  CBytes out;
  std::wstring missing = folder.Path(L"nothing.vantra");
  HRESULT hr = VpCompile(missing.c_str(), 0, &out, 0, &status, 0);
  // A missing start file returns the Win32 error as an HRESULT rather than VP_E_COMPILE. The same
  // code is reported once at the file's full path and passed to EndCompile.
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(status.errors.size(), 1u);
  EXPECT_EQ(status.errors[0].code, hr);
  EXPECT_EQ(status.errors[0].file, Full(missing));
  EXPECT_EQ(status.ended, std::vector<HRESULT>{hr});

  WriteBytes(folder.Path(L"main.vantra"), "print(1);\n#include \"gone.vantra\"\n");
  CStatus second;
  std::wstring main = folder.Path(L"main.vantra");
  EXPECT_EQ(VpCompile(main.c_str(), 0, &out, 0, &second, 0), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(second.errors.size(), 1u);
  // The missing include is reported at the including file and the line of its #include directive,
  // and the call returns the file-not-found result.
  EXPECT_EQ(second.errors[0].file, Full(main));
  EXPECT_EQ(second.errors[0].line, 2);
  // out is the same stream the first failing call got, so its emptiness covers both failures.
  EXPECT_TRUE(out.bytes.empty());
}

TEST(VantraParserDll, ExportsItsOrdinalsAndNoNames) {
  // GetModuleHandleW only finds a module already loaded into this process, so the test relies on
  // the executable having loaded VantraParser.dll.
  HMODULE dll = GetModuleHandleW(L"VantraParser.dll");
  ASSERT_TRUE(dll);
  // Each ordinal must resolve to the very function the test calls through the header.
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(1))), reinterpret_cast<void*>(&VpCompile));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(5))), reinterpret_cast<void*>(&VpFindDefinitions));
  // Lookups by name must fail for each name checked, so callers can bind these functions only by
  // ordinal.
  EXPECT_EQ(GetProcAddress(dll, "VpCompile"), nullptr);
  EXPECT_EQ(GetProcAddress(dll, "VpFindDefinitions"), nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(6))),
            reinterpret_cast<void*>(&VpFindDefinitionsInTexts));
  EXPECT_EQ(GetProcAddress(dll, "VpFindDefinitionsInTexts"), nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(7))), reinterpret_cast<void*>(&VpCompileInTexts));
  EXPECT_EQ(GetProcAddress(dll, "VpCompileInTexts"), nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(8))), reinterpret_cast<void*>(&VpCheckTexts));
  EXPECT_EQ(GetProcAddress(dll, "VpCheckTexts"), nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(9))), reinterpret_cast<void*>(&VpCompleteInTexts));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(10))), reinterpret_cast<void*>(&VpDefinitionAt));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(11))), reinterpret_cast<void*>(&VpFindReferences));
  EXPECT_EQ(GetProcAddress(dll, "VpDefinitionAt"), nullptr);
  // Ordinals 2 to 4 must not be exported.
  for (int ordinal : {2, 3, 4}) EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)), nullptr) << ordinal;
}

TEST(VantraParserDll, CompilesGivenTextsInPlaceOfFilesAndIncludesFromTheDisk) {
  TempFolder folder(L"vp_texts");
  // The starting file exists nowhere on the disk; the file it includes does.
  std::wstring main = folder.Path(L"[block].vantra");
  WriteBytes(folder.Path(L"lib.vantra"), "function twice(x) { return x * 2; }\n");
  std::wstring text = L"#include \"lib.vantra\"\nprintln(twice(21));\n";
  // A VpSourceText holds a path, the text and its length in wchar_t units, here the whole string
  // without its terminator.
  VpSourceText given = {main.c_str(), text.c_str(), unsigned(text.size())};
  CStatus status;
  CBytes out;
  // The include is resolved beside the given path and read from the disk. The result is a byte
  // code stream that begins with the "VXBC" tag.
  EXPECT_EQ(VpCompileInTexts(main.c_str(), &given, 1, &out, &status), S_OK);
  EXPECT_TRUE(status.errors.empty());
  ASSERT_GE(out.bytes.size(), 32u);
  EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.begin() + 4), "VXBC");
  EXPECT_EQ(status.ended, std::vector<HRESULT>{S_OK});

  // An error in the given text is reported at its path and line.
  std::wstring broken = L"var a = 1;\nvar b = ;\n";
  VpSourceText bad = {main.c_str(), broken.c_str(), unsigned(broken.size())};
  CStatus failed;
  CBytes none;
  EXPECT_EQ(VpCompileInTexts(main.c_str(), &bad, 1, &none, &failed), VP_E_COMPILE);
  ASSERT_FALSE(failed.errors.empty());
  EXPECT_EQ(failed.errors[0].file, Full(main));
  EXPECT_EQ(failed.errors[0].line, 2);
  EXPECT_TRUE(none.bytes.empty());

  // A null text array with a count of one, or a null start path, is E_INVALIDARG; a null stream is
  // E_POINTER.
  EXPECT_EQ(VpCompileInTexts(main.c_str(), nullptr, 1, &out, nullptr), E_INVALIDARG);
  EXPECT_EQ(VpCompileInTexts(nullptr, &given, 1, &out, nullptr), E_INVALIDARG);
  EXPECT_EQ(VpCompileInTexts(main.c_str(), &given, 1, nullptr, nullptr), E_POINTER);
}

TEST(VantraParserDll, ArgumentsAreChecked) {
  CStatus status;
  CBytes out;
  EXPECT_EQ(VpCompile(nullptr, 0, &out, 0, &status, 0), E_INVALIDARG);
  // The second argument must be zero; 1 is rejected as E_INVALIDARG.
  EXPECT_EQ(VpCompile(L"x.vantra", 1, &out, 0, &status, 0), E_INVALIDARG);
  EXPECT_EQ(VpCompile(L"x.vantra", 0, nullptr, 0, &status, 0), E_POINTER);
  // The list pointer starts at a non-null sentinel, so the test can see that a failing call sets
  // it to null rather than leaving it unchanged.
  IVantraDefinitionList* list = reinterpret_cast<IVantraDefinitionList*>(1);
  EXPECT_EQ(VpFindDefinitions(nullptr, L"x", &list), E_INVALIDARG);
  EXPECT_EQ(list, nullptr);
  // A null place for the list is E_POINTER.
  EXPECT_EQ(VpFindDefinitions(L"x.vantra", L"x", nullptr), E_POINTER);
  list = reinterpret_cast<IVantraDefinitionList*>(1);
  // Null texts with a count of one is E_INVALIDARG, and the list pointer is nulled here too.
  EXPECT_EQ(VpFindDefinitionsInTexts(L"x.vantra", L"x", nullptr, 1, &list), E_INVALIDARG);
  EXPECT_EQ(list, nullptr);
}

TEST(VantraParserDll, CompiledBytesAreWrittenOnSuccess) {
  TempFolder folder(L"vp_ok");
  std::wstring main = folder.Path(L"ok.vantra");
  WriteBytes(main, "function main(args) { println(\"hello\"); }\n");
  CStatus status;
  CBytes out;
  // A null status sink is allowed: the compile still succeeds and writes the byte code.
  EXPECT_EQ(VpCompile(main.c_str(), 0, &out, 0, nullptr, 0), S_OK);
  ASSERT_GE(out.bytes.size(), 32u);
  EXPECT_EQ(std::string(out.bytes.begin(), out.bytes.begin() + 4), "VXBC");
  // This second compile appends to the same stream. Only its EndCompile result is checked, and it
  // must be S_OK exactly once.
  EXPECT_EQ(VpCompile(main.c_str(), 0, &out, 0, &status, 0), S_OK);
  EXPECT_EQ(status.ended, std::vector<HRESULT>{S_OK});
}

// One definition as the finder reports it: the full file path, the line, and its kind, such as
// "class" or "enum member".
struct Found {
  std::wstring file;
  unsigned line;
  std::wstring type;
};

// Copies each entry out of the list VpFindDefinitions returns, then checks the list's contract. An
// index equal to Count() must be E_INVALIDARG, QueryInterface for IUnknown must work, and the
// helper's own Release must be the last one, returning zero. A failed call gives an empty vector.
std::vector<Found> Find(const std::wstring& start, const wchar_t* name) {
  IVantraDefinitionList* list = nullptr;
  std::vector<Found> found;
  HRESULT hr = VpFindDefinitions(start.c_str(), name, &list);
  EXPECT_EQ(hr, S_OK);
  if (FAILED(hr) || !list) return found;
  for (unsigned i = 0; i < list->Count(); ++i) {
    RStr file = 0;
    unsigned line = 0;
    const wchar_t* type = nullptr;
    EXPECT_EQ(list->GetDefinition(i, &file, &line, &type), S_OK);
    // The caller owns the RStr and releases it after copying. The type string is copied at once
    // and is not freed here.
    found.push_back(Found{RStrChars(file), line, type});
    RStrRelease(file);
  }
  RStr none = 0;
  unsigned line;
  const wchar_t* type;
  EXPECT_EQ(list->GetDefinition(list->Count(), &none, &line, &type), E_INVALIDARG);
  IUnknown* unknown = nullptr;
  // QueryInterface adds a reference that the matching Release gives back, so the final Release can
  // reach zero.
  EXPECT_EQ(list->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  EXPECT_EQ(list->Release(), 0u);
  return found;
}

TEST(VantraParserDll, FindsDefinitionsAcrossIncludesInSourceOrder) {
  TempFolder folder(L"vp_defs");
  CreateDirectoryW(folder.Path(L"sub").c_str(), nullptr);
  // shapes.vantra includes main.vantra again, so the two files include each other. Each definition
  // is still expected only once.
  WriteBytes(folder.Path(L"sub\\shapes.vantra"),
             "class area { }\n"
             "function area(a) { return a; }\n"
             "#include \"../main.vantra\"\n");
  WriteBytes(folder.Path(L"main.vantra"),
             "var area = 1;\n"
             "#include \"sub/shapes.vantra\"\n"
             "namespace area { }\n"
             "class CShape {\n"
             "  function area() { return 0; }\n"
             "  property area { get { return 1; } }\n"
             "  var size;\n"
             "}\n"
             "enum area { area, other }\n"
             "interface IArea { function area(); }\n"
             "function f() {\n"
             "  area: ;\n"
             "}\n"
             "extern var size;\n");
  std::wstring main = Full(folder.Path(L"main.vantra"));
  std::wstring shapes = Full(folder.Path(L"sub\\shapes.vantra"));
  std::vector<Found> found = Find(folder.Path(L"main.vantra"), L"area");
  std::vector<Found> expected = {
      {main, 1, L"variable"},     {shapes, 1, L"class"}, {shapes, 2, L"function"}, {main, 3, L"namespace"},
      {main, 5, L"method"},       {main, 6, L"property"}, {main, 9, L"enum"},       {main, 9, L"enum member"},
      {main, 10, L"method"},      {main, 12, L"label"},
  };
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(found[i].file, expected[i].file) << i;
    EXPECT_EQ(found[i].line, expected[i].line) << i;
    EXPECT_EQ(found[i].type, expected[i].type) << i;
  }
  std::vector<Found> sizes = Find(folder.Path(L"main.vantra"), L"size");
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(sizes[0].line, 7u);
  EXPECT_EQ(sizes[1].line, 14u);
  // An unknown name gives S_OK with an empty list, not an error.
  EXPECT_TRUE(Find(folder.Path(L"main.vantra"), L"nothingNamedSo").empty());
}

// An editor's unsaved text stands in for its file, in the start file and in included ones; files
// without a text are read from the disk; a path differing only in the case of a to z matches.
TEST(VantraParserDll, FindsDefinitionsInGivenTextsBeforeTheDisk) {
  TempFolder folder(L"vp_texts");
  WriteBytes(folder.Path(L"main.vantra"), "#include \"lib.vantra\"\nfunction shown() { }\n");
  WriteBytes(folder.Path(L"lib.vantra"), "function helper() { }\n");
  WriteBytes(folder.Path(L"other.vantra"), "function helper() { }\n");
  std::wstring main = Full(folder.Path(L"main.vantra"));
  std::wstring lib = Full(folder.Path(L"lib.vantra"));
  std::wstring other = Full(folder.Path(L"other.vantra"));
  std::wstring upperLib = lib;
  // Upper-cases only a to z by subtracting 32, so 'c' (99) becomes 'C' (67). The drive letter,
  // separators and all other characters stay as they are.
  for (wchar_t& c : upperLib) c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
  const std::wstring editedMain = L"#include \"lib.vantra\"\n\n\nfunction shown() { }\nfunction typed() { }";
  const std::wstring editedLib = L"\n\nfunction helper() { }\n";
  struct Case {
    std::vector<VpSourceText> texts;
    const wchar_t* name;
    std::vector<std::pair<std::wstring, unsigned>> expected;
  } cases[] = {
      {{}, L"shown", {{main, 2}}},
      {{}, L"typed", {}},
      {{{main.c_str(), editedMain.c_str(), static_cast<unsigned>(editedMain.size())}}, L"shown", {{main, 4}}},
      {{{main.c_str(), editedMain.c_str(), static_cast<unsigned>(editedMain.size())}}, L"typed", {{main, 5}}},
      // Only `length` characters count: the text is cut before "typed".
      {{{main.c_str(), editedMain.c_str(), static_cast<unsigned>(editedMain.find(L"function typed"))}}, L"typed", {}},
      {{{upperLib.c_str(), editedLib.c_str(), static_cast<unsigned>(editedLib.size())}}, L"helper", {{lib, 3}}},
      {{{other.c_str(), L"", 0}}, L"helper", {{lib, 1}}},
  };
  for (const Case& c : cases) {
    IVantraDefinitionList* list = nullptr;
    // Every lookup starts from main.vantra. With no texts the count is zero, and data() of the
    // empty vector may be null.
    ASSERT_EQ(VpFindDefinitionsInTexts(main.c_str(), c.name, c.texts.data(), static_cast<unsigned>(c.texts.size()),
                                       &list),
              S_OK)
        << c.name;
    // The list must hold exactly the expected entries, in the expected order.
    ASSERT_EQ(list->Count(), c.expected.size()) << c.name;
    for (unsigned i = 0; i < list->Count(); ++i) {
      RStr file = 0;
      unsigned line = 0;
      const wchar_t* type = nullptr;
      ASSERT_EQ(list->GetDefinition(i, &file, &line, &type), S_OK);
      EXPECT_EQ(std::wstring(RStrChars(file)), c.expected[i].first) << c.name;
      EXPECT_EQ(line, c.expected[i].second) << c.name;
      RStrRelease(file);
    }
    list->Release();
  }
}

TEST(VantraParserDll, FindsDefinitionsInBrokenCode) {
  TempFolder folder(L"vp_broken");
  WriteBytes(folder.Path(L"b.vantra"),
             "function first( {\n"
             "  var x = ;\n"
             "class Half {\n"
             "  function method(a { return \"unterminated; }\n"
             "function target() {\n"
             "  if (x\n"
             "}\n"
             "function target2() { target(; }\n");
  // The file has unclosed parentheses and braces, empty expressions and an unterminated string,
  // yet definitions must still be found.
  std::wstring path = Full(folder.Path(L"b.vantra"));
  std::vector<Found> found = Find(path, L"target");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].line, 5u);
  EXPECT_EQ(found[0].file, path);
  std::vector<Found> half = Find(path, L"Half");
  ASSERT_EQ(half.size(), 1u);
  // Half is still reported as a class, although its body never closes.
  EXPECT_EQ(half[0].type, L"class");
  EXPECT_EQ(Find(path, L"target2").size(), 1u);
}

TEST(VantraParserDll, DefinitionsOfAnUnreadableStartFileFail) {
  IVantraDefinitionList* list = reinterpret_cast<IVantraDefinitionList*>(1);
  // A start file in a missing folder returns ERROR_PATH_NOT_FOUND as an HRESULT rather than an
  // empty list, and the list pointer is set to null.
  EXPECT_EQ(VpFindDefinitions(L"C:\\no\\such\\folder\\x.vantra", L"x", &list), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(list, nullptr);
}

}  // namespace

// The check an editor runs while the user types: unsaved texts stand in for their files, every
// error comes back, nothing is written anywhere.
TEST(VantraParserDll, CheckReportsEveryErrorOfTheUnsavedTexts) {
  TempFolder folder(L"vp_check");
  WriteBytes(folder.Path(L"main.vantra"), "#include \"lib.vantra\"\nprintln(helper());\n");
  WriteBytes(folder.Path(L"lib.vantra"), "function helper() { return 1; }\n");
  std::wstring main = Full(folder.Path(L"main.vantra"));
  std::wstring lib = Full(folder.Path(L"lib.vantra"));
  // Syntax errors are all reported; names are resolved only in a program without them.
  const std::wstring brokenMain = L"#include \"lib.vantra\"\nprintln(helper());\nvar a = ;\nvar b = ;\n";
  const std::wstring unknownNames = L"#include \"lib.vantra\"\nprintln(missing);\nprintln(alsoMissing);\n";
  const std::wstring brokenLib = L"function helper() { return 1; }\nvar c = ;\n";
  const std::wstring fixedMain = L"#include \"lib.vantra\"\nvar a = helper();\nprintln(a);\n";
  // The VpSourceText only points into the given strings, so they must outlive the check. All
  // bodies here are constants declared before the loop.
  auto text = [](const std::wstring& path, const std::wstring& body) {
    return VpSourceText{path.c_str(), body.c_str(), static_cast<unsigned>(body.size())};
  };
  // Each case has the texts that stand in for files, the expected result and the expected errors.
  // unknownNames has no syntax errors, so both unknown names come back. "both" gathers the errors
  // of two files in one call.
  struct Case {
    const char* what;
    std::vector<VpSourceText> texts;
    HRESULT result;
    std::vector<std::pair<std::wstring, int>> errors;  // file and line, in any order
  } cases[] = {
      {"the files on the disk", {}, S_OK, {}},
      {"an unsaved text with two syntax errors", {text(main, brokenMain)}, VP_E_COMPILE, {{main, 3}, {main, 4}}},
      {"an unsaved text with two unknown names", {text(main, unknownNames)}, VP_E_COMPILE, {{main, 2}, {main, 3}}},
      {"an unsaved included file", {text(lib, brokenLib)}, VP_E_COMPILE, {{lib, 2}}},
      {"both", {text(main, brokenMain), text(lib, brokenLib)}, VP_E_COMPILE, {{main, 3}, {main, 4}, {lib, 2}}},
      {"the errors fixed", {text(main, fixedMain)}, S_OK, {}},
  };
  for (const Case& c : cases) {
    CStatus status;
    EXPECT_EQ(VpCheckTexts(main.c_str(), c.texts.data(), static_cast<unsigned>(c.texts.size()), &status), c.result)
        << c.what;
    std::vector<std::pair<std::wstring, int>> got;
    for (const CStatus::Error& e : status.errors) {
      EXPECT_EQ(e.code, VP_E_COMPILE) << c.what;
      EXPECT_FALSE(e.message.empty()) << c.what;
      got.push_back({e.file, e.line});
    }
    // Sorting both sides compares errors as a set of file and line, so the order they are reported
    // in doesn't matter.
    std::sort(got.begin(), got.end());
    std::vector<std::pair<std::wstring, int>> expected = c.errors;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.what;
    EXPECT_EQ(status.ended, std::vector<HRESULT>{c.result}) << c.what;
    // BeginFile runs for main and lib in every case, whether each came from a text or from the
    // disk.
    EXPECT_EQ(status.begun.size(), 2u) << c.what;
  }
  // The files on the disk were only read.
  CStatus again;
  // After all the cases the files on the disk still check cleanly, which shows that no text was
  // written over them.
  EXPECT_EQ(VpCheckTexts(main.c_str(), nullptr, 0, &again), S_OK);
}

TEST(VantraParserDll, CheckStopsAtTheErrorLimitAndRejectsBadArguments) {
  TempFolder folder(L"vp_check_limit");
  // This file is never written to the disk; it exists only as the given text.
  std::wstring main = Full(folder.Path(L"many.vantra"));
  std::wstring text;
  // Thirty lines, each with its own undefined name, give one error per line.
  for (int i = 0; i < 30; ++i) text += L"println(undefined" + std::to_wstring(i) + L");\n";
  VpSourceText source = {main.c_str(), text.c_str(), static_cast<unsigned>(text.size())};
  CStatus limited;
  // With a limit of 5, reporting stops after five errors. Without a limit QueryOption answers
  // E_NOTIMPL, and all thirty come back.
  limited.maxErrors = 5;
  EXPECT_EQ(VpCheckTexts(main.c_str(), &source, 1, &limited), VP_E_COMPILE);
  EXPECT_EQ(limited.errors.size(), 5u);
  CStatus all;
  EXPECT_EQ(VpCheckTexts(main.c_str(), &source, 1, &all), VP_E_COMPILE);
  EXPECT_EQ(all.errors.size(), 30u);
  // A start file that exists neither as a text nor on the disk is an error of its own.
  CStatus missing;
  // Only a failure is required, not a particular code, together with exactly one reported error.
  EXPECT_TRUE(FAILED(VpCheckTexts(Full(folder.Path(L"absent.vantra")).c_str(), nullptr, 0, &missing)));
  EXPECT_EQ(missing.errors.size(), 1u);
  // A null start path, or a null array with a nonzero count, is E_INVALIDARG. A null status is
  // allowed, and the result still reflects the text's errors.
  EXPECT_EQ(VpCheckTexts(nullptr, nullptr, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(VpCheckTexts(main.c_str(), nullptr, 1, nullptr), E_INVALIDARG);
  EXPECT_EQ(VpCheckTexts(main.c_str(), &source, 1, nullptr), VP_E_COMPILE);
}
