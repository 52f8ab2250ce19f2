#pragma once
#include <windows.h>
#include <commctrl.h>
#include <docobj.h>
#include <vector>
#include "BaseUnknown.h"
#include "BaseWindow.h"
#include "BottomPane.h"
#include "CodeCompletion.h"
#include "Dovrix.h"
#include "FileDialog.h"
#include "GotoDefinitionDlg.h"
#include "ProjectCompilerDlg.h"
#include "KorrelCore.h"
#include "LocalWebServer.h"
#include "PlaceList.h"
#include "ProjectFile.h"
#include "SyntaxChecker.h"
#include "SyntaxColouring.h"
#include "Scrivel.h"
#include "ProjectTabs.h"
#include "SearchJob.h"
#include "TabStrip.h"
#include "TNamedMap.h"
#include "TRStrMap.h"
#include "Theme.h"
#include "WordAtCaret.h"

class CProjectDebugger;

// Sent to the parent window with WM_NOTIFY: a short message for the status bar, for an outcome
// that would otherwise show nothing.
constexpr UINT PROJECT_NOTIFY_STATUS_TEXT = 600;
struct PROJECT_STATUS_NOTIFY {
  NMHDR header;
  const wchar_t* text;
};

// The window of an open project: a child of the main frame to the right of the file tree. It
// owns the project document and its file table, fills the frame's tree with the project's items
// and hosts the editor.
class CVantraProject : public CBaseUnknown, public CBaseWindow, public IOleCommandTarget, public ICompletionSource {
 public:
  CVantraProject(HINSTANCE instance, ThemeState* theme, HWND tree);
  ~CVantraProject() override;
  VT_FORWARD_UNKNOWN()

  static HRESULT Register(HINSTANCE instance);

  // CBaseUnknown
  HRESULT QueryOtherInterface(REFIID iid, void** object) override;
  // CBaseWindow
  HINSTANCE GetInstance() override { return m_instance; }
  void OnFinalDestroy(HWND window) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // IOleCommandTarget
  STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
  STDMETHODIMP Exec(const GUID* group, DWORD command, DWORD option, VARIANT* input, VARIANT* output) override;

  // The project document (document/ProjectDocument.cpp); what needs no window is in
  // document/ProjectFileList, the tree items in document/ProjectTree.
  HRESULT Open(HWND parent, const RECT* rect, const wchar_t* path);
  HRESULT UpdateFileList();
  HRESULT SaveProject();
  HRESULT AddFileEntry(RStr path, CProjectFile** entry);
  CProjectFile* FindDefaultFile();
  bool IsWebProject();

  // The file tree and commands (ProjectCommands.cpp).
  void ShowContextMenu(HTREEITEM item, POINT point);
  void OpenTreeItem(HTREEITEM item);
  // "The file cannot be opened:" with the file and why, over the project window.
  void ReportOpenFailure(const wchar_t* path, HRESULT failure);
  HRESULT OnThemeChanged();
  CProjectFile* FileFromTreeItem(HTREEITEM item);
  HRESULT RemoveFile(CProjectFile* file);
  HRESULT SetDefault(HTREEITEM item);
  UINT TrackMenu(HMENU menu, POINT point);
  // Destroys every entry of the file table and empties it (the project is closing).
  void EmptyFileTable();

  HRESULT Options();

  // Running the project and its run settings (run/RunProject.cpp, web/WebRun.cpp,
  // run/RunParameters.cpp, run/EngineLookup.cpp).
  HRESULT StartWithoutDebugging();
  HRESULT SaveModifiedFiles() { return m_tabs.SaveModified(); }
  HRESULT CopyScriptFilesToPath();
  // The local server a web run started and that still runs (web/LocalWebServer.h); 0 when none.
  DWORD LocalWebServerProcess() const { return m_webServer.ProcessId(); }
  HRESULT EditRunParameters();
  // Saves the project after run settings changed; a failure is shown, since the settings are lost.
  HRESULT SaveRunSettings();
  HRESULT FindInstalledEngine(RStr* enginePath);

  // Files in tabs (tabs/ProjectTabs). Showing another file checks it anew.
  HRESULT OpenFile(CProjectTab* entry) {
    if (m_completion) m_completion->Close();
    HRESULT hr = m_tabs.OpenFile(entry);
    MarkProblemsInEditor();
    OnFileShownToDebugger();
    ScheduleCheck();
    return hr;
  }
  HRESULT LoadFile(CProjectTab* entry) { return m_tabs.LoadFile(entry); }
  HRESULT SaveTab(int64_t index) { return m_tabs.SaveTab(index); }
  bool AskSaveChanges(int64_t index) { return m_tabs.AskSaveChanges(index); }
  // Asks about every modified tab, from the last to the first, as closing them would, but keeps
  // them open; false at the first refusal.
  bool AskSaveAll() { return m_tabs.AskSaveAll(); }
  bool CloseTab(int64_t index) { return m_tabs.CloseTab(index); }
  // The entry of the active tab, null without one.
  CProjectTab* ActiveEntry() const { return m_tabs.ActiveEntry(); }
  // The tab's own document has changes not saved; a tab without a document has none.
  bool IsTabModified(int64_t index) const { return m_tabs.IsTabModified(index); }
  // Adding files to the project (document/ProjectFiles.cpp).
  HRESULT AddExistingFile();
  HRESULT AddNewFile();
  HRESULT InsertStarterScript();

  // Syntax colouring (colour/SyntaxColouring) and the editor's font (colour/EditorFont.cpp).
  HRESULT BuildKeywordMap() { return m_colouring.Build(m_theme && m_theme->isDark != 0); }
  void ColourLine(EDITOR_COLOUR_REQUEST* request) const { m_colouring.ColourLine(request); }
  HRESULT LoadEditorFont();
  HRESULT SaveEditorFont(int pointSize);

  // The word the editor's context menu offers to find (navigate/WordAtCaret).
  HRESULT ExtractWordAtCaret(const wchar_t* text, INT64 caret) { return m_word.Extract(text, caret); }
  const wchar_t* Word() const { return m_word.Text(); }
  // "Find name..." (navigate/GoToDefinition.cpp).
  HRESULT GoToDefinition();
  // Hands `text` to the parent for its status bar (PROJECT_NOTIFY_STATUS_TEXT).
  void ShowStatusText(const wchar_t* text);
  // The parser library's find-definitions operation; tests put a stand-in in its place.
  void SetDefinitionFinder(FindDefinitionsOperation find) { m_findDefinitions = find; }
  // F12 (Search > Go to Definition): the word at the caret, then GoToDefinition.
  HRESULT GoToDefinitionAtCaret();

  // Shift+F12 and the results tabs (navigate/FindReferences.cpp): every use of the symbol at
  // the caret by the parser's scopes, in the "References" tab.
  HRESULT FindAllReferences();
  // The caret's line and column, both from 1; false without a file shown.
  bool CaretPlace(UINT32* line, UINT32* column) const;
  // Shows the file (opening its tab) at the line and column; S_FALSE for a file not in the project.
  HRESULT GoToPlace(const wchar_t* path, UINT32 line, UINT32 column);
  // The place a row of "References" or "Find Results" leads to; S_FALSE for a row of none.
  HRESULT OpenResultRow(int tab, LPARAM data);
  int ReferencesTab() const { return m_references.Tab(); }
  int FindResultsTab() const { return m_findResults.Tab(); }
  // The parser library's operations at a place; tests put stand-ins in their places.
  void SetDefinitionAt(DefinitionAtOperation find) { m_definitionAt = find; }
  void SetReferencesFinder(FindReferencesOperation find) { m_findReferences = find; }

  // Ctrl+Shift+F (search/FindInFilesCommand.cpp): the dialog, then StartSearch.
  HRESULT FindInFiles();
  // Searches the project's files (unsaved tabs' texts in place of their files) on a thread of
  // its own; the rows come in the "Find Results" tab when it is done (OnSearchDone).
  HRESULT StartSearch(const wchar_t* text, bool wholeWord, bool matchCase);
  void OnSearchDone(LPARAM lParam);
  bool IsSearching() const { return m_searchJob != nullptr; }
  // "&Compile..." (run/ProjectCompile.cpp), with the compiler library's compile operation, which
  // tests replace.
  HRESULT CompileToExecutable();
  void SetCompiler(CompileOperation compile) { m_compile = compile; }

  // Completion and signature help (complete/): Ctrl+Space, "." and "(" in the editor. The items
  // come from the parser, asked about the active file with the unsaved texts of every tab.
  HRESULT CompletionsAt(INT64 position, IVantraCompletionList** items) override;
  // The parser library's completion operation; tests put a stand-in in its place.
  void SetCompleter(CompleteInTextsOperation complete) { m_complete = complete; }
  CCodeCompletion* Completion() const { return m_completion; }

  // Breakpoints (debug/BreakpointCommands.cpp): F9 on the caret's line, or a click in the marker
  // margin. Each file keeps its own while the project is open.
  HRESULT ToggleBreakpointAtCaret();
  HRESULT OnMarginClick(const EDITOR_MARGIN_NOTIFY* click);
  // The editor shows the active tab's own document, so its lines are that file's.
  bool IsEditingFile() const;
  // After a toggle: the project file keeps the breakpoints and a debug session gets them.
  HRESULT OnBreakpointToggled();
  // Writes the breakpoints into the project file at once.
  void StoreBreakpointsNow();

  // The debugger (debug/ProjectDebugger): F5 and the stepping commands, the current line and the
  // Call Stack, Variables, Watch and Output tabs.
  CProjectDebugger* Debugger() const { return m_debugger; }
  bool IsDarkTheme() const { return m_theme && m_theme->isDark != 0; }

  // Places the editor under the tab strip, and the pane under the editor when it shows.
  void LayoutEditor(int clientHeight);

  // Errors as the user types (check/ProjectChecking.cpp): a check of the active file with the
  // unsaved texts of every tab, ~300 ms after the last change; its errors are squiggles in the
  // editor and rows of the "Problems" tab.
  void ScheduleCheck();
  HRESULT StartCheck();
  void OnCheckDone(LPARAM lParam);
  HRESULT ShowProblemsPane();
  // F8: the next row of "Problems", shown in its file at its line.
  HRESULT NextProblem();
  HRESULT GoToProblem(int index);
  // The parser library's check operation; tests put a stand-in in its place.
  void SetChecker(CheckTextsOperation check) { m_checker.SetOperation(check); }
  CBottomPane* Pane() const { return m_pane; }
  int ProblemsTab() const { return m_problemsTab; }
  int WebServerTab() const { return m_webServerTab; }
  // What the "Problems" tab shows, null before the first check.
  const CCheckResult* Problems() const { return m_problems; }

  TRStrMap<CProjectTab*>& FileTable() { return m_files; }
  IJSONObject* Document() const { return m_document; }
  RStr ProjectPath() const { return m_projectPath; }
  RStr ProjectFolder() const { return m_projectFolder; }
  HTREEITEM RootItem() const { return m_rootItem; }
  IEditorControl* Editor() const { return m_editor; }
  // After a failed Open: what was wrong with the project file, in plain words; null when the
  // failure code says it well enough. A static text, valid after the project is gone.
  const wchar_t* LoadFailure() const { return m_loadFailure; }
  CTabStrip* TabStrip() const { return m_tabStrip; }
  void InvalidateTabStrip() { m_tabs.InvalidateStrip(); }

 private:
  HRESULT OnCreate();
  HRESULT LoadDocument(const wchar_t* path);
  // Keeps what was wrong with the project file in words for the user, and returns the failure.
  HRESULT Fail(HRESULT failure, const wchar_t* reason);
  HRESULT ReadFileList();
  void Paint();
  void OnNotify(const NMHDR* header, WPARAM wParam, LPARAM lParam);
  HRESULT CreatePane();
  void ShowProblems(CCheckResult* result);
  void MarkProblemsInEditor();
  void OnFileShownToDebugger();
  void OnContextMenu(EDITOR_CONTEXT_MENU_NOTIFY* notify);
  void OnContextMenuClosed(EDITOR_MENU_CLOSED_NOTIFY* notify);
  void OnLeftButtonDown(LPARAM lParam);
  void OnLeftButtonUp(LPARAM lParam);
  std::vector<const wchar_t*> ProjectPaths();
  void ShowResultsTab(int tab);
  void TextToFind(wchar_t* text, int capacity) const;
  HRESULT ChooseFile(bool create, CFileDialog* dialog);
  HRESULT AddChosenFile(const wchar_t* chosen, bool create);
  HRESULT RunDefaultFile(CProjectFile* file);
  HRESULT RunWebService(CProjectFile* file);
  HRESULT StartLocalWebServer(RStr host);
  void ShowWebServerLine(wchar_t* line);

  HINSTANCE m_instance;
  ThemeState* m_theme;  // the frame's, borrowed
  HWND m_tree;          // the frame's, borrowed
  HICON m_closeIcon = nullptr;
  HICON m_listIcon = nullptr;
  CTabStrip* m_tabStrip = nullptr;
  CProjectTabs m_tabs;  // borrows the strip and the editor
  RStr m_projectPath = 0;
  RStr m_projectFolder = 0;
  HTREEITEM m_rootItem = nullptr;
  IJSONObject* m_document = nullptr;
  TRStrMap<CProjectTab*> m_files;
  CSyntaxColouring m_colouring;
  IEditorControl* m_editor = nullptr;
  CCaretWord m_word;
  FindDefinitionsOperation m_findDefinitions = VpFindDefinitionsInTexts;
  DefinitionAtOperation m_definitionAt = VpDefinitionAt;
  FindReferencesOperation m_findReferences = VpFindReferences;
  CPlaceList m_references;
  CPlaceList m_findResults;
  CSearchJob* m_searchJob = nullptr;
  uint64_t m_searchGeneration = 0;
  bool m_findWholeWord = false;
  bool m_findMatchCase = false;
  CompileOperation m_compile = VpCompile;
  CompleteInTextsOperation m_complete = VpCompleteInTexts;
  CCodeCompletion* m_completion = nullptr;
  const wchar_t* m_loadFailure = nullptr;
  CBottomPane* m_pane = nullptr;
  int m_problemsTab = -1;
  CSyntaxChecker m_checker{VpCheckTexts};
  CCheckResult* m_problems = nullptr;
  CLocalWebServer m_webServer;  // started by a web run on this machine, ended with the window
  int m_webServerTab = -1;       // its output, line by line
  CProjectDebugger* m_debugger = nullptr;  // owned; its session ends with the window
  bool m_textEdited = false;  // since the project opened; breakpoints may have moved
};

// The project window's timer and message of the check as the user types.
constexpr UINT_PTR kCheckTimer = 0x4C31;
constexpr UINT kCheckDoneMessage = WM_APP + 0x4C3;
// A line the local web server printed (LPARAM: the line, to free()).
constexpr UINT kWebServerLineMessage = WM_APP + 0x4C4;
// A Find in Files search has ended; lParam is its CSearchResults.
constexpr UINT kSearchDoneMessage = WM_APP + 0x4C5;
// Control IDs of the project window's children.
constexpr UINT kBottomPaneId = 0x4C0;
// The editor's marker margin, wide enough for a breakpoint circle and the current-line arrow.
constexpr int kMarkerMarginWidth = 16;

// The URL a web run opens: the host, a "/" unless the host ends in one, and the file name.
// E_INVALIDARG for an empty host.
HRESULT MakeWebRunUrl(RStr host, const wchar_t* fileName, RStr* url);
// Whether `destination` must be copied again from `source`: it is missing, or differs in size or
// last-write time.
bool IsCopyNeeded(const wchar_t* source, const wchar_t* destination);

// What a file whose text cannot be decoded (ERROR_INVALID_DATA from reading it) has wrong, in
// words for the user.
extern const wchar_t kUndecodableTextReason[];

// The path of `file` relative to `folder` as the project file stores it: ".\\name" for a file in
// the folder, "..\\" for each level up. E_FAIL when there is no relative path (another volume);
// 0x8007006F when it would not fit in 260 characters with its terminator.
HRESULT MakeRelativePath(const wchar_t* folder, const wchar_t* file, RStr* relative);
// The second half of MakeRelativePath: the dot before a leading backslash and the length limit.
HRESULT FinishRelativePath(const wchar_t* path, RStr* relative);
