/*
 * These tests open project files written in several encodings and shapes and check what the
 * project makes of them: the file table, the tree, the resolved full paths, the default file and
 * the saved form. Each case writes bytes into the fixture folder, opens them with OpenProject and
 * closes the project before the next case reopens. A failed open must leave project null and the
 * tree empty. The save test reads the file back to check its byte order mark, line ends, path
 * order, unknown keys and single default flag, then opens it again.
 */
#include <string>
#include <vector>
#include "ProjectFixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// Three paths: one beside the project written with ".\", one in a subfolder and one reached
// through "..", plus a "custom" key the program does not use.
const char kTwoFiles[] =
    "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\", \"default\": true},"
    " {\"path\": \"lib\\\\a.vantra\"}, {\"path\": \"..\\\\shared\\\\util.vantra\"}], \"custom\": [1, 2]}";

// Writes the byte order mark, then pairs each ASCII byte with a zero byte on the side the order
// needs; for example "{" becomes 7B 00 in little-endian and 00 7B in big-endian.
Bytes Utf16(const std::string& ascii, bool bigEndian) {
  Bytes bytes = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  for (char c : ascii) {
    if (bigEndian) bytes.push_back(0);
    bytes.push_back(static_cast<BYTE>(c));
    if (!bigEndian) bytes.push_back(0);
  }
  return bytes;
}

class ProjectDocumentTest : public ProjectFixture {};

TEST_F(ProjectDocumentTest, OpensInEveryEncoding) {
  std::string text = kTwoFiles;
  Bytes utf8 = {0xEF, 0xBB, 0xBF};
  utf8.insert(utf8.end(), text.begin(), text.end());
  const struct {
    const char* name;
    Bytes bytes;
  } encodings[] = {{"UTF-8", utf8},
                   {"UTF-16 LE", Utf16(text, false)},
                   {"UTF-16 BE", Utf16(text, true)},
                   {"ANSI", Bytes(text.begin(), text.end())}};
  for (const auto& e : encodings) {
    std::wstring path = WriteFile(L"demo.vtproj", e.bytes);
    ASSERT_EQ(S_OK, OpenProject(path)) << e.name;
    EXPECT_EQ(3, project->FileTable().entries.count) << e.name;
    // The tree keeps the file's order; the table is sorted.
    EXPECT_EQ((std::vector<std::wstring>{L"demo", L"main.vantra", L"a.vantra", L"util.vantra"}), TreeTexts()) << e.name;
    EXPECT_EQ(folder.Path(L"main.vantra"), FullPathOf(L".\\main.vantra"));
    EXPECT_EQ(folder.Path(L"lib\\a.vantra"), FullPathOf(L"lib\\a.vantra"));
    std::wstring parentFolder = folder.path().substr(0, folder.path().rfind(L'\\'));
    // A ".." path resolves against the folder above the project's folder.
    EXPECT_EQ(parentFolder + L"\\shared\\util.vantra", FullPathOf(L"..\\shared\\util.vantra"));
    CProjectFile* main = project->FindDefaultFile();
    ASSERT_NE(nullptr, main) << e.name;
    EXPECT_STREQ(L".\\main.vantra", RStrChars(main->path));
    CloseProject();
  }
}

struct BadProject {
  const char* name;
  Bytes bytes;
  // The name, the bytes to write and the failure expected; when it is 0, only FAILED is checked.
  HRESULT expected;  // 0: any failure
};

Bytes Ansi(const char* text) { return Bytes(text, text + strlen(text)); }

TEST_F(ProjectDocumentTest, RefusesMalformedFiles) {
  const BadProject cases[] = {
      {"not JSON", Ansi("{\"files\": [}"), 0},
      {"not an object", Ansi("[1, 2]"), 0},
      {"no files", Ansi("{\"target\": \"vrx\"}"), HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
      {"files not an array", Ansi("{\"files\": {}}"), 0},
      {"element not an object", Ansi("{\"files\": [\"a.vantra\"]}"), 0},
      {"path missing", Ansi("{\"files\": [{\"default\": true}]}"), HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
      {"path not a string", Ansi("{\"files\": [{\"path\": 3}]}"), 0},
      {"default not a boolean", Ansi("{\"files\": [{\"path\": \"a\", \"default\": \"yes\"}]}"), 0},
      {"odd UTF-16", Bytes{0xFF, 0xFE, '{', 0, '}'}, static_cast<HRESULT>(0x8007000D)},
      {"empty file", Bytes{}, 0},
  };
  for (const auto& c : cases) {
    std::wstring path = WriteFile(L"bad.vtproj", c.bytes);
    HRESULT hr = OpenProject(path);
    EXPECT_TRUE(FAILED(hr)) << c.name;
    if (c.expected) {
      EXPECT_EQ(c.expected, hr) << c.name;
    }
    // Whatever the reason for the failure, no project object is kept.
    EXPECT_EQ(nullptr, project);
    EXPECT_TRUE(TreeTexts().empty()) << c.name << ": nothing of a failed project stays in the tree";
  }
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), OpenProject(folder.Path(L"missing.vtproj")));
}

// "a" and "A" become one table entry, so paths are compared ignoring case, and the later entry's
// false flag overrides the earlier true, leaving no default. The tree keeps the first spelling.
TEST_F(ProjectDocumentTest, DuplicatePathsMergeAndLaterDefaultWins) {
  std::wstring path = WriteUtf8(L"dup.vtproj",
                                "{\"files\": [{\"path\": \"a\", \"default\": true}, {\"path\": \"A\", \"default\": false},"
                                " {\"path\": \"b\"}]}");
  ASSERT_EQ(S_OK, OpenProject(path));
  EXPECT_EQ(2, project->FileTable().entries.count);
  EXPECT_EQ(nullptr, project->FindDefaultFile());
  EXPECT_EQ((std::vector<std::wstring>{L"dup", L"a", L"b"}), TreeTexts());
}

TEST_F(ProjectDocumentTest, RootItemIsNameWithoutExtension) {
  // Only the last extension is removed, so "demo.app.vtproj" shows as "demo.app", and a name with
  // no dot is kept whole.
  for (const wchar_t* name : {L"demo.app.vtproj", L"demo"}) {
    std::wstring path = WriteUtf8(name, "{\"files\": []}");
    ASSERT_EQ(S_OK, OpenProject(path));
    std::wstring expected = name;
    if (expected.rfind(L'.') != std::wstring::npos) expected.resize(expected.rfind(L'.'));
    EXPECT_EQ(expected, TreeTexts().at(0));
    CloseProject();
  }
}

TEST_F(ProjectDocumentTest, SaveSortsFilesKeepsUnknownKeysAndMarksOnlyTheDefault) {
  std::wstring path = WriteUtf8(L"save.vtproj", kTwoFiles);
  ASSERT_EQ(S_OK, OpenProject(path));
  // The save follows UpdateFileList, and the checks below read the file back.
  ASSERT_EQ(S_OK, project->UpdateFileList());
  ASSERT_EQ(S_OK, project->SaveProject());
  Bytes bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), 3u);
  EXPECT_EQ((Bytes{0xEF, 0xBB, 0xBF}), Bytes(bytes.begin(), bytes.begin() + 3));
  std::string text(bytes.begin() + 3, bytes.end());
  EXPECT_NE(std::string::npos, text.find("\r\n"));
  EXPECT_NE(std::string::npos, text.find("\"custom\""));  // a key the program does not know survives
  // "files" in path order: "..\shared" < ".\main" ('.' sorts before '\') < "lib\a"; "default"
  // only on main.
  size_t main = text.find("\".\\\\main.vantra\""), shared = text.find("\"..\\\\shared\\\\util.vantra\""),
         lib = text.find("\"lib\\\\a.vantra\"");
  ASSERT_NE(std::string::npos, main);
  ASSERT_NE(std::string::npos, shared);
  ASSERT_NE(std::string::npos, lib);
  EXPECT_LT(shared, main);
  EXPECT_LT(main, lib);
  // One match from each end means "default" is written once.
  EXPECT_EQ(text.find("\"default\""), text.rfind("\"default\""));
  EXPECT_NE(std::string::npos, text.find("\"default\": true"));
  // The saved file opens again to the same project.
  CloseProject();
  // Reopening the saved file gives the same three files and the same default.
  ASSERT_EQ(S_OK, OpenProject(path));
  EXPECT_EQ(3, project->FileTable().entries.count);
  ASSERT_NE(nullptr, project->FindDefaultFile());
  EXPECT_STREQ(L".\\main.vantra", RStrChars(project->FindDefaultFile()->path));
}

// "web" is matched ignoring case; a target that is not a string, or no target at all, gives a
// non-web project.
TEST_F(ProjectDocumentTest, IsWebProject) {
  const struct {
    const char* json;
    bool web;
  } cases[] = {{"{\"target\": \"web\", \"files\": []}", true},
               {"{\"target\": \"WEB\", \"files\": []}", true},
               {"{\"target\": \"vrx\", \"files\": []}", false},
               {"{\"target\": 1, \"files\": []}", false},
               {"{\"files\": []}", false}};
  for (const auto& c : cases) {
    {
      // An empty web project is offered the starter page; answering No leaves it empty.
      DialogAnswer question(L"Add Web Service Script", IDNO);
      ASSERT_EQ(S_OK, OpenProject(WriteUtf8(L"web.vtproj", c.json)));
      EXPECT_EQ(c.web, question.Answered()) << c.json;
    }
    EXPECT_EQ(c.web, project->IsWebProject()) << c.json;
    // Answering No adds nothing, so the table stays empty for every case.
    EXPECT_EQ(0, project->FileTable().entries.count);
    CloseProject();
  }
}

}  // namespace
