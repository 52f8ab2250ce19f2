// Scripts compiled by VantraParser.dll and run by VRX.exe, as a user runs them: the engine's own
// fixtures, every example of the language document and the sample programs, each compared with
// what it says it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "FileBytes.h"
#include "EngineProcess.h"
#include "TempFolder.h"

namespace {

// The source tree as Wine sees it: the Unix root is drive Z.
std::wstring SourcePath(const std::string& relative) {
  // Each byte of the Unix path becomes one wide character unchanged: with a source folder of
  // /src/vt and docs/x.md the result is Z:\src\vt\docs\x.md.
  std::string unix = std::string(VT_SOURCE_DIR) + "/" + relative;
  std::wstring path = L"Z:";
  for (char c : unix) path.push_back(c == '/' ? L'\\' : wchar_t(static_cast<unsigned char>(c)));
  return path;
}

// The "// > " lines of a script: what it prints, one line each.
std::string ExpectedOutput(const std::string& source) {
  std::istringstream lines(source);
  std::string line, out;
  while (std::getline(lines, line)) {
    // The carriage return is stripped so files with CRLF line ends compare the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only lines that begin exactly with the five characters "// > " count, and what follows them
    // is one output line: "// > 3" expects "3\n".
    if (line.compare(0, 5, "// > ") == 0) out += line.substr(5) + "\n";
  }
  return out;
}

TProcessResult RunVrx(const std::wstring& script, const std::wstring& args = L"",
                      const std::string& input = std::string()) {
  // The script path is quoted and the arguments are appended as they are, so a case can carry its
  // own quoting.
  return RunProcess(BinFolder() + L"VRX.exe", L"\"" + script + L"\" " + args, input);
}

// One row per fixture: its command-line arguments, its standard input, the exit code it must end
// with, and text standard error must contain.
struct ScriptCase {
  const char* file;
  const wchar_t* args;
  const char* input;
  DWORD exitCode;
  const char* errorText;  // expected in standard error ("" for nothing)
};

class FixtureTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(FixtureTest, PrintsWhatItSaysAndEndsAsExpected) {
  const ScriptCase& c = GetParam();
  std::wstring path = SourcePath(std::string("tests/engine/scripts/") + c.file);
  std::string source = FileBytes(path);
  ASSERT_FALSE(source.empty()) << c.file;
  // The variable is set in this process and inherited by the child, then cleared so later tests
  // run without a limit; runaway.vantra expects the 64 MB in its message.
  SetEnvironmentVariableW(L"VANTRA_MEMORY_LIMIT_MB", L"64");
  TProcessResult r = RunVrx(path, c.args, c.input);
  SetEnvironmentVariableW(L"VANTRA_MEMORY_LIMIT_MB", nullptr);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(ExpectedOutput(source), r.out) << c.file << "\n" << r.err;
  EXPECT_EQ(c.exitCode, r.exitCode) << c.file << "\n" << r.err;
  // Non-empty error text only has to appear somewhere in standard error; an empty one requires
  // standard error to be empty.
  if (*c.errorText) EXPECT_NE(std::string::npos, r.err.find(c.errorText)) << c.file << ": " << r.err;
  else EXPECT_EQ("", r.err) << c.file;
}

// bigexit.vantra expects 2147483647, the largest positive 32-bit value, and syntax.vantra checks
// only the file and line prefix of its message.
INSTANTIATE_TEST_SUITE_P(Scripts, FixtureTest, ::testing::Values(
    ScriptCase{"fibers.vantra", L"", "", 0, ""},
    ScriptCase{"errors.vantra", L"", "", 0, ""},
    ScriptCase{"division.vantra", L"", "", 0, ""},
    ScriptCase{"mapdelete.vantra", L"", "", 0, ""},
    ScriptCase{"callbacks.vantra", L"", "", 0, ""},
    ScriptCase{"numbers.vantra", L"", "", 0, ""},
    ScriptCase{"cycles.vantra", L"", "", 0, ""},
    ScriptCase{"garbage.vantra", L"", "", 0, ""},
    ScriptCase{"membercache.vantra", L"", "", 0, ""},
    ScriptCase{"loops.vantra", L"", "", 0, ""},
    ScriptCase{"bigexit.vantra", L"", "", 2147483647, ""},
    ScriptCase{"includes.vantra", L"", "", 0, ""},
    ScriptCase{"prefixargs.vantra", L"", "", 0, ""},
    ScriptCase{"qualified.vantra", L"", "", 0, ""},
    ScriptCase{"finally.vantra", L"", "", 0, ""},
    ScriptCase{"defaults.vantra", L"", "", 0, ""},
    ScriptCase{"varargs.vantra", L"", "", 0, ""},
    ScriptCase{"innerfunctions.vantra", L"", "", 0, ""},
    ScriptCase{"stringmethods.vantra", L"", "", 0, ""},
    ScriptCase{"process.vantra", L"", "", 7, "to standard error\n"},
    ScriptCase{"args.vantra", L"x \"y z\"", "Ann\r\nsecond\n", 42, ""},
    ScriptCase{"uncaught.vantra", L"", "", 1,
               "Uncaught exception: index out of range\n"
               "    at " VT_SCRIPTS_WIN "\\uncaught.vantra(4) in inner\n"
               "    at " VT_SCRIPTS_WIN "\\uncaught.vantra(7) in outer\n"
               "    at " VT_SCRIPTS_WIN "\\uncaught.vantra(11) in main\n"},
    ScriptCase{"innertrace.vantra", L"", "", 1,
               "Uncaught exception: index out of range\n"
               "    at " VT_SCRIPTS_WIN "\\innertrace.vantra(5) in outer.check\n"
               "    at " VT_SCRIPTS_WIN "\\innertrace.vantra(7) in outer\n"
               "    at " VT_SCRIPTS_WIN "\\innertrace.vantra(10) in <chunk>\n"},
    ScriptCase{"runaway.vantra", L"", "", 1,
               "Uncaught exception: out of memory: the script went over its allocation limit of 64 MB\n"
               "    at " VT_SCRIPTS_WIN "\\runaway.vantra(5) in main\n"},
    ScriptCase{"syntax.vantra", L"", "", 2,
               VT_SCRIPTS_WIN "\\syntax.vantra(3): "}));

// Every ```vantra block of the language document followed by an ```output block.
TEST(LanguageDocument, EveryExamplePrintsWhatTheDocumentSays) {
  std::string doc = FileBytes(SourcePath("docs/vantrascript.md"));
  ASSERT_FALSE(doc.empty());
  std::istringstream lines(doc);
  std::string line, code, output, pending;
  // kText is outside any block, kCode inside a vantra block, and kOutput inside an output block.
  enum { kText, kCode, kOutput } state = kText;
  bool havePending = false;
  int examples = 0;
  TempFolder folder(L"vrx_docs");
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (state == kText) {
      // An output block counts only right after a code block with nothing but blank lines between;
      // any other non-blank text drops the pending code.
      if (line == "```vantra") { state = kCode; code.clear(); }
      else if (line == "```output" && havePending) { state = kOutput; output.clear(); }
      else if (!line.empty()) havePending = false;
      continue;
    }
    // Every line up to the closing fence is collected into the code or the output of the open
    // block.
    if (line != "```") {
      (state == kCode ? code : output) += line + "\n";
      continue;
    }
    if (state == kCode) {
      // A closed code block waits for its output block; a second code block before one replaces
      // it.
      pending = code;
      havePending = true;
    } else {
      // Each example gets its own file, numbered by the count of examples run so far.
      std::wstring path = folder.Path((L"example" + std::to_wstring(examples) + L".vantra").c_str());
      HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      DWORD written;
      WriteFile(f, pending.data(), DWORD(pending.size()), &written, nullptr);
      CloseHandle(f);
      TProcessResult r = RunVrx(path);
      EXPECT_EQ(output, r.out) << "example " << examples << ":\n" << pending << r.err;
      EXPECT_EQ(0u, r.exitCode) << pending;
      ++examples;
      havePending = false;
    }
    state = kText;
  }
  // Fails if the scan found fewer than nine pairs, which would mean examples were silently
  // skipped.
  EXPECT_GE(examples, 9);
}

TEST(Examples, EverySampleProgramPrintsWhatItsCommentSays) {
  const char* samples[] = {"hello.vantra", "control.vantra", "functions.vantra", "classes.vantra",
                           "geometry.vantra", "collections.vantra"};
  for (const char* name : samples) {
    std::wstring path = SourcePath(std::string("examples/") + name);
    std::string source = FileBytes(path);
    ASSERT_FALSE(source.empty()) << name;
    std::string expected = ExpectedOutput(source);
    // A sample with no "// > " lines would pass trivially, so an empty expectation is a failure.
    ASSERT_FALSE(expected.empty()) << name;
    TProcessResult r = RunVrx(path);
    EXPECT_EQ(expected, r.out) << name << "\n" << r.err;
    EXPECT_EQ(0u, r.exitCode) << name;
  }
}

// VANTRA_GC_STATS=1 adds one line on standard error: the collections that the script's garbage
// caused, and a longest pause that is part of the total.
TEST(CollectorStats, ReportedOnStandardErrorWhenAsked) {
  std::wstring path = SourcePath("tests/engine/scripts/garbage.vantra");
  SetEnvironmentVariableW(L"VANTRA_GC_STATS", L"1");
  TProcessResult r = RunVrx(path);
  SetEnvironmentVariableW(L"VANTRA_GC_STATS", nullptr);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(ExpectedOutput(FileBytes(path)), r.out);
  unsigned collections = 0;
  double longest = -1, total = -1;
  // All three fields must be read, so the line has to match this format from its first character.
  ASSERT_EQ(3, sscanf(r.err.c_str(), "gc: %u collections, longest pause %lf ms, total %lf ms",
                      &collections, &longest, &total)) << r.err;
  EXPECT_GE(collections, 2u);
  EXPECT_GE(longest, 0.0);
  // Both figures are rounded, so the longest pause may exceed the printed total by up to 0.1 ms.
  EXPECT_LE(longest, total + 0.1);  // the total is printed to one decimal
  EXPECT_EQ(0u, r.exitCode);
}

}  // namespace
