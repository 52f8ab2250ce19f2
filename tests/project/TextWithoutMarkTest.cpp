// Files without a byte-order mark: UTF-8 ones keep their characters through open and save, ANSI
// ones are still read as ANSI.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ProjectFixture.h"

namespace {
class TextWithoutMarkTest : public ProjectFixture {
 protected:
  CProjectTab* Entry(const std::wstring& relative) {
    RStr key = 0;
    RStrCreate(static_cast<unsigned>(relative.size()), relative.c_str(), &key);
    CProjectTab* entry = nullptr;
    project->FileTable().Find(key, &entry);
    RStrRelease(key);
    return entry;
  }
  std::wstring EditorText() {
    IEditorDocument* document = project->Editor()->GetDocument();
    INT64 length = document->GetLength();
    std::wstring text(static_cast<size_t>(length), L'\0');
    INT64 copied = 0;
    if (length) document->GetText(0, &text[0], length, &copied);
    return text;
  }
  static std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }
  static std::vector<BYTE> WithMark(const std::string& text) { return Bytes("\xEF\xBB\xBF" + text); }
};

TEST_F(TextWithoutMarkTest, ScriptsOpenAndSaveWithTheirCharacters) {
  struct {
    const char* name;
    std::string bytes;     // on disk before
    std::wstring text;     // in the editor
    std::string saved;     // on disk after saving, after the mark
  } cases[] = {
      {"UTF-8, 2 bytes", "s = \"\xC3\xA9t\xC3\xA9\";", L"s = \"\u00E9t\u00E9\";", "s = \"\xC3\xA9t\xC3\xA9\";"},
      {"UTF-8, 3 and 4 bytes", "\xE2\x82\xAC \xF0\x9F\x98\x80", L"\u20AC \xD83D\xDE00", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"ANSI (cp1252)", "s = \"\xE9t\xE9\";", L"s = \"\u00E9t\u00E9\";", "s = \"\xC3\xA9t\xC3\xA9\";"},
      {"ASCII", "print(1);", L"print(1);", "print(1);"},
  };
  for (const auto& c : cases) {
    WriteFile(L"a.vantra", Bytes(c.bytes));
    WriteUtf8(L"demo.vtproj", "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\a.vantra\"}]}");
    ASSERT_EQ(S_OK, OpenProject(folder.Path(L"demo.vtproj"))) << c.name;
    ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\a.vantra"))) << c.name;
    EXPECT_EQ(c.text, EditorText()) << c.name;
    ASSERT_EQ(S_OK, project->SaveTab(0)) << c.name;
    EXPECT_EQ(WithMark(c.saved), ReadFile(folder.Path(L"a.vantra"))) << c.name;
    CloseProject();
  }
}

TEST_F(TextWithoutMarkTest, ProjectFileInUtf8WithoutMark) {
  std::wstring name = L"caf\u00E9.vantra";
  WriteFile(name.c_str(), Bytes("x = 1;"));
  // The project names the file in UTF-8 without a mark, as many editors save it.
  std::wstring project = WriteFile(
      L"demo.vtproj", Bytes("{\"target\": \"vrx\", \"args\": \"\xC3\xA9\", \"files\": [{\"path\": \".\\\\caf\xC3\xA9.vantra\"}]}"));
  ASSERT_EQ(S_OK, OpenProject(project));
  CProjectTab* entry = Entry(L".\\" + name);
  ASSERT_NE(nullptr, entry);
  ASSERT_EQ(S_OK, this->project->OpenFile(entry));
  EXPECT_EQ(L"x = 1;", EditorText());
  // Written back, the names keep their characters: é stays C3 A9, never C3 83 C2 A9.
  ASSERT_EQ(S_OK, this->project->SaveProject());
  std::vector<BYTE> saved = ReadFile(project);
  std::string text(saved.begin(), saved.end());
  EXPECT_EQ(0u, text.find("\xEF\xBB\xBF"));
  EXPECT_NE(std::string::npos, text.find("caf\xC3\xA9.vantra"));
  EXPECT_NE(std::string::npos, text.find("\"\xC3\xA9\""));
  EXPECT_EQ(std::string::npos, text.find("\xC3\x83"));
}
}  // namespace
