/*
 * These tests drive the project window's commands through Exec and QueryStatus on projects opened
 * from JSON in the fixture folder, then check the file table, the tree and the saved project file.
 * ItemOf maps a relative path to the tree item of its table entry, ExecOnItem passes that item to
 * Exec inside a VARIANT, and SavedText reads the saved file back after its first three bytes. A
 * command that changes nothing is expected to return S_FALSE and not write the file; the tests
 * show this by deleting the file first and checking that it does not come back.
 */
#include <string>
#include "ProjectFixture.h"
#include "resource.h"

namespace {

class ProjectCommandsTest : public ProjectFixture {
 protected:
  // A linear scan that compares entry names exactly and case-sensitively; when no name matches it
  // returns nullptr, and that null is passed on to Exec as it is.
  HTREEITEM ItemOf(const wchar_t* relative) {
    for (int64_t i = 0; i < project->FileTable().entries.count; ++i) {
      auto& entry = project->FileTable().entries.data[i];
      if (wcscmp(RStrChars(entry.name), relative) == 0) return static_cast<CProjectFile*>(entry.value)->treeItem;
    }
    return nullptr;
  }
  HRESULT ExecOnItem(DWORD command, HTREEITEM item) {
    VARIANT input;
    VariantInit(&input);
    // The tree item's handle goes into llVal as a 64-bit integer, with vt set to 24.
    input.vt = 24;
    input.llVal = reinterpret_cast<LONGLONG>(item);
    return project->Exec(nullptr, command, 0, &input, nullptr);
  }
  std::string SavedText(const std::wstring& path) {
    auto bytes = ReadFile(path);
    // Skips the first three bytes, which the UTF-8 saves in the document tests show to be the byte
    // order mark; a file of three bytes or fewer gives an empty string.
    return bytes.size() > 3 ? std::string(bytes.begin() + 3, bytes.end()) : std::string();
  }
};

TEST_F(ProjectCommandsTest, SetDefaultMovesTheFlagAndSaves) {
  std::wstring path = WriteUtf8(L"p.vtproj", "{\"files\": [{\"path\": \"a\", \"default\": true}, {\"path\": \"b\"}]}");
  ASSERT_EQ(S_OK, OpenProject(path));
  ASSERT_EQ(S_OK, ExecOnItem(IDM_SET_DEFAULT, ItemOf(L"b")));
  EXPECT_STREQ(L"b", RStrChars(project->FindDefaultFile()->path));
  std::string text = SavedText(path);
  size_t flag = text.find("\"default\"");
  ASSERT_NE(std::string::npos, flag);
  // The first and last matches are the same only when the key appears exactly once.
  EXPECT_EQ(flag, text.rfind("\"default\""));
  EXPECT_LT(text.find("\"b\""), flag);  // the flag travels with b, the last file

  // Choosing the default file again changes and writes nothing.
  DeleteFileW(path.c_str());
  EXPECT_EQ(S_FALSE, ExecOnItem(IDM_SET_DEFAULT, ItemOf(L"b")));
  // The file deleted above has not come back, so nothing was written.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
  EXPECT_EQ(S_FALSE, ExecOnItem(IDM_SET_DEFAULT, project->RootItem()));  // the root has no file
}

// Each case reopens the same two-default project. Choosing a, which is already marked, still
// returns S_OK because b's mark has to be cleared; b and c behave the same way.
TEST_F(ProjectCommandsTest, SetDefaultLeavesTheChosenFileTheOnlyDefault) {
  // A hand-edited project that marks two files; each choice must end with exactly one default.
  const struct {
    const wchar_t* chosen;
    HRESULT result;
  } cases[] = {{L"b", S_OK}, {L"a", S_OK}, {L"c", S_OK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.chosen)));
    std::wstring path = WriteUtf8(
        L"two.vtproj", "{\"files\": [{\"path\": \"a\", \"default\": true}, {\"path\": \"b\", \"default\": true}, {\"path\": \"c\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
    ASSERT_EQ(c.result, ExecOnItem(IDM_SET_DEFAULT, ItemOf(c.chosen)));
    for (int64_t i = 0; i < project->FileTable().entries.count; ++i) {
      CProjectFile* file = static_cast<CProjectFile*>(project->FileTable().entries.data[i].value);
      // Every file's flag must equal whether its path is the chosen one, so exactly one file is
      // marked.
      EXPECT_EQ(wcscmp(RStrChars(file->path), c.chosen) == 0, file->isDefault) << RStrChars(file->path);
    }
    std::string text = SavedText(path);
    size_t flag = text.find("\"default\"");
    ASSERT_NE(std::string::npos, flag) << text;
    EXPECT_EQ(flag, text.rfind("\"default\"")) << text;
    // The quoted name is built from the first character alone, which works because every path here
    // is one letter long.
    std::string quoted = "\"" + std::string(1, static_cast<char>(c.chosen[0])) + "\"";
    EXPECT_LT(text.find(quoted), flag);
    // The first closing brace after the chosen path ends that file's object, so the flag falling
    // between the path and that brace puts it inside the object.
    EXPECT_GT(text.find("}", text.find(quoted)), flag) << "the flag sits in the chosen file's object";
    CloseProject();
  }
  // With one default, choosing it again still changes and writes nothing.
  std::wstring path = WriteUtf8(L"one.vtproj", "{\"files\": [{\"path\": \"a\", \"default\": true}, {\"path\": \"b\"}]}");
  ASSERT_EQ(S_OK, OpenProject(path));
  DeleteFileW(path.c_str());
  EXPECT_EQ(S_FALSE, ExecOnItem(IDM_SET_DEFAULT, ItemOf(L"a")));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(path.c_str()));
}

// The project carries an unknown key "x", and file a also exists on disk, so the test can check
// that removing it from the project leaves the file alone.
TEST_F(ProjectCommandsTest, RemoveTakesFileOutOfTreeTableAndProjectFile) {
  std::wstring path = WriteUtf8(L"r.vtproj", "{\"files\": [{\"path\": \"a\", \"default\": true}, {\"path\": \"b\"}], \"x\": 1}");
  WriteUtf8(L"a", "keep me");
  ASSERT_EQ(S_OK, OpenProject(path));
  ASSERT_EQ(S_OK, ExecOnItem(IDM_REMOVE_FILE, ItemOf(L"a")));
  EXPECT_EQ(1, project->FileTable().entries.count);
  // The root's text is the project file's name without its extension, followed by the one file
  // left.
  EXPECT_EQ((std::vector<std::wstring>{L"r", L"b"}), TreeTexts());
  // Removing the default file leaves the project with no default at all.
  EXPECT_EQ(nullptr, project->FindDefaultFile());
  std::string text = SavedText(path);
  EXPECT_EQ(std::string::npos, text.find("\"a\""));
  EXPECT_NE(std::string::npos, text.find("\"x\""));
  auto kept = ReadFile(folder.Path(L"a"));
  // WriteUtf8 put a byte order mark before the text, and the bytes are still exactly as written.
  EXPECT_EQ(std::string("\xEF\xBB\xBFkeep me"), std::string(kept.begin(), kept.end())) << "the file itself is not touched";
}

// Each row opens a fresh project and asks about one command. cmdf is preset to 0x40, so a command
// the project does not handle shows that value unchanged, as the last row expects.
TEST_F(ProjectCommandsTest, CommandStatus) {
  const struct {
    const char* json;
    DWORD command;
    DWORD flags;
  } cases[] = {
      {"{\"files\": []}", IDM_ADD_FILE, 3},
      {"{\"files\": []}", IDM_NEW_FILE, 3},
      {"{\"files\": []}", IDM_OPTIONS, 3},
      {"{\"files\": []}", IDM_SAVE_FILE, 1},  // no tab is open
      {"{\"files\": [{\"path\": \"a\"}]}", IDM_TOGGLE_BREAKPOINT, 1},  // no file is shown
      {"{\"files\": [{\"path\": \"a\"}]}", IDM_COMPLETE_WORD, 1},  // no file is shown
      {"{\"files\": [{\"path\": \"a\"}]}", IDM_START_WITHOUT_DEBUGGING, 1},
      {"{\"files\": [{\"path\": \"a\", \"default\": true}]}", IDM_START_WITHOUT_DEBUGGING, 3},
      {"{\"files\": [{\"path\": \"a\", \"default\": true}]}", IDM_COMPILE, 3},
      {"{\"target\": \"web\", \"files\": [{\"path\": \"a\", \"default\": true}]}", IDM_COMPILE, 1},
      {"{\"files\": []}", IDM_OPEN_PROJECT, 0x40},  // not the project window's: left unchanged
  };
  for (const auto& c : cases) {
    ASSERT_EQ(S_OK, OpenProject(WriteUtf8(L"s.vtproj", c.json)));
    OLECMD command{c.command, 0x40};
    ASSERT_EQ(S_OK, project->QueryStatus(nullptr, 1, &command, nullptr));
    EXPECT_EQ(c.flags, command.cmdf) << c.json << " " << c.command;
    CloseProject();
  }
}

TEST_F(ProjectCommandsTest, UnknownCommandsAreNotImplemented) {
  ASSERT_EQ(S_OK, OpenProject(WriteUtf8(L"u.vtproj", "{\"files\": []}")));
  // 12345 is simply an id that no command uses; the three named ids are left to be handled
  // elsewhere, so they get E_NOTIMPL too.
  for (DWORD command : {IDM_OPEN_PROJECT, IDM_CLOSE_PROJECT, IDM_FIND_DEFINITION, 12345})
    EXPECT_EQ(E_NOTIMPL, project->Exec(nullptr, command, 0, nullptr, nullptr)) << command;
}

// FileFromTreeItem maps a tree item back to its file and gives nullptr for the root; the tree
// shows only the last part of the path, without sub.
TEST_F(ProjectCommandsTest, FileFromTreeItem) {
  ASSERT_EQ(S_OK, OpenProject(WriteUtf8(L"f.vtproj", "{\"files\": [{\"path\": \"sub\\\\x.vantra\"}]}")));
  CProjectFile* file = project->FileFromTreeItem(ItemOf(L"sub\\x.vantra"));
  ASSERT_NE(nullptr, file);
  EXPECT_STREQ(L"sub\\x.vantra", RStrChars(file->path));
  EXPECT_EQ(nullptr, project->FileFromTreeItem(project->RootItem()));
  EXPECT_EQ((std::vector<std::wstring>{L"f", L"x.vantra"}), TreeTexts());
}

}  // namespace
