// Files in tabs: showing, saving, closing with the save question, adding, and the relative path.
#include <gtest/gtest.h>
#include <string>
#include "ProjectFixture.h"
#include "RegistryBackup.h"
#include "TComPtr.h"
#include "resource.h"

namespace {
class ProjectFilesTest : public ProjectFixture {
 protected:
  // A console project listing the given files, each written with its text as UTF-8.
  void OpenWith(const std::vector<std::pair<const wchar_t*, std::string>>& files) {
    std::string list;
    for (const auto& file : files) {
      WriteUtf8(file.first, file.second);
      std::wstring name = file.first;
      if (!list.empty()) list += ",";
      // Each entry is written as the escaped JSON form of .\name, the same relative key Entry
      // looks up; the name is narrowed one character at a time, so only ASCII names come through
      // unchanged.
      list += "{\"path\": \".\\\\" + std::string(name.begin(), name.end()) + "\"}";
    }
    // An empty files vector leaves list empty and gives "files": [], a project with no entries.
    std::wstring path = WriteUtf8(L"demo.vtproj", "{\"target\": \"vrx\", \"files\": [" + list + "]}");
    ASSERT_EQ(S_OK, OpenProject(path));
  }
  CProjectTab* Entry(const wchar_t* name) {
    // The table is keyed by the relative path with a leading .\, so a bare name is prefixed before
    // the lookup.
    std::wstring relative = std::wstring(L".\\") + name;
    RStr key = 0;
    RStrCreate(static_cast<unsigned>(relative.size()), relative.c_str(), &key);
    CProjectTab* entry = nullptr;
    project->FileTable().Find(key, &entry);
    // The temporary key is released after Find; entry stays null when no file has that path.
    RStrRelease(key);
    return entry;
  }
  CTabStrip* Strip() { return project->TabStrip(); }
  std::wstring EditorText() {
    IEditorDocument* document = project->Editor()->GetDocument();
    INT64 length = document->GetLength();
    std::wstring text(static_cast<size_t>(length), L'\0');
    INT64 copied = 0;
    // An empty document returns an empty string without calling GetText.
    if (length) document->GetText(0, &text[0], length, &copied);
    return text;
  }
  // Types through the editor's window, as the keyboard would.
  void Type(const std::wstring& text) {
    // Each character goes as its own WM_CHAR at the caret; right after a file opens the caret is
    // at its start, which is why typed text lands in front, as in "xprint(1);".
    for (wchar_t c : text) SendMessageW(EditorWindow(), WM_CHAR, c, 0);
  }
  // Saved files are expected to begin with the UTF-8 byte order mark EF BB BF.
  std::string Utf8(const std::string& text) { return "\xEF\xBB\xBF" + text; }
  std::string FileText(const wchar_t* name) {
    std::vector<BYTE> bytes = ReadFile(folder.Path(name));
    return std::string(bytes.begin(), bytes.end());
  }
  int64_t ActiveIndex() { return Strip()->ActiveIndex(); }
  // A negative index means no tab is active, giving null.
  CProjectTab* ActiveEntry() { return ActiveIndex() >= 0 ? Strip()->EntryAt(ActiveIndex()) : nullptr; }
};
}  // namespace

// The editor window stays disabled until a file is shown. New tabs are inserted at index 0, so
// after a then b the strip reads b, a with b active at 0.
TEST_F(ProjectFilesTest, OpeningShowsTheFileInANewActiveTab) {
  OpenWith({{L"a.vantra", "print(1);"}, {L"b.vantra", "print(2);"}});
  ASSERT_NE(nullptr, Strip());
  EXPECT_FALSE(IsWindowEnabled(EditorWindow()));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  EXPECT_EQ(L"print(1);", EditorText());
  EXPECT_TRUE(IsWindowEnabled(EditorWindow()));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"b.vantra")));
  ASSERT_EQ(2, Strip()->Count());
  EXPECT_EQ(Entry(L"b.vantra"), ActiveEntry());
  EXPECT_EQ(0, ActiveIndex());
  EXPECT_STREQ(L"b.vantra", Strip()->TabAt(0)->name.Chars());
  EXPECT_EQ(L"print(2);", EditorText());
  // Showing an open file again does not read the disk: its edits stay.
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  Type(L"x");
  // The file changes on disk while its tab is open; showing a again must keep the typed x instead
  // of reading "changed on disk".
  WriteUtf8(L"a.vantra", "changed on disk");
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"b.vantra")));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  EXPECT_EQ(2, Strip()->Count());
  EXPECT_EQ(L"xprint(1);", EditorText());
  EXPECT_TRUE(Strip()->IsModified(ActiveIndex()));
}

// gone.vantra is listed in the project but deleted before it is opened, so OpenFile returns the
// not-found error from reading it.
TEST_F(ProjectFilesTest, AFileThatCannotBeReadLeavesNoTab) {
  OpenWith({{L"a.vantra", "a"}, {L"gone.vantra", "b"}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  // The other tab has changes: the failed file must neither ask about them nor receive them.
  Type(L"1");
  DeleteFileW(folder.Path(L"gone.vantra").c_str());
  {
    DialogAnswer question(L"Save Changes?", IDYES);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), project->OpenFile(Entry(L"gone.vantra")));
    EXPECT_FALSE(question.Answered());
  }
  ASSERT_EQ(1, Strip()->Count());
  EXPECT_EQ(Entry(L"a.vantra"), ActiveEntry());
  // The typed 1 exists only in the editor: a's file still holds its original text with the mark,
  // and no file was created for the missing one.
  EXPECT_EQ(L"1a", EditorText());
  EXPECT_TRUE(Strip()->IsModified(0));
  EXPECT_TRUE(IsWindowEnabled(EditorWindow()));
  EXPECT_EQ(Utf8("a"), FileText(L"a.vantra"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Path(L"gone.vantra").c_str()));
}

// Save is reported supported but not enabled while the tab is unmodified, becomes enabled once
// typing marks it, and saving clears the mark again.
TEST_F(ProjectFilesTest, TypingMarksTheTabAndSavingWritesUtf8WithAMark) {
  OpenWith({{L"a.vantra", ""}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  OLECMD save = {IDM_SAVE_FILE, 0};
  project->QueryStatus(nullptr, 1, &save, nullptr);
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED), save.cmdf);
  Type(L"s = \"\u00e9\";");
  EXPECT_TRUE(Strip()->IsModified(0));
  project->QueryStatus(nullptr, 1, &save, nullptr);
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED), save.cmdf);
  ASSERT_EQ(S_OK, project->Exec(nullptr, IDM_SAVE_FILE, 0, nullptr, nullptr));
  EXPECT_FALSE(Strip()->IsModified(0));
  // The character typed as U+00E9 is written as its two UTF-8 bytes C3 A9 after the byte order
  // mark.
  EXPECT_EQ(Utf8("s = \"\xC3\xA9\";"), FileText(L"a.vantra"));
}

TEST_F(ProjectFilesTest, Utf16FilesAreSavedAsUtf8AndEmptyOnesAsNothing) {
  OpenWith({{L"wide.vantra", ""}, {L"empty.vantra", "x"}});
  // The file is replaced after the project opens by a UTF-16 little-endian mark FF FE followed by
  // "hi", so opening must detect that encoding.
  WriteFile(L"wide.vantra", {0xFF, 0xFE, 'h', 0, 'i', 0});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"wide.vantra")));
  EXPECT_EQ(L"hi", EditorText());
  ASSERT_EQ(S_OK, project->SaveTab(0));
  EXPECT_EQ(Utf8("hi"), FileText(L"wide.vantra"));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"empty.vantra")));
  // Delete at the caret removes the only character, x, leaving an empty document.
  SendMessageW(EditorWindow(), WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(L"", EditorText());
  ASSERT_EQ(S_OK, project->SaveTab(ActiveIndex()));
  // An empty document is written as zero bytes, without even the byte order mark.
  EXPECT_EQ("", FileText(L"empty.vantra"));
  // An index of -1, meaning no tab, saves nothing and reports S_FALSE rather than an error.
  EXPECT_EQ(S_FALSE, project->SaveTab(-1));
}

// CloseTab returns false when the user cancels and true once the tab is gone, whether the changes
// were saved or thrown away.
TEST_F(ProjectFilesTest, ClosingAModifiedTabAsksFirst) {
  OpenWith({{L"a.vantra", "one"}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  Type(L"1");
  {
    DialogAnswer cancel(L"Save Changes?", IDCANCEL);
    EXPECT_FALSE(project->CloseTab(0));
    EXPECT_TRUE(cancel.Answered());
    // The question names the file by its relative project path, .\a.vantra.
    EXPECT_EQ(L"Would you like to save changes to .\\a.vantra?", cancel.Message());
  }
  ASSERT_EQ(1, Strip()->Count());
  EXPECT_EQ(Utf8("one"), FileText(L"a.vantra"));
  {
    DialogAnswer yes(L"Save Changes?", IDYES);
    EXPECT_TRUE(project->CloseTab(0));
    EXPECT_TRUE(yes.Answered());
  }
  EXPECT_EQ(0, Strip()->Count());
  // Yes saved the typed 1 before the tab closed; closing the last tab empties and disables the
  // editor.
  EXPECT_EQ(Utf8("1one"), FileText(L"a.vantra"));
  EXPECT_FALSE(IsWindowEnabled(EditorWindow()));
  EXPECT_EQ(L"", EditorText());

  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  EXPECT_EQ(L"1one", EditorText());
  Type(L"2");
  {
    DialogAnswer no(L"Save Changes?", IDNO);
    EXPECT_TRUE(project->CloseTab(0));
    EXPECT_TRUE(no.Answered());
  }
  // No discards the typed 2, so the file keeps the text saved by the earlier Yes.
  EXPECT_EQ(Utf8("1one"), FileText(L"a.vantra"));
  // An unmodified tab closes without a question.
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  EXPECT_EQ(L"1one", EditorText());
  EXPECT_TRUE(project->CloseTab(0));
}

// Whether the save comes from closing or from the Save command, the failure is shown in an error
// box and the tab keeps its changes, so nothing typed is lost.
TEST_F(ProjectFilesTest, AFailingSaveShowsFileErrorAndKeepsTheTab) {
  OpenWith({{L"a.vantra", "one"}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  Type(L"1");
  // A read-only file cannot be replaced.
  SetFileAttributesW(folder.Path(L"a.vantra").c_str(), FILE_ATTRIBUTE_READONLY);
  {
    DialogAnswer yes(L"Save Changes?", IDYES);
    DialogAnswer error(L"File Error", IDOK);
    EXPECT_FALSE(project->CloseTab(0));
    EXPECT_TRUE(error.Answered());
    // Only the beginning of the message is fixed; the rest depends on the error code the failed
    // write returns.
    EXPECT_EQ(0u, error.Message().find(L"Failed to save file!  Error=0x8007"));
  }
  ASSERT_EQ(1, Strip()->Count());
  EXPECT_TRUE(Strip()->IsModified(0));
  EXPECT_EQ(L"1one", EditorText());
  {
    DialogAnswer error(L"File Error", IDOK);
    // Through the Save command the failure is both returned as a failed HRESULT and shown to the
    // user.
    EXPECT_TRUE(FAILED(project->Exec(nullptr, IDM_SAVE_FILE, 0, nullptr, nullptr)));
    EXPECT_TRUE(error.Answered()) << "a failed Ctrl+S is shown";
  }
  EXPECT_TRUE(Strip()->IsModified(0));
  SetFileAttributesW(folder.Path(L"a.vantra").c_str(), FILE_ATTRIBUTE_NORMAL);
  // After both failed saves the file still holds its original text.
  EXPECT_EQ(Utf8("one"), FileText(L"a.vantra"));
}

// Whichever tab closes, the tab now at its index is shown, or the one before it when the closed
// tab was last; the previously active tab is not kept, as the c, a, b case below shows.
TEST_F(ProjectFilesTest, ClosingShowsTheNeighbour) {
  OpenWith({{L"a.vantra", "a"}, {L"b.vantra", "b"}, {L"c.vantra", "c"}});
  for (const wchar_t* name : {L"a.vantra", L"b.vantra", L"c.vantra"}) ASSERT_EQ(S_OK, project->OpenFile(Entry(name)));
  // Tabs read c, b, a; c is active.
  ASSERT_TRUE(project->CloseTab(0));
  EXPECT_EQ(Entry(L"b.vantra"), ActiveEntry());
  EXPECT_EQ(L"b", EditorText());
  ASSERT_TRUE(project->CloseTab(1));  // a, not active: its neighbour b is shown again
  EXPECT_EQ(Entry(L"b.vantra"), ActiveEntry());
  EXPECT_EQ(L"b", EditorText());
  // Closing a tab that is not shown shows the neighbour that takes its place.
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"c.vantra")));
  ASSERT_EQ(0, ActiveIndex());  // tabs read c, a, b
  ASSERT_TRUE(project->CloseTab(1));
  EXPECT_EQ(Entry(L"b.vantra"), ActiveEntry());
  EXPECT_EQ(L"b", EditorText());
  // After this only b is open; opening a inserts it at 0, and opening b, already open, just makes
  // it active at index 1.
  ASSERT_TRUE(project->CloseTab(Strip()->IndexOf(Entry(L"c.vantra"))));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"b.vantra")));
  ASSERT_EQ(1, ActiveIndex());  // tabs read a, b
  ASSERT_TRUE(project->CloseTab(1));  // the last one: the one before it shows
  EXPECT_EQ(Entry(L"a.vantra"), ActiveEntry());
  EXPECT_EQ(L"a", EditorText());
}

// Changes typed in a survive switching to b; closing a while it is hidden still asks, Cancel keeps
// it, and No closes it and drops the edits.
TEST_F(ProjectFilesTest, HiddenTabsKeepTheirChangesAndAskBeforeClosing) {
  OpenWith({{L"a.vantra", "a"}, {L"b.vantra", "b"}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  Type(L"1");
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"b.vantra")));
  EXPECT_TRUE(Entry(L"a.vantra")->IsModified());
  const int64_t a = Strip()->IndexOf(Entry(L"a.vantra"));
  {
    DialogAnswer cancel(L"Save Changes?", IDCANCEL);
    EXPECT_FALSE(project->CloseTab(a));
    EXPECT_TRUE(cancel.Answered());
  }
  {
    DialogAnswer no(L"Save Changes?", IDNO);
    EXPECT_TRUE(project->CloseTab(a));
    EXPECT_TRUE(no.Answered());
  }
  // a was last in the strip b, a, so the tab before it, b, stays shown.
  EXPECT_EQ(L"b", EditorText());
  // The changes the user declined do not come back: the file is read again.
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  EXPECT_EQ(L"a", EditorText());
  EXPECT_FALSE(Strip()->IsModified(ActiveIndex()));
}

// SaveTab takes a strip index and writes that tab's own document although the editor shows b; b's
// file is left as it was.
TEST_F(ProjectFilesTest, SavingAHiddenTabWritesItsOwnDocument) {
  OpenWith({{L"a.vantra", "a"}, {L"b.vantra", "b"}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  Type(L"1");
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"b.vantra")));
  ASSERT_EQ(S_OK, project->SaveTab(Strip()->IndexOf(Entry(L"a.vantra"))));
  EXPECT_EQ(Utf8("1a"), FileText(L"a.vantra"));
  EXPECT_EQ(Utf8("b"), FileText(L"b.vantra"));
  EXPECT_FALSE(Entry(L"a.vantra")->IsModified());
}

// RemoveFile on a modified open file first asks about closing its tab: on Cancel the entry and its
// tree item stay, yet the call still returns S_OK; on No the tab closes and the entry leaves the
// table.
TEST_F(ProjectFilesTest, RemovingAFileWhoseTabIsKeptKeepsTheFile) {
  OpenWith({{L"a.vantra", "a"}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  Type(L"1");
  CProjectFile* file = static_cast<CProjectFile*>(Entry(L"a.vantra"));
  {
    DialogAnswer cancel(L"Save Changes?", IDCANCEL);
    EXPECT_EQ(S_OK, project->RemoveFile(file));
  }
  EXPECT_EQ(file, Entry(L"a.vantra"));
  // The tree still holds both of its items, so the file was not taken out of it.
  EXPECT_EQ(2u, TreeTexts().size());
  {
    DialogAnswer no(L"Save Changes?", IDNO);
    EXPECT_EQ(S_OK, project->RemoveFile(file));
  }
  EXPECT_EQ(nullptr, Entry(L"a.vantra"));
  EXPECT_EQ(0, Strip()->Count());
}

// Opening the root item opens no tab; only a file's own tree item opens that file.
TEST_F(ProjectFilesTest, TreeItemsOpenTheirFiles) {
  OpenWith({{L"a.vantra", "a"}});
  project->OpenTreeItem(project->RootItem());
  EXPECT_EQ(0, Strip()->Count());
  project->OpenTreeItem(static_cast<CProjectFile*>(Entry(L"a.vantra"))->treeItem);
  ASSERT_EQ(1, Strip()->Count());
  EXPECT_EQ(L"a", EditorText());
}

// The file dialog picks new.vantra, which already exists with text; the overwrite question is
// answered Yes, so the file is emptied. As the first file it becomes the default, opens in a tab,
// and the project file is saved listing it.
TEST_F(ProjectFilesTest, AddingANewFileCreatesItEmptyAndMakesTheFirstTheDefault) {
  OpenWith({});
  WriteUtf8(L"new.vantra", "old text");
  {
    DialogAnswer overwrite(L"Add New File To Project", IDOK, folder.Path(L"new.vantra"));
    DialogAnswer confirm(L"Add New File To Project", IDYES);  // the overwrite question shares the title
    EXPECT_EQ(S_OK, project->AddNewFile());
  }
  CProjectFile* entry = static_cast<CProjectFile*>(Entry(L"new.vantra"));
  ASSERT_NE(nullptr, entry);
  EXPECT_TRUE(entry->isDefault);
  EXPECT_EQ("", FileText(L"new.vantra"));
  EXPECT_EQ(1, Strip()->Count());
  std::vector<BYTE> saved = ReadFile(folder.Path(L"demo.vtproj"));
  std::string json(saved.begin(), saved.end());
  EXPECT_NE(std::string::npos, json.find("new.vantra"));
  EXPECT_NE(std::string::npos, json.find("\"default\""));
  // The same file again is refused silently.
  {
    DialogAnswer again(L"Add Existing File To Project", IDOK, folder.Path(L"new.vantra"));
    // Picking the path of a file already in the project fails with E_FAIL.
    EXPECT_EQ(E_FAIL, project->AddExistingFile());
  }
}

// Opening a web project with no files offers a starter script: No leaves the table empty; Yes asks
// for a file name and opens the generated page in a modified tab that is not yet saved.
TEST_F(ProjectFilesTest, AnEmptyWebProjectIsOfferedTheStarterPage) {
  std::wstring path = WriteUtf8(L"web.vtproj", "{\"target\": \"web\", \"files\": []}");
  {
    DialogAnswer no(L"Add Web Service Script", IDNO);
    ASSERT_EQ(S_OK, OpenProject(path));
    EXPECT_TRUE(no.Answered());
  }
  EXPECT_EQ(0, project->FileTable().entries.count);
  CloseProject();
  {
    DialogAnswer yes(L"Add Web Service Script", IDYES);
    DialogAnswer file(L"Add New File To Project", IDOK, folder.Path(L"default.asp"));
    ASSERT_EQ(S_OK, OpenProject(path));
  }
  ASSERT_EQ(1, Strip()->Count());
  EXPECT_TRUE(Strip()->IsModified(0));
  std::wstring text = EditorText();
  // The page must start with the language directive line ending in CRLF; the other fragments are
  // only checked for presence, not position.
  EXPECT_EQ(0u, text.find(L"<%@ Language=\"VantraScript\" %>\r\n"));
  for (const wchar_t* part : {L"Host.ParseFiles()", L"WritePageJSON", L"\"application/json\"", L"\"no-store\"",
                              L"WriteCustomJSONError", L"WriteJSONError", L"\" Error\"", L"class CMyWebService",
                              L"_hello", L"\"Hello, Web Service!\"", L"\"action\"", L"VXType.String", L"\"Code: \"",
                              L"\"500 Exception\"", L"\"error_message\"", L"\"exception\""})
    EXPECT_NE(std::wstring::npos, text.find(part)) << testing::PrintToString(std::wstring(part));
  // The page is saved with the file when the project closes and the user agrees.
  {
    DialogAnswer yes(L"Save Changes?", IDYES);
    EXPECT_TRUE(project->CloseTab(0));
  }
  // The saved page begins with the UTF-8 mark followed by the directive.
  EXPECT_EQ(0u, FileText(L"default.asp").find("\xEF\xBB\xBF<%@ Language="));
}

// Results are limited to 259 characters: a 258-character path starting with a backslash gains a
// leading dot and passes at 259, while 259 characters plus the dot make 260 and fail. A path
// without a leading backslash gets no dot, so 259 passes and 260 fails.
TEST(RelativePath, DotBeforeALeadingBackslashAndTheLengthLimit) {
  RStr relative = 0;
  std::wstring fits = L"\\" + std::wstring(257, L'a');  // 258 characters
  ASSERT_EQ(S_OK, FinishRelativePath(fits.c_str(), &relative));
  EXPECT_EQ(259u, RStrLength(relative));
  EXPECT_EQ(L'.', RStrChars(relative)[0]);
  RStrRelease(relative);
  std::wstring tooLong = L"\\" + std::wstring(258, L'a');  // 259 characters
  EXPECT_EQ(static_cast<HRESULT>(0x8007006F), FinishRelativePath(tooLong.c_str(), &relative));
  std::wstring plain(259, L'a');
  ASSERT_EQ(S_OK, FinishRelativePath(plain.c_str(), &relative));
  EXPECT_EQ(259u, RStrLength(relative));
  RStrRelease(relative);
  EXPECT_EQ(static_cast<HRESULT>(0x8007006F), FinishRelativePath(std::wstring(260, L'a').c_str(), &relative));
}

TEST(RelativePath, FromTheProjectFolder) {
  struct {
    const wchar_t* folder;
    const wchar_t* file;
    const wchar_t* relative;
  } cases[] = {
      {L"C:\\work\\demo\\", L"C:\\work\\demo\\main.vantra", L".\\main.vantra"},
      {L"C:\\work\\demo\\", L"C:\\work\\demo\\lib\\util.vantra", L".\\lib\\util.vantra"},
      {L"C:\\work\\demo\\", L"C:\\work\\shared.vantra", L"..\\shared.vantra"},
  };
  for (const auto& c : cases) {
    RStr relative = 0;
    ASSERT_EQ(S_OK, MakeRelativePath(c.folder, c.file, &relative)) << testing::PrintToString(std::wstring(c.file));
    EXPECT_STREQ(c.relative, RStrChars(relative));
    RStrRelease(relative);
  }
  RStr relative = 0;
  EXPECT_EQ(E_FAIL, MakeRelativePath(L"C:\\work\\demo\\", L"Q:\\other.vantra", &relative));
}

// Adding a file from a drive other than the project's fails with a Path Error box, and the table
// stays empty.
TEST_F(ProjectFilesTest, AFileFromAnotherVolumeShowsPathError) {
  OpenWith({});
  {
    // Wine maps the Unix root to Z:, another volume than the project's C:.
    DialogAnswer file(L"Add Existing File To Project", IDOK, L"Z:\\etc\\hostname");
    DialogAnswer error(L"Path Error", IDOK);
    EXPECT_EQ(E_FAIL, project->AddExistingFile());
    EXPECT_TRUE(error.Answered());
    EXPECT_EQ(L"The file must be on the same volume as the project file!", error.Message());
  }
  EXPECT_EQ(0, project->FileTable().entries.count);
}

namespace {
// One typed character: the editor text is set, OnCharTyped is told about the character on the
// given line, and that line is then compared.
struct IndentCase {
  const wchar_t* text;  // the document before the character's effect
  // Zero-based line the character was typed on.
  int line;
  wchar_t typed;
  // The whole line expected after OnCharTyped.
  const wchar_t* lineAfter;
};
}  // namespace

TEST_F(ProjectFilesTest, TypedCharactersIndentTheirLine) {
  OpenWith({{L"a.vantra", ""}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  // After an opening brace the next line gets one more tab; a closing brace returns to the brace's
  // level but not below column 0; braces inside a string or a line comment do not count; a case
  // label indents the next line; a default label moves back one level; any other character changes
  // nothing.
  const IndentCase cases[] = {
      {L"\tif (x) {\r\n", 1, L'\n', L"\t\t"},
      {L"\tif (x) {\r\n}", 1, L'}', L"\t}"},
      {L"\tprint(\"{\");\r\nx", 1, L'\n', L"\tx"},
      {L"\tx = 1; // {\r\nx", 1, L'\n', L"\tx"},
      {L"}\r\n}", 1, L'}', L"}"},
      {L"case 1:\r\n", 1, L'\n', L"\t"},
      {L"\t\tdefault:", 0, L':', L"\tdefault:"},
      {L"\tif (x) {\r\n", 1, L'a', L""},
  };
  for (const IndentCase& c : cases) {
    // SetText replaces the whole document for each case, so the cases do not affect one another.
    ASSERT_EQ(S_OK, project->Editor()->SetText(c.text, static_cast<INT64>(wcslen(c.text))));
    Entry(L"a.vantra")->OnCharTyped(project->Editor(), c.line, c.typed);
    IEditorDocument* document = project->Editor()->GetDocument();
    wchar_t line[64] = {};
    INT64 copied = 0;
    ASSERT_EQ(S_OK, document->GetLine(c.line, line, 63, &copied));
    // copied is at most 63, so the terminator always fits in the 64-unit buffer.
    line[copied] = 0;
    EXPECT_STREQ(c.lineAfter, line) << testing::PrintToString(std::wstring(c.text));
  }
}

namespace {
struct WordCase {
  const wchar_t* line;
  // Caret offset within line, before the 100 added below.
  int caret;
  const wchar_t* word;  // null: nothing to offer
  const wchar_t* item = nullptr;  // the menu item's text when not "Find <word>..."
};
}  // namespace

// When a word is found, a Find item and a column break are placed before the editor's own Undo
// item, and the word is kept for the Find Definition command; an empty or blank line leaves the
// menu as it was.
TEST_F(ProjectFilesTest, TheContextMenuOffersTheWordAtTheCaret) {
  OpenWith({{L"a.vantra", "x"}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  const WordCase cases[] = {
      {L"print(42);", 2, L"print"},
      {L"a.b.method(", 6, L"a.b.method"},
      {L"x = obj.member(1)", 10, L"x = obj.member"},
      {L"  [.name]", 5, L"name"},
      {L"f(g(value), 2)", 6, L"value"},
      // A menu reads "&" as a mnemonic: the item doubles it so that the name shows as it is.
      {L"tom&jerry()", 2, L"tom&jerry", L"Find tom&&jerry..."},
      {L"a&&b", 1, L"a&&b", L"Find a&&&&b..."},
      {L"", 0, nullptr},
      {L"   ", 1, nullptr},
  };
  for (const WordCase& c : cases) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 0xE100, L"&Undo");
    EDITOR_CONTEXT_MENU_NOTIFY notify{};
    notify.header.code = EDITOR_NOTIFY_CONTEXT_MENU;
    notify.header.hwndFrom = EditorWindow();
    notify.menu = menu;
    notify.caretInLine = 100 + c.caret;  // the text starts 100 characters into its line
    notify.textStart = 100;
    notify.text = c.line;
    notify.textLength = static_cast<INT32>(wcslen(c.line));
    SendMessageW(project->Window(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    if (c.word) {
      // Three items: the Find item, the column break, then the editor's Undo.
      ASSERT_EQ(3, GetMenuItemCount(menu)) << testing::PrintToString(std::wstring(c.line));
      wchar_t text[256] = {};
      GetMenuStringW(menu, 0, text, 256, MF_BYPOSITION);
      EXPECT_EQ(c.item ? std::wstring(c.item) : std::wstring(L"Find ") + c.word + L"...", text);
      EXPECT_EQ(static_cast<UINT>(IDM_FIND_DEFINITION), GetMenuItemID(menu, 0));
      EXPECT_STREQ(c.word, project->Word());
      MENUITEMINFOW columnBreak{};
      columnBreak.cbSize = sizeof(columnBreak);
      // Only MIIM_FTYPE is asked for, so fType holds the item's type flags; the test masks
      // MFT_MENUBARBREAK because other type bits may also be set.
      columnBreak.fMask = MIIM_FTYPE;
      ASSERT_TRUE(GetMenuItemInfoW(menu, 1, TRUE, &columnBreak));
      // A column break; Wine also reports an item without text as a separator.
      EXPECT_EQ(static_cast<UINT>(MFT_MENUBARBREAK), columnBreak.fType & MFT_MENUBARBREAK);
    } else {
      EXPECT_EQ(1, GetMenuItemCount(menu)) << "the editor's menu stays as it is";
    }
    EXPECT_EQ(nullptr, notify.ownerData);  // the light theme draws no menu of its own
    DestroyMenu(menu);
  }
  // A word that would not fit the 200-character buffer is not offered.
  std::wstring longLine(250, L'a');
  // The same failure code is returned below when a stored face name has no terminator.
  EXPECT_EQ(static_cast<HRESULT>(0x8007007A), project->ExtractWordAtCaret(longLine.c_str(), 3));
}

// The font is stored as a fixed 88-byte binary value: the point size as INT32 at offset 0, the
// weight at 12, the italic byte at 16 and a 32-unit UTF-16 face name at 24, whose 64 bytes end
// exactly at 88.
TEST_F(ProjectFilesTest, TheEditorFontIsStoredAndRestored) {
  OpenWith({{L"a.vantra", "x"}});
  // Under the user's own settings key, put back as it was at the end.
  RegistryBackup backup(L"Software\\Korrel\\VantraStudio");
  HWND editor = EditorWindow();
  LOGFONTW chosen{};
  chosen.lfHeight = -20;
  chosen.lfWeight = FW_BOLD;
  chosen.lfItalic = TRUE;
  wcscpy_s(chosen.lfFaceName, L"Courier New");
  ASSERT_EQ(S_OK, project->Editor()->SetFont(CreateFontIndirectW(&chosen), TRUE));
  // The point size comes from the argument, 15, not from the font's pixel height of -20.
  ASSERT_EQ(S_OK, project->SaveEditorFont(15));
  BYTE record[100] = {};
  DWORD size = sizeof(record);
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Software\\Korrel\\VantraStudio", L"EditorFont",
                                        RRF_RT_REG_BINARY, nullptr, record, &size));
  ASSERT_EQ(88u, size);
  EXPECT_EQ(15, *reinterpret_cast<INT32*>(record));
  EXPECT_EQ(FW_BOLD, *reinterpret_cast<INT32*>(record + 12));
  EXPECT_EQ(1, record[16]);
  EXPECT_STREQ(L"Courier New", reinterpret_cast<wchar_t*>(record + 24));

  // A new editor takes it: 15 points at the window's DPI.
  ASSERT_EQ(S_OK, project->Editor()->SetFont(static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT)), FALSE));
  ASSERT_EQ(S_OK, project->LoadEditorFont());
  LOGFONTW loaded{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(editor, WM_GETFONT, 0, 0)), sizeof(loaded), &loaded);
  HDC dc = GetDC(project->Window());
  // Loading turns points back into a height at the window's DPI: at 96 DPI, -MulDiv(15, 96, 72)
  // gives -20.
  EXPECT_EQ(-MulDiv(15, GetDeviceCaps(dc, LOGPIXELSY), 72), loaded.lfHeight);
  ReleaseDC(project->Window(), dc);
  EXPECT_EQ(FW_BOLD, loaded.lfWeight);
  EXPECT_TRUE(loaded.lfItalic);
  EXPECT_STREQ(L"Courier New", loaded.lfFaceName);

  // Values of any other size are ignored.
  for (DWORD bad : {87u, 89u}) {
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Korrel\\VantraStudio", L"EditorFont", REG_BINARY, record, bad);
    // Sizes one below and one above 88 are both reported as invalid data.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), project->LoadEditorFont()) << bad;
  }
  // A face name without its terminator inside the 32 units is refused.
  for (int i = 0; i < 32; ++i) reinterpret_cast<wchar_t*>(record + 24)[i] = L'F';
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Korrel\\VantraStudio", L"EditorFont", REG_BINARY, record, 88);
  EXPECT_EQ(static_cast<HRESULT>(0x8007007A), project->LoadEditorFont());
}

// Options shows a font dialog and then a colour dialog; accepting both stores the chosen font's
// point size in the record, and the next project window starts with that face and a height
// converted from those points.
TEST_F(ProjectFilesTest, OptionsStoreTheChosenFontForTheNextEditor) {
  RegistryBackup settings(L"Software\\Korrel\\VantraStudio");
  RegistryBackup colours(L"Software\\Korrel\\Colors");
  // The value is deleted first, so the record read below must have been written by the Options
  // command.
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Korrel\\VantraStudio", L"EditorFont");
  DWORD custom = 0x123456;
  // A custom colour stored beforehand must survive unchanged, and no other custom colour slot may
  // be created.
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Korrel\\Colors", L"Custom3", REG_DWORD, &custom, sizeof(custom));
  OpenWith({{L"a.vantra", "x"}});
  {
    DialogAnswer font(L"Font", IDOK);
    DialogAnswer colour(L"Color", IDOK);
    EXPECT_EQ(S_OK, project->Exec(nullptr, IDM_OPTIONS, 0, nullptr, nullptr));
    EXPECT_TRUE(font.Answered());
    EXPECT_TRUE(colour.Answered());
  }
  BYTE record[88] = {};
  DWORD size = sizeof(record);
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Software\\Korrel\\VantraStudio", L"EditorFont",
                                        RRF_RT_REG_BINARY, nullptr, record, &size));
  EXPECT_EQ(88u, size);
  const INT32 points = *reinterpret_cast<INT32*>(record);
  EXPECT_GT(points, 0);
  // Unchanged custom colours are not written back; the stored one is still there.
  DWORD stored = 0, storedSize = sizeof(stored);
  EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Software\\Korrel\\Colors", L"Custom3", RRF_RT_REG_DWORD,
                                        nullptr, &stored, &storedSize));
  EXPECT_EQ(custom, stored);
  DWORD other = 0, otherSize = sizeof(other);
  EXPECT_NE(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, L"Software\\Korrel\\Colors", L"Custom0", RRF_RT_REG_DWORD,
                                        nullptr, &other, &otherSize));

  // The next project window's editor starts with that font.
  LOGFONTW chosen{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(EditorWindow(), WM_GETFONT, 0, 0)), sizeof(chosen), &chosen);
  CloseProject();
  OpenWith({{L"a.vantra", "x"}});
  LOGFONTW restored{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(EditorWindow(), WM_GETFONT, 0, 0)), sizeof(restored), &restored);
  EXPECT_STREQ(chosen.lfFaceName, restored.lfFaceName);
  HDC dc = GetDC(project->Window());
  EXPECT_EQ(-MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72), restored.lfHeight);
  ReleaseDC(project->Window(), dc);

  // Cancelling the font dialog changes nothing and reports the cancel.
  {
    DialogAnswer font(L"Font", IDCANCEL);
    // Cancel on the font dialog makes the command return E_ABORT; the colour dialog is not
    // answered in this block.
    EXPECT_EQ(E_ABORT, project->Exec(nullptr, IDM_OPTIONS, 0, nullptr, nullptr));
  }
}

TEST_F(ProjectFilesTest, TheMouseOnTheStripShowsAndClosesTabs) {
  OpenWith({{L"a.vantra", "a"}, {L"b.vantra", "b"}});
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"a.vantra")));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L"b.vantra")));
  // Tabs read b, a; a click on a's top edge shows it.
  const CTab* a = Strip()->TabAt(1);
  // The click lands 6 pixels right of and 3 below the tab's second outline point, measured from
  // the tab's left edge.
  const int x = static_cast<int>(a->left + a->points[1].x) + 6;
  // Outline y values count upward from the strip's bottom row, so they are flipped against
  // Height() - 1 to get window coordinates.
  const int y = Strip()->Height() - 1 - static_cast<int>(a->points[1].y) + 3;
  SendMessageW(project->Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  EXPECT_EQ(Entry(L"a.vantra"), ActiveEntry());
  EXPECT_EQ(L"a", EditorText());
  // Releasing the button over the close button closes the active tab, wherever it was pressed.
  RECT client;
  GetClientRect(project->Window(), &client);
  // A point past the start of the buttons area by two pads and 11 more pixels, inside the close
  // button.
  const int closeX = Strip()->Width() - Strip()->ButtonsWidth() + 2 * Strip()->Pad() + 9 + 2;
  SendMessageW(project->Window(), WM_LBUTTONUP, 0, MAKELPARAM(closeX, Strip()->Height() / 2));
  ASSERT_EQ(1, Strip()->Count());
  EXPECT_EQ(Entry(L"b.vantra"), ActiveEntry());
  EXPECT_EQ(L"b", EditorText());
  // The editor sits under the strip with a one-pixel margin.
  RECT editor;
  GetWindowRect(EditorWindow(), &editor);
  MapWindowPoints(nullptr, project->Window(), reinterpret_cast<POINT*>(&editor), 2);
  // The editor is inset one pixel on the left, right and bottom, and starts exactly at the strip's
  // bottom edge.
  EXPECT_EQ(1, editor.left);
  EXPECT_EQ(Strip()->Height(), editor.top);
  EXPECT_EQ(client.right - 1, editor.right);
  EXPECT_EQ(client.bottom - 1, editor.bottom);
}

TEST_F(ProjectFilesTest, AThemeChangeRecoloursTheStripAndTheWords) {
  OpenWith({{L"a.vantra", "a"}});
  // The light theme's strip background; after OnThemeChanged the strip must use the dark theme's
  // background instead.
  EXPECT_EQ(0xFFECEFFAu, Strip()->ColourOf(CTabStrip::kBackground));
  theme.isDark = 1;
  ASSERT_EQ(S_OK, project->OnThemeChanged());
  EXPECT_EQ(0xFF3C3C3Cu, Strip()->ColourOf(CTabStrip::kBackground));
  EDITOR_CHAR_COLOUR records[2] = {};
  EDITOR_COLOUR_REQUEST request{};
  request.text = L"if";
  // count matches the two characters of "if" and the two records.
  request.count = 2;
  request.colours = records;
  project->ColourLine(&request);
  // The first character of "if" gets the dark theme's text colour.
  EXPECT_EQ(0xE8A200u, records[0].text);
}
