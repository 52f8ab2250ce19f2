// The language document's examples, the sample programs and the web-service starter page all
// compile; every example says what it prints.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "BuiltinSignatures.h"
#include "BuiltinTable.h"
#include "Completion.h"
#include "Opcodes.h"
#include "TempFolder.h"
#include "VantraParser.h"
#include "VpTestSupport.h"

namespace {

// The source tree as Wine sees it: the Unix root is drive Z.
std::wstring SourcePath(const char* relative) {
  // Each '/' becomes '\\' and each byte is widened on its own, so a byte above 127 becomes a code
  // unit of the same value rather than a decoded character. For example, "/src" and "docs/x.md"
  // give "Z:\\src\\docs\\x.md".
  std::string unix = std::string(VT_SOURCE_DIR) + "/" + relative;
  std::wstring path = L"Z:";
  for (char c : unix) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return path;
}

// Gathers each error as a "file(line) - message" line, only to print when an assertion fails. The
// other callbacks do nothing, and no option is offered.
class CErrors : public IVantraCompilerStatus {
 public:
  std::wstring text;
  void STDMETHODCALLTYPE BeginFile(const wchar_t*) override {}
  void STDMETHODCALLTYPE EndCompile(HRESULT) override {}
  void STDMETHODCALLTYPE ReportError(HRESULT, int line, const wchar_t* file, const wchar_t* message) override {
    text += std::wstring(file) + L"(" + std::to_wstring(line) + L") - " + message + L"\n";
  }
  HRESULT STDMETHODCALLTYPE QueryOption(unsigned int, unsigned int*) override { return E_NOTIMPL; }
};

// Counts the written bytes without keeping them. Like the other stack streams it uses fixed
// reference counts, and it offers no interfaces.
class CSink : public ISequentialStream {
 public:
  size_t size = 0;
  STDMETHODIMP QueryInterface(REFIID, void** out) override { *out = nullptr; return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Write(const void*, ULONG count, ULONG* written) override {
    size += count;
    if (written) *written = count;
    return S_OK;
  }
};

// Keeps ASCII and turns every other character into '?'. The result is used for gtest messages and
// for the narrow path std::ifstream takes.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s.push_back(c < 128 ? static_cast<char>(c) : '?');
  return s;
}

TEST(VantraDocs, EveryCodeBlockOfTheLanguageDocumentCompilesAndSaysWhatItPrints) {
  std::string doc = FileBytes(SourcePath("docs/vantrascript.md"));
  ASSERT_FALSE(doc.empty());
  std::istringstream lines(doc);
  std::string line;
  std::vector<std::string> blocks;
  std::vector<bool> hasOutput;
  std::string current;
  // kText is outside any fence, kCode is inside a ```vantra block, and kOther is inside any other
  // fence, whose lines are skipped.
  enum { kText, kCode, kOther } state = kText;
  // Set when a vantra block closes. The next fence opening decides whether that block is followed
  // by its output, and any non-blank text line in between clears it. For example, a block, a blank
  // line, then ```output marks it; a sentence between them leaves it false.
  bool expectOutput = false;
  while (std::getline(lines, line)) {
    // Strips the CR of CRLF line ends so that fence lines compare equal.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (state == kText) {
      if (line == "```vantra") {
        state = kCode;
        current.clear();
      } else if (line.rfind("```", 0) == 0) {
        if (expectOutput) hasOutput.back() = line == "```output";
        expectOutput = false;
        state = kOther;
      } else if (!line.empty()) {
        expectOutput = false;
      }
    } else if (line == "```") {
      // Only the end of a vantra block records a block; closing another fence just returns to
      // text.
      if (state == kCode) {
        blocks.push_back(current);
        hasOutput.push_back(false);
        expectOutput = true;
      }
      state = kText;
    } else if (state == kCode) {
      current += line + "\n";
    }
  }
  // At least eight blocks must be found, so a document whose fences the parser misses can't pass
  // with almost nothing checked.
  ASSERT_GE(blocks.size(), 8u);
  for (size_t i = 0; i < blocks.size(); ++i) {
    vptest::Result r;
    // Each block compiles on its own under the same path. rc zero counts as success; otherwise the
    // status text is shown.
    vptest::CompileText(blocks[i], &r, "/doc/example.vantra");
    EXPECT_EQ(r.rc, 0) << "block " << i << ":\n" << blocks[i] << r.status.Text();
    EXPECT_TRUE(hasOutput[i]) << "block " << i << " is not followed by its output:\n" << blocks[i];
  }
}

// Every built-in the compiler accepts is defined in the language document's built-in section.
TEST(VantraDocs, EveryBuiltInIsDocumented) {
  std::string doc = FileBytes(SourcePath("docs/vantrascript.md"));
  // Only the text from the built-in heading to the end is searched. A name passes if it appears in
  // backticks, either as `name( or as `name`.
  size_t section = doc.find("## 7. Built-in functions");
  ASSERT_NE(section, std::string::npos);
  std::string builtins = doc.substr(section);
  for (const vantra::BuiltinInfo& b : vantra::kBuiltins) {
    std::string name = vptest::N(b.name);
    bool found = builtins.find("`" + name + "(") != std::string::npos || builtins.find("`" + name + "`") != std::string::npos;
    EXPECT_TRUE(found) << name;
  }
}

// One documented item of a table's first column: `name(params)`, `a.name(params)` or a bare `name`.
struct DocItem {
  std::string receiver;  // "a" or "m" for the methods of arrays and maps
  std::string name;
  std::string params;
  bool bare;
};

// Reads table rows between the first from and the next to after it. Only rows whose first cell
// starts with a backtick count, and each backticked span in that cell is one item. For example,
// `a.slice(start, [end])` gives receiver a, name slice and params "start, [end]", while a plain
// `PI` gives a bare item.
std::vector<DocItem> DocItems(const std::string& doc, const char* from, const char* to) {
  std::vector<DocItem> items;
  size_t start = doc.find(from), end = doc.find(to, start);
  std::istringstream lines(doc.substr(start, end - start));
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 3, "| `") != 0) continue;
    std::string cell = line.substr(2, line.find('|', 2) - 2);
    // Each step skips past the closing backtick of the current span before looking for the next
    // opening one.
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', cell.find('`', open + 1) + 1)) {
      std::string text = cell.substr(open + 1, cell.find('`', open + 1) - open - 1);
      DocItem item{};
      size_t dot = text.find('.'), paren = text.find('(');
      // A dot counts as a receiver only before the first '(', so a dot inside the parameters is
      // left alone.
      if (dot != std::string::npos && dot < paren) {
        item.receiver = text.substr(0, dot);
        text = text.substr(dot + 1);
        paren = text.find('(');
      }
      item.bare = paren == std::string::npos;
      item.name = text.substr(0, paren);
      if (!item.bare) item.params = text.substr(paren + 1, text.rfind(')') - paren - 1);
      items.push_back(item);
    }
  }
  return items;
}

// Completion's parameter lists are the document's, and agree with the argument counts the
// compiler checks: "[x]" is optional, "x..." takes any number.
TEST(VantraDocs, CompletionShowsTheDocumentsParameterLists) {
  std::string doc = FileBytes(SourcePath("docs/vantrascript.md"));
  std::vector<DocItem> documented = DocItems(doc, "## 7. Built-in functions", "### 7.6");
  // The counts must match, and every built-in must find a row by name; if several rows share a
  // name, the last one wins.
  ASSERT_EQ(vantra::kBuiltinSignatureCount, vantra::kBuiltinCount);
  for (const vantra::BuiltinInfo& b : vantra::kBuiltins) {
    std::string name = vptest::N(b.name);
    const vantra::BuiltinSignature* row = nullptr;
    for (unsigned i = 0; i < vantra::kBuiltinSignatureCount; ++i)
      if (vptest::N(vantra::kBuiltinSignatures[i].name) == name) row = &vantra::kBuiltinSignatures[i];
    ASSERT_NE(row, nullptr) << name << " has no parameter list";
    // Every non-bare document item with this name must carry the row's exact parameter text; bare
    // mentions are skipped.
    for (const DocItem& item : documented)
      if (item.name == name && !item.bare) {
        EXPECT_EQ(vptest::N(row->params), item.params) << name;
      }
    std::vector<std::u16string> params;
    vantra::SplitParameterText(row->params, &params);
    // A bracketed parameter is optional, and every other one, the "..." one included, counts as
    // required. "a, [b]" gives 1 required and 2 at most. "format, values..." gives 2 required, so
    // minArgs must be 1 or 2.
    unsigned required = 0;
    bool rest = false;
    for (const auto& p : params) {
      rest = rest || p.find(u"...") != std::u16string::npos;
      if (p[0] != u'[') ++required;
    }
    if (rest) {
      // "values..." takes none or more; the table says which ("0+" or "1+").
      EXPECT_TRUE(b.minArgs == required - 1 || b.minArgs == required) << name;
      EXPECT_EQ(b.maxArgs, vantra::kBuiltinVariadic) << name;
    } else {
      EXPECT_EQ(required, b.minArgs) << name;
      EXPECT_EQ(params.size(), b.maxArgs) << name;
    }
  }
  // The method table runs from section 7.6 to the first vantra block after it, and must hold as
  // many items as the method table has entries.
  std::vector<DocItem> methods = DocItems(doc, "### 7.6", "```vantra");
  EXPECT_EQ(methods.size(), vantra::kCollectionMethodCount);
  for (const DocItem& item : methods) {
    // "a" means arrays, "s" strings and anything else maps. An entry matches when its name is
    // equal and its mask includes that kind, and every match must have the documented parameters.
    uint8_t on = item.receiver == "a" ? vantra::kOnArray : item.receiver == "s" ? vantra::kOnString : vantra::kOnMap;
    bool found = false;
    for (unsigned i = 0; i < vantra::kCollectionMethodCount; ++i) {
      const vantra::CollectionMethod& m = vantra::kCollectionMethods[i];
      if (vptest::N(m.name) != item.name || !(m.on & on)) continue;
      found = true;
      EXPECT_EQ(vptest::N(m.params), item.params) << item.name;
    }
    EXPECT_TRUE(found) << item.receiver << "." << item.name;
  }
}

// An opcode's number is the file format: the table's rows must stay in the document's order, and
// the operand forms marked +X must be the ones the code reads an X word for. A row of the
// document may name a run of opcodes ("20-24 | ADD SUB MUL DIV MOD").
TEST(VantraDocs, TheOpcodeTableIsTheDocumentsInstructionList) {
  // std::ifstream takes a narrow path, so the wide Z: path is narrowed first.
  std::ifstream in(Narrow(SourcePath("docs/bytecode.md")));
  ASSERT_TRUE(in.good());
  std::string line;
  bool inTable = false;
  unsigned next = 0;
  while (std::getline(in, line)) {
    // Rows begin after this header. The separator row is skipped, and the first line that isn't a
    // table row ends the table.
    if (line.rfind("| op | name | operands |", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable || line.rfind("|---", 0) == 0) continue;
    if (line.empty() || line[0] != '|') break;
    std::vector<std::string> cells;
    std::stringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
    ASSERT_GE(cells.size(), 3u) << line;
    // strtoul reads the first number and stops at '-', so "20-24" yields 20, which must be the
    // next opcode not yet listed.
    unsigned op = unsigned(strtoul(cells[0].c_str(), nullptr, 10));
    EXPECT_EQ(next, op) << line;
    std::stringstream names(cells[1]);
    // Each name in the second cell is the next opcode in turn. ADD SUB MUL DIV MOD under 20 checks
    // 20 to 24 and leaves next at 25.
    for (std::string name; names >> name; ++op) {
      ASSERT_LT(op, unsigned(vantra::OP_COUNT)) << line;
      EXPECT_EQ(name, vantra::kOpNames[op]) << line;
      // "+X" must be in the operands cell exactly when OpHasX is true, for every opcode of the
      // row.
      EXPECT_EQ(cells[2].find("+X") != std::string::npos, vantra::OpHasX(op)) << line;
    }
    next = op;
  }
  // The rows must reach OP_COUNT, so no opcode can be left out at the end.
  EXPECT_EQ(unsigned(vantra::OP_COUNT), next);
}

TEST(VantraDocs, TheExamplesCompileAndListTheirOutput) {
  const char* examples[] = {"hello.vantra", "control.vantra", "functions.vantra", "classes.vantra",
                            "geometry.vantra", "collections.vantra", "page.asp"};
  for (const char* name : examples) {
    std::wstring path = SourcePath((std::string("examples/") + name).c_str());
    std::string text = FileBytes(path);
    ASSERT_FALSE(text.empty()) << name;
    // Each example must carry at least one "// > " line, compile without errors, and produce more
    // than 32 bytes.
    EXPECT_NE(text.find("// > "), std::string::npos) << name;
    CErrors errors;
    CSink sink;
    EXPECT_EQ(VpCompile(path.c_str(), 0, &sink, 0, &errors, 0), S_OK) << name << "\n" << Narrow(errors.text);
    EXPECT_GT(sink.size, 32u) << name;
  }
}

TEST(VantraDocs, TheWebServiceStarterPageCompiles) {
  // The starter page is copied to default.asp in a folder of its own, so it compiles as a page
  // read from the disk.
  std::string starter = FileBytes(SourcePath("src/resources/starter115.txt"));
  ASSERT_FALSE(starter.empty());
  TempFolder folder(L"vp_starter");
  std::wstring page = folder.Path(L"default.asp");
  HANDLE f = CreateFileW(page.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written;
  WriteFile(f, starter.data(), static_cast<DWORD>(starter.size()), &written, nullptr);
  CloseHandle(f);
  CErrors errors;
  CSink sink;
  EXPECT_EQ(VpCompile(page.c_str(), 0, &sink, 0, &errors, 0), S_OK) << Narrow(errors.text);
  EXPECT_GT(sink.size, 32u);
}

}  // namespace
