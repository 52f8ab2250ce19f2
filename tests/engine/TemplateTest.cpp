// Compiled programs: the templates filled with byte code and arguments as Compile fills them,
// run as processes.
#include <gtest/gtest.h>

#include "EngineProcess.h"
#include "TAssembler.h"

namespace vantra {
namespace {

// The numbers passed as the last operand of OP_CALLB to call println, len, join, input and the
// JSON parser.
constexpr unsigned kPrintln = 58, kLen = 0, kJoin = 78, kInput = 89, kJsonParse = 96;

// main(args) { println(join(args, ",")); return len(args); }
std::vector<uint8_t> ArgsProgram() {
  TAssembler a;
  uint32_t mainFn = a.AddFunction(u"main", 1, 6);
  TFunction& m = a.functions[mainFn];
  // Each call here finds its arguments in the registers just after its first operand and leaves
  // its result there: join reads args from 3 and "," from 4 and writes the text to 2.
  m.Op(OP_MOVE, 3, 0).OpX(OP_LOADK, 4, 0, a.Str(u",")).Op(OP_CALLB, 2, 2, kJoin);
  m.Op(OP_MOVE, 2, 2).Op(OP_MOVE, 3, 2).Op(OP_CALLB, 2, 1, kPrintln);
  m.Op(OP_MOVE, 3, 0).Op(OP_CALLB, 2, 1, kLen).Op(OP_RETURN, 2);
  a.mainFunction = mainFn;
  // The top-level chunk only returns null, so everything printed comes from main.
  a.Chunk().Op(OP_RETNULL);
  return a.Build();
}

// Builds a program in the bin folder (beside Dovrix.dll) under a name of the test's own.
class CProgramFile {
 public:
  CProgramFile(const wchar_t* templateName, const wchar_t* name, const std::vector<uint8_t>& code,
               const wchar_t* args)
      : path_(BinFolder() + name) {
    // The outcome is kept so each test can assert on made() before running the file.
    made_ = MakeProgram(templateName, path_, code, args);
  }
  // The built file is deleted even when the test fails.
  ~CProgramFile() { DeleteFileW(path_.c_str()); }
  bool made() const { return made_; }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  bool made_;
};

TEST(Template, EmbeddedArgumentsComeFirstThenTheCommandLine) {
  CProgramFile program(L"VRXT.BIN", L"template_args_test.exe", ArgsProgram(),
                       L"\"C:\\src\\prog.vantra\" one \"two words\"");
  ASSERT_TRUE(program.made());
  TProcessResult r = RunProcess(program.path(), L"three \"four five\"");
  ASSERT_TRUE(r.started);
  EXPECT_EQ("one,two words,three,four five\n", r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(4u, r.exitCode);
}

TEST(Template, WithoutArgsResourceUsesTheCommandLineOnly) {
  CProgramFile program(L"VRXT.BIN", L"template_noargs_test.exe", ArgsProgram(), nullptr);
  ASSERT_TRUE(program.made());
  // With no ARGS resource, x is the only argument, so one line is printed and the exit code is 1.
  TProcessResult r = RunProcess(program.path(), L"x");
  EXPECT_EQ("x\n", r.out);
  EXPECT_EQ(1u, r.exitCode);
}

struct BadResourceCase { const char* what; std::vector<uint8_t> code; DWORD exitCode; const char* message; };

class TemplateRefusesTest : public ::testing::TestWithParam<BadResourceCase> {};

TEST_P(TemplateRefusesTest, SaysWhatIsWrongAndFails) {
  const BadResourceCase& c = GetParam();
  CProgramFile program(L"VRXT.BIN", L"template_bad_test.exe", c.code, L"\"C:\\p.vantra\"");
  ASSERT_TRUE(program.made()) << c.what;
  TProcessResult r = RunProcess(program.path(), L"");
  ASSERT_TRUE(r.started);
  EXPECT_EQ(c.exitCode, r.exitCode) << c.what;
  EXPECT_NE(std::string::npos, r.err.find(c.message)) << c.what << ": " << r.err;
  EXPECT_EQ("", r.out);
}

std::vector<uint8_t> Truncated() {
  std::vector<uint8_t> code = ArgsProgram();
  // Dropping the last eight bytes leaves byte code the program must refuse with exit code 3.
  code.resize(code.size() - 8);
  return code;
}

// Empty code makes MakeProgram write no VXB resource, which gives exit code 2; bytes that are not
// byte code and truncated code both give 3.
INSTANTIATE_TEST_SUITE_P(Cases, TemplateRefusesTest, ::testing::Values(
    BadResourceCase{"no byte code", {}, 2, "\"VXB\" resource 101 is missing"},
    BadResourceCase{"not byte code", {'M', 'Z', 0, 0, 1, 2, 3, 4}, 3, "invalid byte code"},
    BadResourceCase{"truncated", Truncated(), 3, "invalid byte code"}));

TEST(Template, UncaughtErrorReportsMessageFileLineAndExitsWithOne) {
  TAssembler a;
  uint32_t f = a.AddFunction(u"divide", 0, 3);
  a.functions[f].Line(7).LoadI(0, 1).LoadI(1, 0).Op(OP_DIV, 2, 0, 1).Op(OP_RETURN, 2);
  a.Chunk().Line(2).OpX(OP_CALLF, 0, 0, f).Op(OP_RETNULL);
  CProgramFile program(L"VRXT.BIN", L"template_error_test.exe", a.Build(), L"\"C:\\p.vantra\"");
  ASSERT_TRUE(program.made());
  TProcessResult r = RunProcess(program.path(), L"");
  EXPECT_EQ(1u, r.exitCode);
  EXPECT_EQ("Uncaught exception: division by zero\n"
            "    at C:\\test\\prog.vantra(7) in divide\n"
            "    at C:\\test\\prog.vantra(2) in <chunk>\n",
            r.err);
}

TEST(Template, WritesUtf8AndReadsInputLines) {
  TAssembler a;
  TFunction& f = a.Chunk();
  // Two input calls read one line each into registers 0 and 1; the expected output shows the first
  // line's CRLF removed.
  f.Op(OP_CALLB, 0, 0, kInput).Op(OP_CALLB, 1, 0, kInput);
  // println gets four values from registers 3 to 6: the é€ prefix, the first line, "|", and the
  // second line, all written as UTF-8.
  f.OpX(OP_LOADK, 3, 0, a.Str(u"\u00e9\u20ac ")).Op(OP_MOVE, 4, 0).OpX(OP_LOADK, 5, 0, a.Str(u"|"));
  f.Op(OP_MOVE, 6, 1).Op(OP_CALLB, 2, 4, kPrintln).Op(OP_RETNULL);
  CProgramFile program(L"VRXT.BIN", L"template_io_test.exe", a.Build(), L"\"C:\\p.vantra\"");
  ASSERT_TRUE(program.made());
  TProcessResult r = RunProcess(program.path(), L"", "first line\r\nsecond \xc3\xbc\n");
  EXPECT_EQ("\xc3\xa9\xe2\x82\xac first line|second \xc3\xbc\n", r.out);
  EXPECT_EQ(0u, r.exitCode);
}

TEST(Template, JsonParseGoesThroughDovrix) {
  TAssembler a;
  TFunction& f = a.Chunk();
  f.OpX(OP_LOADK, 1, 0, a.Str(u"{\"a\": [1, 2.5, \"x\\n\", true, null], \"b\": {}}"));
  f.Op(OP_CALLB, 0, 1, kJsonParse).Op(OP_MOVE, 1, 0).Op(OP_CALLB, 0, 1, kPrintln);
  // The trailing comma makes the second text invalid JSON; Line(5) tags the call so the error
  // names prog.vantra(5), and the program exits with 1.
  f.OpX(OP_LOADK, 1, 0, a.Str(u"{\"a\": 1,}")).Line(5).Op(OP_CALLB, 0, 1, kJsonParse).Op(OP_RETNULL);
  CProgramFile program(L"VRXT.BIN", L"template_json_test.exe", a.Build(), L"\"C:\\p.vantra\"");
  ASSERT_TRUE(program.made());
  TProcessResult r = RunProcess(program.path(), L"");
  EXPECT_EQ("{\"a\":[1,2.5,\"x\\n\",true,null],\"b\":{}}\n", r.out);
  EXPECT_NE(std::string::npos, r.err.find("JSONParse: not valid JSON text")) << r.err;
  EXPECT_NE(std::string::npos, r.err.find("prog.vantra(5)")) << r.err;
  EXPECT_EQ(1u, r.exitCode);
}

TEST(Template, ExternFunctionOfADllIsBoundAndCalled) {
  TAssembler a;
  // Two globals bind kernel32.dll exports: the first exists, so its result converted to bool
  // prints true; the second does not, and calling it throws "not a function".
  a.globals.push_back({u"GetCurrentProcessId", 2, u"kernel32.dll"});
  a.globals.push_back({u"NoSuchExport", 2, u"kernel32.dll"});
  TFunction& f = a.Chunk();
  f.OpX(OP_GETGLOBAL, 1, 0, 0).Op(OP_CALL, 1, 0).Op(OP_CONV, 2, 1, CONV_BOOL).Op(OP_CALLB, 1, 1, kPrintln);
  f.Line(3).OpX(OP_GETGLOBAL, 1, 0, 1).Op(OP_CALL, 1, 0).Op(OP_RETNULL);
  CProgramFile program(L"VRXT.BIN", L"template_extern_test.exe", a.Build(), L"\"C:\\p.vantra\"");
  ASSERT_TRUE(program.made());
  TProcessResult r = RunProcess(program.path(), L"");
  EXPECT_EQ("true\n", r.out);
  EXPECT_NE(std::string::npos, r.err.find("Uncaught exception: not a function")) << r.err;
}

}  // namespace
}  // namespace vantra
