// "Find name...": one definition jumps, several are listed for a choice, files of the project open
// in a tab, files outside it are left alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <thread>
#include <vector>
#include "ProjectFixture.h"
#include "TComPtr.h"
#include "resource.h"

namespace {
// One entry the fake parser reports: the file's full path, a line counted from 1 (the tests expect
// the caret on line minus one), and the text shown in the dialog's Type column.
struct Definition {
  std::wstring file;
  unsigned int line;
  const wchar_t* type;
};

// A stand-in for the parser's list; the definitions are set by the test.
class FakeDefinitionList final : public IVantraDefinitionList {
 public:
  // The vector is taken by value, so later changes to g_definitions do not alter a list already
  // handed out.
  explicit FakeDefinitionList(std::vector<Definition> definitions) : definitions_(std::move(definitions)) {}
  // Refuses every interface and clears the output pointer, so the code under test can only use the
  // list through the pointer it was given.
  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1 for the pointer FakeFind hands out; the Release that brings it to 0
  // deletes the list.
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override {
    ULONG count = --references_;
    if (count == 0) delete this;
    return count;
  }
  STDMETHODIMP_(unsigned int) Count() override { return static_cast<unsigned int>(definitions_.size()); }
  // Line and type are written before the path string is created, and an index at or past Count()
  // gets E_INVALIDARG with no output written.
  STDMETHODIMP GetDefinition(unsigned int index, RStr* file, unsigned int* line, const wchar_t** type) override {
    if (index >= definitions_.size()) return E_INVALIDARG;
    const Definition& d = definitions_[index];
    *line = d.line;
    *type = d.type;
    return RStrCreate(static_cast<unsigned>(d.file.size()), d.file.c_str(), file);
  }

 private:
  std::vector<Definition> definitions_;
  ULONG references_ = 1;
};

// State shared by FakeFind and the tests; SetUp resets all of it except g_givenTexts, which each
// FakeFind call clears itself.
std::vector<Definition> g_definitions;
std::wstring g_askedFile, g_askedName;
std::vector<std::pair<std::wstring, std::wstring>> g_givenTexts;  // path, text
int g_calls = 0;

// Records the start file and the name asked for, copies each unsaved text by its length (so it
// need not end in NUL), and returns a fresh list holding the current g_definitions. Only the last
// call's texts are kept.
HRESULT STDAPICALLTYPE FakeFind(const wchar_t* startFile, const wchar_t* name, const VpSourceText* texts,
                                unsigned int count, IVantraDefinitionList** list) {
  ++g_calls;
  g_askedFile = startFile;
  g_askedName = name;
  g_givenTexts.clear();
  for (unsigned int i = 0; i < count; ++i) g_givenTexts.push_back({texts[i].path, {texts[i].text, texts[i].length}});
  *list = new FakeDefinitionList(g_definitions);
  return S_OK;
}

// Fails without touching the list, so a test can check that the finder's error comes back
// unchanged.
HRESULT STDAPICALLTYPE FailingFind(const wchar_t*, const wchar_t*, const VpSourceText*, unsigned int,
                                   IVantraDefinitionList**) {
  return E_OUTOFMEMORY;
}

// Reads one cell of the list view into a 300-character buffer; it uses a sent message, so it works
// from the driver thread.
std::wstring ItemText(HWND view, int item, int column) {
  wchar_t text[300] = {};
  LVITEMW lv{};
  lv.iSubItem = column;
  lv.pszText = text;
  lv.cchTextMax = 300;
  SendMessageW(view, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
  return text;
}

// Polls every 20 ms, for up to 10 seconds, for a visible window of the standard dialog class with
// this title. It returns nullptr on timeout, and the drivers then do nothing.
HWND WaitDialog(const wchar_t* title) {
  for (int waited = 0; waited < 10000; waited += 20) {
    HWND dialog = FindWindowW(L"#32770", title);
    if (dialog && IsWindowVisible(dialog)) return dialog;
    Sleep(20);
  }
  return nullptr;
}

// Posted, not sent, so the driver thread goes on at once while the dialog's own thread handles the
// click inside the modal loop.
void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class GoToDefinitionTest : public ProjectFixture {
 protected:
  // Writes two 40-line files and a project listing both, opens the project, then installs FakeFind
  // so every lookup goes to the fake.
  void SetUp() override {
    ProjectFixture::SetUp();
    std::string lines;
    for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
    WriteUtf8(L"a.vantra", lines);
    WriteUtf8(L"b.vantra", lines);
    std::wstring path = WriteUtf8(
        L"demo.vtproj", "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\a.vantra\"}, {\"path\": \".\\\\b.vantra\"}]}");
    ASSERT_EQ(S_OK, OpenProject(path));
    project->SetDefinitionFinder(FakeFind);
    g_definitions.clear();
    g_askedFile.clear();
    g_askedName.clear();
    g_calls = 0;
    a = FullPathOf(L".\\a.vantra");
    b = FullPathOf(L".\\b.vantra");
  }
  // Looks up the tab entry under the relative path as written in the project file; entry stays
  // nullptr when the lookup finds nothing.
  CProjectTab* Entry(const wchar_t* relative) {
    RStr key = 0;
    RStrCreate(static_cast<unsigned>(wcslen(relative)), relative, &key);
    CProjectTab* entry = nullptr;
    project->FileTable().Find(key, &entry);
    RStrRelease(key);
    return entry;
  }
  // A negative active index means no tab is active, and the result is then nullptr.
  CProjectTab* ActiveEntry() {
    int64_t active = project->TabStrip()->ActiveIndex();
    return active >= 0 ? project->TabStrip()->EntryAt(active) : nullptr;
  }
  // Uses the caret end of the selection, not the anchor, and returns its 0-based line.
  INT64 CaretLine() {
    INT64 anchor = 0, caret = 0;
    project->Editor()->GetSelection(&anchor, &caret);
    return project->Editor()->GetDocument()->LineFromPosition(caret);
  }
  // Opens a.vantra and puts `word` where the context menu leaves it.
  void PrepareWord(const wchar_t* line, INT64 caret) {
    ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\a.vantra")));
    ASSERT_EQ(S_OK, project->ExtractWordAtCaret(line, caret));
  }

  std::wstring a, b;
};

TEST_F(GoToDefinitionTest, OneDefinitionJumpsAtOnce) {
  // Caret 10 falls inside "helper", so the whole dotted word is taken and only its last part is
  // looked up.
  PrepareWord(L"x = obj.helper(1)", 10);
  g_definitions = {{a, 12, L"function"}};
  EXPECT_EQ(S_OK, project->GoToDefinition());
  EXPECT_EQ(1, g_calls);
  EXPECT_EQ(a, g_askedFile);
  EXPECT_EQ(L"helper", g_askedName) << "only the name after the last dot is looked up";
  EXPECT_EQ(Entry(L".\\a.vantra"), ActiveEntry());
  EXPECT_EQ(11, CaretLine());
}

// The parser reads what the editor holds for a file with unsaved changes, not the file on the
// disk; saved and unopened files it reads itself.
TEST_F(GoToDefinitionTest, UnsavedTextsGoToTheParser) {
  PrepareWord(L"helper()", 2);
  g_definitions = {{a, 1, L"function"}};
  ASSERT_EQ(S_OK, project->GoToDefinition());
  EXPECT_TRUE(g_givenTexts.empty()) << "nothing is modified yet";

  IEditorDocument* document = project->Editor()->GetDocument();
  // The inserted text is 23 characters long, "\r\n" included, which marks a.vantra as modified.
  ASSERT_EQ(S_OK, document->InsertText(0, L"function helper() { }\r\n", 23));
  // Switching to b.vantra and back shows the unsaved edit survives a tab switch and is still
  // handed to the parser.
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\b.vantra")));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\a.vantra")));
  ASSERT_EQ(S_OK, project->GoToDefinition());
  // Only the modified file is passed; the unchanged b.vantra is not.
  ASSERT_EQ(1u, g_givenTexts.size());
  EXPECT_EQ(a, g_givenTexts[0].first);
  std::string lines = "function helper() { }\r\n";
  for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\r\n";
  // Every character is ASCII, so widening byte by byte gives the expected text.
  EXPECT_EQ(std::wstring(lines.begin(), lines.end()), g_givenTexts[0].second);
}

TEST_F(GoToDefinitionTest, TheMenuCommandReachesTheCommand) {
  PrepareWord(L"print(42);", 2);
  g_definitions = {{a, 1, L"function"}};
  project->Editor()->GoToLine(0, 20);
  // Sent to the project window with notification code 0, the way a menu item arrives.
  SendMessageW(project->Window(), WM_COMMAND, MAKEWPARAM(IDM_FIND_DEFINITION, 0), 0);
  EXPECT_EQ(L"print", g_askedName);
  EXPECT_EQ(0, CaretLine()) << "a definition on line 1 is the editor's line 0";
}

TEST_F(GoToDefinitionTest, ADefinitionInAnotherProjectFileOpensItsTab) {
  PrepareWord(L"helper()", 2);
  // The copy of b is upper-cased below, so the jump only works if the project matches the path
  // regardless of case.
  g_definitions = {{std::wstring(b.begin(), b.end()), 30, L"function"}};
  // The paths are compared without regard to the case of ASCII letters.
  for (wchar_t& c : g_definitions[0].file) c = static_cast<wchar_t>(towupper(c));
  EXPECT_EQ(S_OK, project->GoToDefinition());
  EXPECT_EQ(Entry(L".\\b.vantra"), ActiveEntry());
  EXPECT_EQ(29, CaretLine());
}

TEST_F(GoToDefinitionTest, NothingHappensForNoneOrOutsideTheProjectOrWithoutATab) {
  PrepareWord(L"helper()", 2);
  project->Editor()->GoToLine(0, 5);
  // The tab count is kept so the checks below can prove that none of the failing calls opened a
  // tab.
  const int tabs = static_cast<int>(project->TabStrip()->Count());
  g_definitions = {};
  EXPECT_EQ(S_FALSE, project->GoToDefinition());
  g_definitions = {{folder.Path(L"elsewhere.vantra"), 3, L"function"}};
  // A definition in a file outside the project is refused with the Win32 file-not-found error
  // mapped into an HRESULT.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), project->GoToDefinition());
  project->SetDefinitionFinder(FailingFind);
  EXPECT_EQ(E_OUTOFMEMORY, project->GoToDefinition());
  EXPECT_EQ(Entry(L".\\a.vantra"), ActiveEntry());
  EXPECT_EQ(5, CaretLine());
  EXPECT_EQ(tabs, static_cast<int>(project->TabStrip()->Count()));

  project->SetDefinitionFinder(FakeFind);
  // Closing the only open tab leaves no active tab.
  ASSERT_TRUE(project->CloseTab(project->TabStrip()->ActiveIndex()));
  g_calls = 0;
  EXPECT_EQ(S_FALSE, project->GoToDefinition());
  EXPECT_EQ(0, g_calls) << "without an active tab the parser is not asked";
}

// The parent's status texts, as the frame would show them.
std::vector<std::wstring> g_statusTexts;
// The parent's original window procedure, saved while the test subclasses the parent and put back
// afterwards.
WNDPROC g_parentProc = nullptr;
// Records the text of each status notification, then forwards every message, these included, to
// the original procedure so the parent still behaves as before.
LRESULT CALLBACK RecordStatus(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PROJECT_NOTIFY_STATUS_TEXT)
    g_statusTexts.push_back(reinterpret_cast<PROJECT_STATUS_NOTIFY*>(lParam)->text);
  return CallWindowProcW(g_parentProc, window, message, wParam, lParam);
}

// A name without a definition says so; one that is found says nothing.
TEST_F(GoToDefinitionTest, ANameNotFoundSaysSo) {
  g_statusTexts.clear();
  g_parentProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordStatus)));
  // Caret 12 falls inside "he&lper"; the expected message below shows the "&" reported as written.
  PrepareWord(L"x = obj.he&lper()", 12);
  g_definitions = {};
  EXPECT_EQ(S_FALSE, project->GoToDefinition());
  g_definitions = {{a, 4, L"function"}};
  EXPECT_EQ(S_OK, project->GoToDefinition());
  // Restores the original procedure so later messages to the parent no longer reach RecordStatus.
  SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_parentProc));
  // Exactly one text: the lookup that finds a definition adds none.
  EXPECT_EQ((std::vector<std::wstring>{L"No definition of \"he&lper\" found"}), g_statusTexts);
}

TEST_F(GoToDefinitionTest, SeveralDefinitionsAreListedAndTheChosenOneIsShown) {
  PrepareWord(L"helper()", 2);
  g_definitions = {{a, 7, L"variable"}, {b, 25, L"function"}, {a, 3, L"label"}};
  std::vector<std::vector<std::wstring>> rows;
  std::vector<std::wstring> headers;
  bool stayedAfterBareOk = false;
  // GoToDefinition runs the modal list on the test thread, so the dialog is worked from this
  // thread; rows, headers and the flag are read only after join.
  std::thread driver([&] {
    HWND dialog = WaitDialog(L"Go to Definition");
    if (!dialog) return;
    HWND view = GetDlgItem(dialog, IDC_DEFINITION_LIST);
    int count = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) rows.push_back({ItemText(view, i, 0), ItemText(view, i, 1), ItemText(view, i, 2)});
    HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
    for (int i = 0; i < 3; ++i) {
      wchar_t text[32] = {};
      HDITEMW item{};
      item.mask = HDI_TEXT;
      item.pszText = text;
      item.cchTextMax = 32;
      SendMessageW(header, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
      headers.push_back(text);
    }
    // Sent, not posted, so the visibility check on the next line sees the result of the click.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // nothing chosen yet
    stayedAfterBareOk = IsWindowVisible(dialog) != FALSE;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    // Keeps the dialog up for VT_DIALOG_HOLD_MS milliseconds when that is set, for screenshots.
    wchar_t hold[16] = {};
    if (GetEnvironmentVariableW(L"VT_DIALOG_HOLD_MS", hold, 16)) Sleep(static_cast<DWORD>(_wtoi(hold)));
    Press(dialog, IDOK);
  });
  EXPECT_EQ(S_OK, project->GoToDefinition());
  driver.join();
  EXPECT_TRUE(stayedAfterBareOk) << "OK without a selection does nothing";
  EXPECT_EQ((std::vector<std::wstring>{L"Line", L"Type", L"File"}), headers);
  ASSERT_EQ(3u, rows.size());
  // Rows keep the parser's order and show the line as the parser gave it, counted from 1.
  EXPECT_EQ((std::vector<std::wstring>{L"7", L"variable", a}), rows[0]);
  EXPECT_EQ((std::vector<std::wstring>{L"25", L"function", b}), rows[1]);
  EXPECT_EQ((std::vector<std::wstring>{L"3", L"label", a}), rows[2]);
  EXPECT_EQ(Entry(L".\\b.vantra"), ActiveEntry());
  EXPECT_EQ(24, CaretLine());
}

// A double-click on a row chooses it; one on no row leaves the dialog up.
TEST_F(GoToDefinitionTest, DoubleClickOnARowChoosesIt) {
  PrepareWord(L"helper()", 2);
  g_definitions = {{a, 7, L"variable"}, {b, 25, L"function"}, {a, 3, L"label"}};
  bool stayedWithoutARow = false;
  NMITEMACTIVATE click{};  // outlives the posted notification
  std::thread driver([&] {
    HWND dialog = WaitDialog(L"Go to Definition");
    if (!dialog) return;
    HWND view = GetDlgItem(dialog, IDC_DEFINITION_LIST);
    click.hdr.hwndFrom = view;
    click.hdr.idFrom = IDC_DEFINITION_LIST;
    click.hdr.code = NM_DBLCLK;
    // Row -1 stands for a double-click that hits no row; the notification is sent, so the check
    // that follows sees its result.
    click.iItem = -1;
    SendMessageW(dialog, WM_NOTIFY, IDC_DEFINITION_LIST, reinterpret_cast<LPARAM>(&click));
    stayedWithoutARow = IsWindowVisible(dialog) != FALSE;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(view, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    click.iItem = 2;
    PostMessageW(dialog, WM_NOTIFY, IDC_DEFINITION_LIST, reinterpret_cast<LPARAM>(&click));
    // A dialog that ignored the double-click is cancelled, so the test fails instead of waiting.
    for (int waited = 0; waited < 5000 && IsWindow(dialog); waited += 20) Sleep(20);
    // Cancelling makes GoToDefinition return E_ABORT, so the S_OK check fails.
    if (IsWindow(dialog)) Press(dialog, IDCANCEL);
  });
  EXPECT_EQ(S_OK, project->GoToDefinition());
  driver.join();
  EXPECT_TRUE(stayedWithoutARow);
  EXPECT_EQ(Entry(L".\\a.vantra"), ActiveEntry());
  EXPECT_EQ(2, CaretLine());
}

TEST_F(GoToDefinitionTest, CancellingTheListGoesNowhere) {
  PrepareWord(L"helper()", 2);
  project->Editor()->GoToLine(0, 9);
  g_definitions = {{a, 7, L"variable"}, {b, 25, L"function"}};
  std::thread driver([] {
    HWND dialog = WaitDialog(L"Go to Definition");
    if (dialog) Press(dialog, IDCANCEL);
  });
  // A cancelled choice returns E_ABORT and neither switches tabs nor moves the caret.
  EXPECT_EQ(E_ABORT, project->GoToDefinition());
  driver.join();
  EXPECT_EQ(Entry(L".\\a.vantra"), ActiveEntry());
  EXPECT_EQ(9, CaretLine());
}
}  // namespace
