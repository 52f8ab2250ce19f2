// Go to definition (ordinal 10) and find references (ordinal 11) through the DLL, on files on
// disk with one of them replaced by an unsaved text: each case names a place by a word and which
// of its occurrences in a file, and the declaration or the uses it must lead to.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "VantraParser.h"

namespace {

void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

const char kLib[] =
    "var total = 0;\n"                                        // 1
    "class Shape {\n"                                         // 2
    "  var name = \"shape\";\n"                               // 3
    "  function area() { return 0; }\n"                       // 4
    "  function describe() { return name + area(); }\n"      // 5
    "}\n"                                                     // 6
    "class Square : Shape {\n"                                // 7
    "  var side = 1;\n"                                       // 8
    "  function Square(s) { side = s; }\n"                    // 9
    "  function area() { return side * side; }\n"            // 10
    "}\n"                                                     // 11
    "function helper(value) {\n"                              // 12
    "  return value + total;\n"                               // 13
    "}\n";                                                    // 14

// The main file as the editor holds it, unsaved: the disk copy says something else.
const char kMain[] =
    "#include \"lib.vantra\"\n"                                           // 1
    "function sum(items) {\n"                                             // 2
    "  var subtotal = 0;\n"                                               // 3
    "  for (var item : items) {\n"                                        // 4
    "    subtotal = subtotal + item;\n"                                   // 5
    "  }\n"                                                               // 6
    "  var total = subtotal;\n"                                           // 7
    "  var add = function(x) { subtotal = subtotal + x; return total; };\n"  // 8
    "  try { helper(1); } catch (e) { print(e); }\n"                      // 9
    "  {\n"                                                               // 10
    "    var subtotal = 5;\n"                                             // 11
    "    print(subtotal);\n"                                              // 12
    "  }\n"                                                               // 13
    "  return subtotal;\n"                                                // 14
    "}\n"                                                                 // 15
    "function shapes() {\n"                                               // 16
    "  var s = new Square(2);\n"                                          // 17
    "  var n = s.name;\n"                                                 // 18
    "  s.area();\n"                                                       // 19
    "  var plain = new Shape();\n"                                        // 20
    "  plain.area();\n"                                                   // 21
    "  unknown.area();\n"                                                 // 22
    "  return total;\n"                                                   // 23
    "}\n";                                                                // 24

const char kOther[] =
    "#include \"lib.vantra\"\n"
    "function other() { var total = 1; return helper(total) + total; }\n";

const char kPage[] =
    "<%@ Language=\"VantraScript\" %>\n"
    "<!--#include file=\"lib.vantra\"-->\n"
    "<% var count = helper(2); %>\n"
    "<p><%= count + total %></p>\n";

struct Place {
  const char* file;
  const char* word;
  int occurrence;  // from 1, counted as whole words in the file's text
};

class NavigateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteText(dir.Path(L"lib.vantra"), kLib);
    WriteText(dir.Path(L"main.vantra"), "function sum() { }\n");
    WriteText(dir.Path(L"other.vantra"), kOther);
    WriteText(dir.Path(L"page.asp"), kPage);
    mainText = Wide(kMain);
    mainPath = dir.Path(L"main.vantra");
    texts.push_back(VpSourceText{mainPath.c_str(), mainText.c_str(), static_cast<unsigned>(mainText.size())});
    for (const wchar_t* name : {L"main.vantra", L"other.vantra", L"page.asp"}) project.push_back(dir.Path(name));
    for (const std::wstring& p : project) files.push_back(p.c_str());
  }

  std::string TextOf(const char* file) const {
    std::string name = file;
    if (name == "main.vantra") return kMain;
    if (name == "lib.vantra") return kLib;
    if (name == "other.vantra") return kOther;
    return kPage;
  }

  // Line and column (from 1) of a word's n-th whole-word occurrence.
  void Locate(const Place& p, unsigned* line, unsigned* column) const {
    std::string text = TextOf(p.file);
    std::string word = p.word;
    int seen = 0;
    *line = *column = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      auto isName = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; };
      if ((at > 0 && isName(text[at - 1])) || (at + word.size() < text.size() && isName(text[at + word.size()]))) continue;
      if (++seen != p.occurrence) continue;
      size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
      lineStart = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
      *line = 1;
      for (size_t i = 0; i < lineStart; ++i) *line += text[i] == '\n';
      *column = static_cast<unsigned>(at - lineStart + 1);
      return;
    }
    ADD_FAILURE() << p.word << " #" << p.occurrence << " not in " << p.file;
  }

  std::wstring PathOf(const char* file) const { return dir.Path(Wide(file).c_str()); }

  // "file:line" of each definition ordinal 10 gives.
  std::vector<std::string> Definitions(const Place& at) {
    unsigned line, column;
    Locate(at, &line, &column);
    IVantraDefinitionList* list = nullptr;
    std::vector<std::string> out;
    HRESULT hr = VpDefinitionAt(PathOf(at.file).c_str(), line, column, files.data(), static_cast<unsigned>(files.size()),
                                texts.data(), static_cast<unsigned>(texts.size()), &list);
    EXPECT_EQ(hr, S_OK);
    return FAILED(hr) ? out : Read(list);
  }

  // "file:line" of each definition in a list, which is released.
  static std::vector<std::string> Read(IVantraDefinitionList* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (unsigned i = 0; i < list->Count(); ++i) {
      RStr file = 0;
      unsigned defLine = 0;
      const wchar_t* type = nullptr;
      EXPECT_EQ(list->GetDefinition(i, &file, &defLine, &type), S_OK);
      out.push_back(ShortName(RStrChars(file)) + ":" + std::to_string(defLine));
      RStrRelease(file);
    }
    list->Release();
    return out;
  }

  // "file:line:column" of each use ordinal 11 gives.
  std::vector<std::string> References(const Place& at) {
    unsigned line, column;
    Locate(at, &line, &column);
    IVantraReferenceList* list = nullptr;
    std::vector<std::string> out;
    HRESULT hr = VpFindReferences(PathOf(at.file).c_str(), line, column, files.data(), static_cast<unsigned>(files.size()),
                                  texts.data(), static_cast<unsigned>(texts.size()), &list);
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr) || !list) return out;
    for (unsigned i = 0; i < list->Count(); ++i) {
      const wchar_t* file = nullptr;
      const wchar_t* lineText = nullptr;
      unsigned refLine = 0, refColumn = 0, length = 0;
      EXPECT_EQ(list->GetReference(i, &file, &refLine, &refColumn, &length, &lineText), S_OK);
      std::wstring text = lineText;
      EXPECT_LT(refColumn - 1 + length, text.size() + 1);
      out.push_back(ShortName(file) + ":" + std::to_string(refLine) + ":" + std::to_string(refColumn));
    }
    list->Release();
    return out;
  }

  // The expected "file:line:column" of a word's occurrences.
  std::vector<std::string> Occurrences(const char* file, const char* word, std::initializer_list<int> which) const {
    std::vector<std::string> out;
    for (int n : which) {
      unsigned line, column;
      Locate(Place{file, word, n}, &line, &column);
      out.push_back(std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column));
    }
    return out;
  }

  static std::string ShortName(const std::wstring& path) {
    std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
    return std::string(name.begin(), name.end());
  }

  TempFolder dir{L"vpnav"};
  std::wstring mainText;
  std::wstring mainPath;
  std::vector<VpSourceText> texts;
  std::vector<std::wstring> project;
  std::vector<const wchar_t*> files;
};

TEST_F(NavigateTest, DefinitionFollowsScopes) {
  struct Case {
    Place at;
    std::vector<std::string> expected;
  } cases[] = {
      {{"main.vantra", "subtotal", 2}, {"main.vantra:3"}},   // a local, not the unsaved file's disk text
      {{"main.vantra", "subtotal", 6}, {"main.vantra:3"}},   // a closure sees the enclosing local
      {{"main.vantra", "subtotal", 8}, {"main.vantra:11"}},  // the inner block's own subtotal
      {{"main.vantra", "subtotal", 9}, {"main.vantra:3"}},   // the block has ended
      {{"main.vantra", "item", 2}, {"main.vantra:4"}},       // loop variable
      {{"main.vantra", "items", 2}, {"main.vantra:2"}},      // parameter
      {{"main.vantra", "x", 2}, {"main.vantra:8"}},          // a lambda's parameter
      {{"main.vantra", "e", 2}, {"main.vantra:9"}},          // catch variable
      {{"main.vantra", "total", 2}, {"main.vantra:7"}},      // the local hides the global ...
      {{"main.vantra", "total", 3}, {"lib.vantra:1"}},       // ... only in its own function
      {{"main.vantra", "helper", 1}, {"lib.vantra:12"}},     // a global function in an included file
      {{"main.vantra", "Square", 1}, {"lib.vantra:7"}},      // new C
      {{"main.vantra", "name", 1}, {"lib.vantra:3"}},        // an inherited field through `new Square`
      {{"main.vantra", "area", 1}, {"lib.vantra:10"}},       // Square's own area
      {{"main.vantra", "area", 2}, {"lib.vantra:4"}},        // Shape's area
      {{"main.vantra", "area", 3}, {"lib.vantra:4", "lib.vantra:10"}},  // class unknown: by name
      {{"lib.vantra", "name", 2}, {"lib.vantra:3"}},         // a bare member inside a method
      {{"lib.vantra", "side", 2}, {"lib.vantra:8"}},
      {{"lib.vantra", "Shape", 2}, {"lib.vantra:2"}},        // a base class
      {{"lib.vantra", "value", 2}, {"lib.vantra:12"}},
      {{"other.vantra", "total", 2}, {"other.vantra:2"}},
      {{"page.asp", "count", 2}, {"page.asp:3"}},            // a page's script blocks
      {{"page.asp", "total", 1}, {"lib.vantra:1"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Definitions(c.at), c.expected) << c.at.file << " " << c.at.word << " #" << c.at.occurrence;
}

TEST_F(NavigateTest, ReferencesAreUsesOfTheSameSymbolAcrossTheProject) {
  struct Case {
    Place at;
    std::vector<std::vector<std::string>> parts;  // concatenated, in the list's order
  } cases[] = {
      // The outer local: its own uses and the closure's, not the inner block's.
      {{"main.vantra", "subtotal", 1}, {Occurrences("main.vantra", "subtotal", {1, 2, 3, 4, 5, 6, 9})}},
      {{"main.vantra", "subtotal", 7}, {Occurrences("main.vantra", "subtotal", {7, 8})}},
      // The global total: in lib, in the page and in main's second function, never a local
      // total. The file asked about comes first, then the project's files in their order.
      {{"lib.vantra", "total", 1},
       {Occurrences("lib.vantra", "total", {1, 2}), Occurrences("main.vantra", "total", {3}),
        Occurrences("page.asp", "total", {1})}},
      {{"other.vantra", "total", 2}, {Occurrences("other.vantra", "total", {1, 2, 3})}},
      {{"lib.vantra", "helper", 1},
       {Occurrences("lib.vantra", "helper", {1}), Occurrences("main.vantra", "helper", {1}),
        Occurrences("other.vantra", "helper", {1}), Occurrences("page.asp", "helper", {1})}},
      // Shape.area: its declaration, the bare call in describe and the call on a known Shape.
      {{"lib.vantra", "area", 1}, {Occurrences("lib.vantra", "area", {1, 2}), Occurrences("main.vantra", "area", {2})}},
      {{"main.vantra", "area", 1}, {Occurrences("main.vantra", "area", {1}), Occurrences("lib.vantra", "area", {3})}},
      // A class: its declaration, its constructor and each `new`.
      {{"lib.vantra", "Square", 1}, {Occurrences("lib.vantra", "Square", {1, 2}), Occurrences("main.vantra", "Square", {1})}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const auto& part : c.parts) expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(References(c.at), expected) << c.at.file << " " << c.at.word << " #" << c.at.occurrence;
  }
}

// A global declared in two files is not one place: every definition is listed, as by name.
TEST_F(NavigateTest, AGlobalDeclaredTwiceListsBoth) {
  WriteText(dir.Path(L"twice.vantra"), "#include \"lib.vantra\"\nfunction helper() { }\nhelper();\n");
  const std::wstring twice = dir.Path(L"twice.vantra");
  IVantraDefinitionList* defs = nullptr;
  ASSERT_EQ(VpDefinitionAt(twice.c_str(), 3, 1, nullptr, 0, nullptr, 0, &defs), S_OK);
  EXPECT_EQ(Read(defs), (std::vector<std::string>{"lib.vantra:12", "twice.vantra:2"}));
}

TEST_F(NavigateTest, NothingKnownGivesEmptyLists) {
  // A member of an unknown object, a keyword, a built-in, a place past the end of a line.
  for (const Place& p : {Place{"main.vantra", "unknown", 1}, Place{"main.vantra", "print", 1}})
    EXPECT_TRUE(References(p).empty()) << p.word;
  IVantraReferenceList* refs = nullptr;
  ASSERT_EQ(VpFindReferences(mainPath.c_str(), 2, 500, nullptr, 0, texts.data(), 1, &refs), S_OK);
  EXPECT_EQ(refs->Count(), 0u);
  refs->Release();
  IVantraDefinitionList* defs = nullptr;
  ASSERT_EQ(VpDefinitionAt(mainPath.c_str(), 400, 1, nullptr, 0, texts.data(), 1, &defs), S_OK);
  EXPECT_EQ(defs->Count(), 0u);
  defs->Release();
}

TEST_F(NavigateTest, BadArgumentsAndUnreadableFilesFail) {
  IVantraDefinitionList* defs = reinterpret_cast<IVantraDefinitionList*>(1);
  IVantraReferenceList* refs = reinterpret_cast<IVantraReferenceList*>(1);
  const wchar_t* main = mainPath.c_str();
  EXPECT_EQ(VpDefinitionAt(main, 1, 1, nullptr, 0, nullptr, 0, nullptr), E_POINTER);
  EXPECT_EQ(VpFindReferences(main, 1, 1, nullptr, 0, nullptr, 0, nullptr), E_POINTER);
  EXPECT_EQ(VpDefinitionAt(nullptr, 1, 1, nullptr, 0, nullptr, 0, &defs), E_INVALIDARG);
  EXPECT_EQ(defs, nullptr);
  EXPECT_EQ(VpDefinitionAt(main, 0, 1, nullptr, 0, nullptr, 0, &defs), E_INVALIDARG);
  EXPECT_EQ(VpFindReferences(main, 1, 0, nullptr, 0, nullptr, 0, &refs), E_INVALIDARG);
  EXPECT_EQ(refs, nullptr);
  EXPECT_EQ(VpFindReferences(main, 1, 1, nullptr, 2, nullptr, 0, &refs), E_INVALIDARG);
  EXPECT_EQ(VpDefinitionAt(main, 1, 1, nullptr, 0, nullptr, 3, &defs), E_INVALIDARG);
  const std::wstring missing = dir.Path(L"missing.vantra");
  EXPECT_EQ(VpFindReferences(missing.c_str(), 1, 1, nullptr, 0, nullptr, 0, &refs), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(VpDefinitionAt(missing.c_str(), 1, 1, nullptr, 0, nullptr, 0, &defs), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // A project file that is gone is passed over; the rest is still searched.
  const wchar_t* withMissing[] = {missing.c_str(), files[1]};
  ASSERT_EQ(VpFindReferences(dir.Path(L"lib.vantra").c_str(), 12, 10, withMissing, 2, nullptr, 0, &refs), S_OK);
  EXPECT_EQ(refs->Count(), 2u);  // helper in lib and in other; main was not given
  refs->Release();
}

TEST_F(NavigateTest, BrokenAndHalfTypedCodeNeverCrashes) {
  const char* broken[] = {
      "function f(a { var x = a. ; x.",
      "class C : C { function m() { this.m().q.r; } }\nvar c = new C(); c.m",
      "class A : B { }\nclass B : A { }\nfunction g() { var a = new A(); a.z; }",
      "namespace N.M { function h() { return N.M.h; } }\nvar q = N.M.h();",
      "for (var i : [1,2]) { try { } catch (e) { } } e; i;",
      "<% var",
  };
  for (const char* text : broken) {
    std::wstring wide = Wide(text);
    VpSourceText given{mainPath.c_str(), wide.c_str(), static_cast<unsigned>(wide.size())};
    for (unsigned line = 1; line <= 3; ++line)
      for (unsigned column = 1; column <= wide.size() + 2; column += 3) {
        IVantraReferenceList* refs = nullptr;
        ASSERT_EQ(VpFindReferences(mainPath.c_str(), line, column, nullptr, 0, &given, 1, &refs), S_OK) << text;
        refs->Release();
        IVantraDefinitionList* defs = nullptr;
        ASSERT_EQ(VpDefinitionAt(mainPath.c_str(), line, column, nullptr, 0, &given, 1, &defs), S_OK) << text;
        defs->Release();
      }
  }
}

TEST(VantraParserDllOrdinals, NavigationIsExportedByOrdinalOnly) {
  HMODULE dll = GetModuleHandleW(L"VantraParser.dll");
  ASSERT_TRUE(dll);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(10))), reinterpret_cast<void*>(&VpDefinitionAt));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(11))), reinterpret_cast<void*>(&VpFindReferences));
  EXPECT_EQ(GetProcAddress(dll, "VpDefinitionAt"), nullptr);
  EXPECT_EQ(GetProcAddress(dll, "VpFindReferences"), nullptr);
}

}  // namespace
