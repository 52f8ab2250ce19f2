// The start page driven as a user drives it (clicks, Tab, Return), the recent projects on it and
// in the File menu, the examples, and a project named on the command line.
#include <string>
#include <vector>
#include "FrameFixture.h"
#include "ProjectFixture.h"
#include "RecentProjects.h"
#include "StartPage.h"
#include "VantraProject.h"
#include "resource.h"

namespace {

// A project that lists a.vantra as its one file and marks it as the default; WriteProject writes
// a.vantra beside it.
const char kProject[] = "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\a.vantra\", \"default\": true}]}";

class StartPageTest : public FrameFixture {
 protected:
  CStartPage* Page() { return frame->StartPage(); }
  HWND PageWindow() { return Page()->Window(); }
  // Returns the first row carrying that command, or -1; rows with command 0 are text lines rather
  // than links.
  int RowOf(UINT command) {
    for (int i = 0; i < Page()->RowCount(); ++i)
      if (Page()->RowAt(i).command == command) return i;
    return -1;
  }
  std::wstring FocusedText() {
    int row = Page()->FocusRow();
    return row < 0 ? L"<none>" : Page()->RowAt(row).text;
  }
  // A click in the middle of the link, as the mouse sends it.
  void Click(UINT command) {
    int row = RowOf(command);
    ASSERT_GE(row, 0) << command;
    const RECT& rect = Page()->RowAt(row).rect;
    // MAKELPARAM packs x into the low word and y into the high word; for example, a rect spanning
    // 10..110 and 40..60 is clicked at (60, 50).
    LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // Both button messages are sent, so the page receives a whole click.
    SendMessageW(PageWindow(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    SendMessageW(PageWindow(), WM_LBUTTONUP, 0, point);
  }
  void Press(WPARAM key, bool shift = false) {
    BYTE state[256];
    GetKeyboardState(state);
    // The high bit 0x80 marks a key as down in the thread's keyboard state, which is how the page
    // sees Shift; the state is reset after the key.
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(PageWindow(), WM_KEYDOWN, key, 1);
    state[VK_SHIFT] = 0;
    SetKeyboardState(state);
  }
  std::wstring WriteProject(const wchar_t* name) {
    WriteBytes(L"a.vantra", "\xEF\xBB\xBF" "alpha");
    return WriteBytes(name, kProject);
  }
  // A fresh CRecentProjects loads the stored list, so the result shows what was saved and not what
  // the page holds.
  std::vector<std::wstring> StoredRecent() {
    CRecentProjects stored;
    stored.Load();
    std::vector<std::wstring> paths;
    for (int i = 0; i < stored.Count(); ++i) paths.push_back(stored.Path(i));
    return paths;
  }
};

TEST_F(StartPageTest, WithoutAProjectTheLinksTakeTheFocusInTurn) {
  ASSERT_NE(nullptr, Page());
  EXPECT_TRUE(IsWindowVisible(PageWindow()));
  EXPECT_EQ(IDC_START_PAGE, GetDlgCtrlID(PageWindow()));
  std::vector<std::wstring> links;
  for (int i = 0; i < Page()->RowCount(); ++i)
    if (Page()->RowAt(i).command) links.push_back(Page()->RowAt(i).text);
  // Only rows with a command count as links, so the list of links is exactly these three, in this
  // order.
  EXPECT_EQ((std::vector<std::wstring>{L"New Project...", L"Open Project...", L"Open an Example..."}), links);
  // Row 0 is a text row, not a link.
  EXPECT_GE(RowOf(0), 0) << "and a line that says the recent list is empty";

  EXPECT_EQ(L"New Project...", FocusedText());
  Press(VK_TAB);
  EXPECT_EQ(L"Open Project...", FocusedText());
  Press(VK_TAB);
  EXPECT_EQ(L"Open an Example...", FocusedText());
  Press(VK_TAB);
  // Tab from the last link wraps to the first, and Shift+Tab from the first wraps to the last.
  EXPECT_EQ(L"New Project...", FocusedText()) << "Tab goes round";
  Press(VK_TAB, true);
  EXPECT_EQ(L"Open an Example...", FocusedText()) << "Shift+Tab goes back";

  // Links lie one below the other inside the page, none on top of another.
  RECT client;
  GetClientRect(PageWindow(), &client);
  const RECT* above = nullptr;
  // Each row's top must be at or below the previous row's bottom, and every row must end inside
  // the client area.
  for (int i = 0; i < Page()->RowCount(); ++i) {
    const RECT& rect = Page()->RowAt(i).rect;
    EXPECT_GT(rect.right, rect.left);
    EXPECT_LE(rect.bottom, client.bottom);
    if (above) {
      EXPECT_GE(rect.top, above->bottom) << i;
    }
    above = &rect;
  }
}

TEST_F(StartPageTest, ReturnOnTheFocusedLinkRunsIt) {
  ASSERT_EQ(L"New Project...", FocusedText());
  {
    DialogAnswer cancel(L"Create New Project", IDCANCEL);
    // Return on the focused New Project link opens its dialog, which is cancelled so that no
    // project is made.
    Press(VK_RETURN);
    EXPECT_TRUE(cancel.Answered());
  }
  Press(VK_TAB);
  {
    DialogAnswer cancel(L"Open Project File", IDCANCEL);
    // Space also runs the focused link.
    Press(VK_SPACE);
    EXPECT_TRUE(cancel.Answered());
  }
  EXPECT_EQ(nullptr, frame->Project());
  EXPECT_TRUE(IsWindowVisible(PageWindow()));
  // A cancelled command leaves the focus where it was.
  EXPECT_EQ(L"Open Project...", FocusedText());
}

TEST_F(StartPageTest, AClickedOpenProjectOpensItHidesThePageAndRemembersTheProject) {
  std::wstring path = WriteProject(L"shop.vtproj");
  {
    DialogAnswer open(L"Open Project File", IDOK, path);
    Click(IDM_OPEN_PROJECT);
    EXPECT_TRUE(open.Answered());
  }
  ASSERT_NE(nullptr, frame->Project());
  EXPECT_FALSE(IsWindowVisible(PageWindow()));
  // Opening records exactly one recent entry, this path.
  EXPECT_EQ((std::vector<std::wstring>{path}), StoredRecent());

  // Closing the project brings the page back with the project on it: its name as a link and its
  // folder beneath.
  ASSERT_EQ(S_OK, frame->Exec(nullptr, IDM_CLOSE_PROJECT, 0, nullptr, nullptr));
  EXPECT_TRUE(IsWindowVisible(PageWindow()));
  // IDM_RECENT_FIRST belongs to the newest recent entry; the row after it holds the folder, and
  // the name is shown without its extension.
  int row = RowOf(IDM_RECENT_FIRST);
  ASSERT_GE(row, 0);
  EXPECT_STREQ(L"shop", Page()->RowAt(row).text);
  ASSERT_LT(row + 1, Page()->RowCount());
  EXPECT_EQ(folder.path(), Page()->RowAt(row + 1).text);
  EXPECT_EQ(-1, RowOf(IDM_RECENT_REMOVE_FIRST)) << "a project that exists cannot be removed here";

  // Reached with the keyboard and opened with Return.
  for (int i = 0; i < 10 && Page()->FocusRow() != row; ++i) Press(VK_TAB);
  ASSERT_EQ(row, Page()->FocusRow());
  Press(VK_RETURN);
  ASSERT_NE(nullptr, frame->Project());
  EXPECT_FALSE(IsWindowVisible(PageWindow()));
}

TEST_F(StartPageTest, AMissingProjectSaysSoAndCanBeTakenOffTheList) {
  std::wstring kept = WriteProject(L"kept.vtproj");
  std::wstring gone = WriteProject(L"gone.vtproj");
  ASSERT_EQ(S_OK, frame->LoadProject(kept.c_str()));
  // Loading gone after kept makes it the newest entry, so it is IDM_RECENT_FIRST.
  ASSERT_EQ(S_OK, frame->LoadProject(gone.c_str()));
  ASSERT_EQ(S_OK, frame->Exec(nullptr, IDM_CLOSE_PROJECT, 0, nullptr, nullptr));
  ASSERT_TRUE(DeleteFileW(gone.c_str()));
  // The page's rows show the files as they were at the last refresh, so the deleted project only
  // shows as missing after this.
  Page()->Refresh();

  int row = RowOf(IDM_RECENT_FIRST);
  ASSERT_GE(row, 0);
  EXPECT_STREQ(L"gone", Page()->RowAt(row).text);
  EXPECT_EQ(L"Missing: " + gone, Page()->RowAt(row + 1).text);
  // The remove link directly follows the note row and shares its top, so the two sit side by side.
  ASSERT_EQ(row + 2, RowOf(IDM_RECENT_REMOVE_FIRST));
  EXPECT_STREQ(L"Remove from list", Page()->RowAt(row + 2).text);
  EXPECT_EQ(Page()->RowAt(row + 1).rect.top, Page()->RowAt(row + 2).rect.top) << "beside the note";

  // Opening it anyway says what Open Project says, and the entry stays.
  {
    DialogAnswer message(L"Open Project", IDOK);
    Click(IDM_RECENT_FIRST);
    ASSERT_TRUE(message.Answered());
    // The message begins with the prefix, the path and a blank line, the same as a failed Open
    // Project.
    EXPECT_EQ(0u, message.Message().find(L"The project cannot be opened:\n" + gone + L"\n\n"));
  }
  EXPECT_EQ(nullptr, frame->Project());
  // A failed open keeps both entries in their order.
  EXPECT_EQ((std::vector<std::wstring>{gone, kept}), StoredRecent());

  Click(IDM_RECENT_REMOVE_FIRST);
  EXPECT_EQ((std::vector<std::wstring>{kept}), StoredRecent());
  EXPECT_STREQ(L"kept", Page()->RowAt(RowOf(IDM_RECENT_FIRST)).text);
  EXPECT_EQ(-1, RowOf(IDM_RECENT_REMOVE_FIRST));
}

TEST_F(StartPageTest, TheFileMenuListsTheSameProjects) {
  HMENU file = GetSubMenu(GetMenu(Frame()), 0);
  HMENU recent = nullptr;
  // The recent projects submenu is taken to be the first item of the File menu that has a submenu.
  for (int i = 0; i < GetMenuItemCount(file) && !recent; ++i) recent = GetSubMenu(file, i);
  ASSERT_NE(nullptr, recent);
  // WM_INITMENUPOPUP makes the frame fill the submenu; with no recent projects it holds a single
  // greyed IDM_RECENT_NONE item.
  SendMessageW(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(recent), MAKELPARAM(3, FALSE));
  ASSERT_EQ(1, GetMenuItemCount(recent));
  EXPECT_EQ(static_cast<UINT>(IDM_RECENT_NONE), GetMenuItemID(recent, 0));
  EXPECT_TRUE(GetMenuState(recent, 0, MF_BYPOSITION) & MF_GRAYED);

  // The ampersand in the name checks the escaping, since a menu treats a single & as a mnemonic
  // marker and "&&" as one ampersand.
  std::wstring first = WriteProject(L"R&D.vtproj");
  std::wstring second = WriteProject(L"b.vtproj");
  ASSERT_EQ(S_OK, frame->LoadProject(first.c_str()));
  ASSERT_EQ(S_OK, frame->LoadProject(second.c_str()));
  SendMessageW(Frame(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(recent), MAKELPARAM(3, FALSE));
  ASSERT_EQ(2, GetMenuItemCount(recent));
  wchar_t text[600] = {};
  GetMenuStringW(recent, 0, text, 600, MF_BYPOSITION);
  // The newest project comes first and is numbered &1.
  EXPECT_EQ(L"&1 " + second, text);
  GetMenuStringW(recent, 1, text, 600, MF_BYPOSITION);
  std::wstring doubled = first;
  doubled.replace(doubled.find(L'&'), 1, L"&&");
  EXPECT_EQ(L"&2 " + doubled, text) << "an ampersand of the path shows as itself";
  // The command IDs follow the positions: the second entry is IDM_RECENT_FIRST + 1.
  EXPECT_EQ(static_cast<UINT>(IDM_RECENT_FIRST + 1), GetMenuItemID(recent, 1));
  EXPECT_FALSE(GetMenuState(recent, 1, MF_BYPOSITION) & MF_GRAYED);

  // The menu command opens that project.
  SendMessageW(Frame(), WM_COMMAND, IDM_RECENT_FIRST + 1, 0);
  ASSERT_NE(nullptr, frame->Project());
  wchar_t caption[200] = {};
  GetWindowTextW(Frame(), caption, 200);
  EXPECT_EQ(0, wcsncmp(caption, L"R&D - ", 6)) << caption;
}

TEST_F(StartPageTest, OpenAnExampleCopiesTheExamplesAndLeavesTheOriginals) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The examples folder sits beside the test executable: the path up to and including the last
  // backslash, plus "examples\".
  std::wstring examples(self, wcsrchr(self, L'\\') + 1);
  examples += L"examples\\";
  ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((examples + L"examples.vtproj").c_str()));
  FILETIME before = {}, after = {};
  WIN32_FILE_ATTRIBUTE_DATA data;
  GetFileAttributesExW((examples + L"hello.vantra").c_str(), GetFileExInfoStandard, &data);
  // The original's write time is recorded so that the end of the test can show the copy left it
  // unchanged.
  before = data.ftLastWriteTime;

  std::wstring project = folder.Path(L"mine.vtproj");
  {
    // The chosen file becomes the copied project's name, which is why examples.vtproj must not
    // appear in the folder.
    DialogAnswer save(L"Copy the Examples To", IDOK, project);
    Click(IDM_OPEN_EXAMPLE);
    EXPECT_TRUE(save.Answered());
  }
  ASSERT_NE(nullptr, frame->Project());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Path(L"hello.vantra").c_str()));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Path(L"lib\\shapes.vantra").c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Path(L"examples.vtproj").c_str()));
  EXPECT_GE(frame->Project()->FileTable().entries.count, 6);
  CProjectFile* start = frame->Project()->FindDefaultFile();
  ASSERT_NE(nullptr, start);
  EXPECT_EQ(folder.Path(L"hello.vantra"), start->fullPath);
  EXPECT_EQ(project, StoredRecent().at(0));

  // A second copy into the same folder would replace the first: refused, naming the file.
  {
    DialogAnswer save(L"Copy the Examples To", IDOK, folder.Path(L"again.vtproj"));
    DialogAnswer message(L"Open an Example", IDOK);
    // The folder already holds the first copy, so the second copy fails with ERROR_FILE_EXISTS and
    // writes nothing.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), frame->Exec(nullptr, IDM_OPEN_EXAMPLE, 0, nullptr, nullptr));
    ASSERT_TRUE(message.Answered());
    EXPECT_NE(std::wstring::npos, message.Message().find(L"Choose an empty folder")) << message.Message();
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.Path(L"again.vtproj").c_str()));
  GetFileAttributesExW((examples + L"hello.vantra").c_str(), GetFileExInfoStandard, &data);
  after = data.ftLastWriteTime;
  // CompareFileTime returns 0 only for equal times.
  EXPECT_EQ(0, CompareFileTime(&before, &after)) << "the originals stay untouched";
}

// A second frame started with a command line, as the program starts with one.
class CommandLineTest : public StartPageTest {
 protected:
  // EXPECT rather than ASSERT, because a function that returns a value cannot use gtest's ASSERT
  // macros.
  CVantraStudio* Start(const std::wstring& commandLine) {
    started = new CVantraStudio(GetModuleHandleW(nullptr));
    EXPECT_EQ(S_OK, started->Initialize(commandLine.c_str(), 700, 500, SW_SHOWNORMAL));
    return started;
  }
  // The started frame is destroyed first, with the same steps as the fixture's frame, and then the
  // fixture's frame is torn down.
  void TearDown() override {
    if (started) {
      if (started->Window()) {
        started->DiscardProjectWindow();
        DestroyWindow(started->Window());
      }
      started->Release();
    }
    StartPageTest::TearDown();
  }
  CVantraStudio* started = nullptr;
};

TEST_F(CommandLineTest, AProjectOnTheCommandLineOpens) {
  CreateDirectoryW(folder.Path(L"with space").c_str(), nullptr);
  WriteBytes(L"with space\\a.vantra", "\xEF\xBB\xBF" "alpha");
  std::wstring path = WriteBytes(L"with space\\p.vtproj", kProject);
  // The quotes keep the path, which contains a space, as a single command-line argument.
  Start(L"\"" + path + L"\"");
  ASSERT_NE(nullptr, started->Project());
  EXPECT_FALSE(IsWindowVisible(started->StartPage()->Window()));
  wchar_t caption[200] = {};
  GetWindowTextW(started->Window(), caption, 200);
  // The caption begins with the project's name, without its extension.
  EXPECT_EQ(0, wcsncmp(caption, L"p - ", 4)) << caption;
  EXPECT_EQ(path, StoredRecent().at(0));
}

TEST_F(CommandLineTest, AFileThatIsNoProjectGetsTheMessageOfOpenProject) {
  const struct {
    const char* what;
    const wchar_t* name;
    const char* bytes;  // null: no such file
  } cases[] = {
      {"a script", L"a.vantra", "\xEF\xBB\xBF" "function main() {}"},
      {"JSON that is no project", L"list.vtproj", "[1, 2]"},
      {"JSON cut short", L"cut.vtproj", "{\"target\": \"vrx\", \"files\": ["},
      {"an image", L"image.vtproj", "\x89PNG\r\n\x1A\n"},
      {"a missing file", L"none.vtproj", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case first takes the message that the menu's Open Project gives for the file, then
    // starts a frame with the file on its command line and requires the same words.
    std::wstring path = c.bytes ? WriteBytes(c.name, std::string(c.bytes)) : folder.Path(c.name);
    // The file dialog would offer to create a missing file, so that case is compared with the words
    // a failed open of a missing file has.
    std::wstring fromMenu = L"The project cannot be opened:\n" + path + L"\n\nThe file does not exist. (error 0x80070002)";
    if (c.bytes) {
      DialogAnswer open(L"Open Project File", IDOK, path);
      DialogAnswer message(L"Open Project", IDOK);
      // Only the message matters here; the command's result is not checked.
      frame->Exec(nullptr, IDM_OPEN_PROJECT, 0, nullptr, nullptr);
      ASSERT_TRUE(message.Answered());
      fromMenu = message.Message();
    }
    {
      DialogAnswer message(L"Open Project", IDOK);
      Start(path);
      ASSERT_TRUE(message.Answered());
      EXPECT_EQ(fromMenu, message.Message());
      EXPECT_EQ(0u, message.Message().find(L"The project cannot be opened:\n" + path + L"\n\n")) << message.Message();
    }
    ASSERT_NE(nullptr, started->Window()) << "the program runs on without the project";
    EXPECT_EQ(nullptr, started->Project());
    EXPECT_TRUE(IsWindowVisible(started->StartPage()->Window()));
    // The frame is destroyed and started is cleared, so TearDown does not release it a second
    // time.
    DestroyWindow(started->Window());
    started->Release();
    started = nullptr;
    // The frame's last message ends the message loop; the next case's dialogs need theirs.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  // No case opened, so nothing may have been stored.
  EXPECT_TRUE(StoredRecent().empty()) << "only projects that opened are remembered";
}

}  // namespace
