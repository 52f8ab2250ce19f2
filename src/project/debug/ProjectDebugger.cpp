// The debugger's commands and what a stopped program shows in the editor and the bottom pane.
#include "ProjectDebugger.h"
#include <shellapi.h>
#include <cstdlib>
#include <cwchar>
#include <new>
#include "EngineLookup.h"
#include "HResult.h"
#include "ProjectKeys.h"
#include "ResolvePath.h"
#include "ScopedRStr.h"
#include "TextHelpers.h"
#include "VantraProject.h"
#include "resource.h"

namespace {

// Each table's column count must match the cells passed per row: three for the stack and variables
// in RefreshPanes, two for watches in FillWatches, one for output in AddOutputRow.
const PANE_COLUMN kStackColumns[] = {{L"Function", 30}, {L"File", 24}, {L"Line", 6}};
const PANE_COLUMN kVariableColumns[] = {{L"Name", 30}, {L"Value", 50}, {L"Type", 12}};
const PANE_COLUMN kWatchColumns[] = {{L"Path", 30}, {L"Value", 60}};
const PANE_COLUMN kOutputColumns[] = {{L"Output", 140}};

// The row that takes a new watch: typing into it adds one.
constexpr wchar_t kNewWatchRow[] = L"(type a path)";
// The Output tab keeps the last lines only, so a chatty program cannot fill the memory.
constexpr int kMaxOutputRows = 5000;

// MarkCurrentLine reads the theme each time it marks, so a theme change takes effect on the next
// mark.
COLORREF CurrentLineColour(bool dark) { return dark ? RGB(82, 76, 26) : RGB(255, 241, 140); }

// Returns a pointer into path just after its last slash of either kind, or path itself when it has
// none, so "C:\src/main.x" gives "main.x" and an empty path gives an empty name.
const wchar_t* FileName(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/') name = p + 1;
  return name;
}

// Paths from the engine may use either slash.
bool SamePath(const wchar_t* a, const wchar_t* b) {
  // Walks both strings together, treating each slash as a backslash and ignoring case, so
  // "C:/Src\a.x" matches "c:\src\A.X"; a shorter string fails when its terminator meets another
  // character.
  for (;; ++a, ++b) {
    wchar_t x = *a == L'/' ? L'\\' : *a, y = *b == L'/' ? L'\\' : *b;
    if (towlower(x) != towlower(y)) return false;
    // x and y are equal at this point, so a terminator here means both strings ended together.
    if (!x) return true;
  }
}

}  // namespace

CProjectDebugger::CProjectDebugger(CVantraProject* project) : m_project(project) {}

CProjectDebugger::~CProjectDebugger() { Shutdown(); }

// Deleting the session also drops its watches; deleting when there is no session does nothing.
void CProjectDebugger::Shutdown() {
  delete m_session;  // its client ends the engine
  m_session = nullptr;
}

// The pane is kept before any tab is added; each AddTab runs only if the previous call succeeded,
// so after a failure the later tab indexes stay -1 and the first error is returned.
HRESULT CProjectDebugger::CreateTabs(CBottomPane* pane) {
  m_pane = pane;
  HRESULT hr = pane->AddTab(L"Call Stack", kStackColumns, ARRAYSIZE(kStackColumns), &m_stackTab);
  if (SUCCEEDED(hr)) hr = pane->AddTab(L"Variables", kVariableColumns, ARRAYSIZE(kVariableColumns), &m_variablesTab);
  if (SUCCEEDED(hr)) hr = pane->AddTab(L"Watch", kWatchColumns, ARRAYSIZE(kWatchColumns), &m_watchTab);
  if (SUCCEEDED(hr)) hr = pane->SetEditable(m_watchTab);
  if (SUCCEEDED(hr)) hr = pane->AddTab(L"Output", kOutputColumns, ARRAYSIZE(kOutputColumns), &m_outputTab);
  // Even without a session the Watch tab gets its row for typing a new watch.
  if (SUCCEEDED(hr)) FillWatches();
  return hr;
}

bool CProjectDebugger::Status(DWORD command, OLECMDF* flags) const {
  DebugState state = m_session ? m_session->State() : DEBUG_IDLE;
  bool enabled;
  switch (command) {
    case IDM_START_DEBUGGING:
      // F5 while stopped goes on; the command itself starts only a session that is not there.
      enabled = state == DEBUG_STOPPED || (state == DEBUG_IDLE && m_project->FindDefaultFile() && !m_project->IsWebProject());
      break;
    case IDM_CONTINUE:
    case IDM_STEP_OVER:
    case IDM_STEP_INTO:
    case IDM_STEP_OUT:
      enabled = state == DEBUG_STOPPED;
      break;
    case IDM_PAUSE:
      enabled = state == DEBUG_RUNNING;
      break;
    case IDM_STOP_DEBUGGING:
      // Off in DEBUG_IDLE and DEBUG_ENDING, so a stop already under way cannot be asked for twice.
      enabled = state == DEBUG_STARTING || state == DEBUG_RUNNING || state == DEBUG_STOPPED;
      break;
    default:
      // False lets the caller offer the command to its other handlers; flags are then left
      // untouched.
      return false;
  }
  *flags = static_cast<OLECMDF>(OLECMDF_SUPPORTED | (enabled ? OLECMDF_ENABLED : 0));
  return true;
}

HRESULT CProjectDebugger::Exec(DWORD command) {
  switch (command) {
    case IDM_START_DEBUGGING:
      return StartDebugging();
    case IDM_CONTINUE:
      return m_session ? m_session->Continue() : S_FALSE;
    case IDM_STEP_OVER:
      return m_session ? m_session->StepOver() : S_FALSE;
    case IDM_STEP_INTO:
      return m_session ? m_session->StepInto() : S_FALSE;
    case IDM_STEP_OUT:
      return m_session ? m_session->StepOut() : S_FALSE;
    case IDM_PAUSE:
      return m_session ? m_session->Pause() : S_FALSE;
    case IDM_STOP_DEBUGGING:
      return m_session ? m_session->Stop() : S_FALSE;
  }
  // S_FALSE above means the command is the debugger's but there is no session for it to act on.
  return E_NOTIMPL;
}

HRESULT CProjectDebugger::MakeLaunch(DEBUG_LAUNCH* launch) {
  CProjectFile* file = m_project->FindDefaultFile();
  // kNotFound when the project has no default file to run; an engine that is not installed or
  // fails its check also ends the launch here.
  if (!file) return kNotFound;
  CScopedRStr engine, args, startDir;
  HRESULT hr = m_project->FindInstalledEngine(&engine);
  if (SUCCEEDED(hr)) hr = CheckEngineFile(engine.Get());
  if (FAILED(hr)) return hr;
  // A hand-written project may leave the run settings out: no arguments, the project's folder.
  if (FAILED(GetProjectValue(m_project->Document(), ProjectKey::kArgs, &args))) args.Reset();
  if (FAILED(GetProjectValue(m_project->Document(), ProjectKey::kStartDir, &startDir))) startDir.Reset();
  wchar_t* folder = nullptr;
  int folderLength = 0;
  RStr projectFolder = m_project->ProjectFolder();
  // An empty start folder is passed as an empty string, which makes the launch folder the
  // project's own folder.
  hr = ResolvePath(RStrChars(projectFolder), static_cast<int>(RStrLength(projectFolder)),
                   startDir.Length() ? startDir.Chars() : L"", static_cast<int>(startDir.Length()), &folder, &folderLength);
  if (SUCCEEDED(hr)) hr = CheckStartFolder(folder);
  if (SUCCEEDED(hr)) {
    launch->folder.assign(folder, folderLength);
    // The engine's path is quoted so a path with spaces stays one word of the command line.
    launch->engineCommand = L"\"" + std::wstring(engine.Chars(), engine.Length()) + L"\"";
    launch->program = file->fullPath;
  }
  // The resolved folder is freed on success and failure alike, after its copy into launch->folder.
  free(folder);
  // On failure, or with no arguments, launch->args stays empty.
  if (FAILED(hr) || args.Length() == 0) return hr;
  // The arguments are split as the engine would split its own command line; the first word of
  // such a line is read as a program name, so a placeholder stands there.
  std::wstring line = L"x " + std::wstring(args.Chars(), args.Length());
  int count = 0;
  wchar_t** list = CommandLineToArgvW(line.c_str(), &count);
  // CommandLineToArgvW returns null on failure; the launch then reports out of memory.
  if (!list) return E_OUTOFMEMORY;
  for (int i = 1; i < count; ++i) launch->args.push_back(list[i]);
  LocalFree(list);
  return S_OK;
}

HRESULT CProjectDebugger::StartDebugging() {
  // F5 on a stopped program resumes it; a session that is starting, running or ending is left
  // alone.
  if (m_session && m_session->State() == DEBUG_STOPPED) return m_session->Continue();
  if (m_session && m_session->State() != DEBUG_IDLE) return S_FALSE;
  HWND window = m_project->Window();
  if (m_project->IsWebProject()) {
    MessageBoxW(window, L"A web project runs in the local web server: use Start Without Debugging.", L"Debug",
                MB_OK | MB_ICONINFORMATION);
    return S_FALSE;
  }
  // Modified files are saved before the launch is built, and a failed save stops the start.
  HRESULT hr = m_project->SaveModifiedFiles();
  DEBUG_LAUNCH launch;
  if (SUCCEEDED(hr)) hr = MakeLaunch(&launch);
  // A session that ended keeps its watches for the next start.
  if (SUCCEEDED(hr) && !m_session) m_session = new (std::nothrow) CDebugSession(this, window, kDebugMessage, kDebugTimer);
  if (SUCCEEDED(hr)) hr = m_session ? m_session->Start(launch) : E_OUTOFMEMORY;
  if (FAILED(hr)) {
    // E_ABORT ends the start without a message box; any other failure shows its code as eight hex
    // digits.
    if (hr != E_ABORT) {
      wchar_t message[MAX_PATH];
      if (SUCCEEDED(FormatToBuffer(message, MAX_PATH, 0, L"Failed to start debugging due to error %.8X!", hr)))
        MessageBoxW(window, message, L"Debug Error", MB_OK | MB_ICONERROR);
    }
    return hr;
  }
  // Output of an earlier run is dropped only once the new session has started.
  m_partialOutput.clear();
  if (m_pane) {
    m_pane->ClearRows(m_outputTab);
    m_pane->Reveal(m_outputTab);
  }
  RefreshPanes();
  return S_OK;
}

void CProjectDebugger::CollectBreakpoints(std::vector<std::pair<std::wstring, std::vector<LONGLONG>>>* files) {
  IEditorControl* editor = m_project->Editor();
  CProjectTab* shown = m_project->IsEditingFile() ? m_project->ActiveEntry() : nullptr;
  TRStrMap<CProjectTab*>& table = m_project->FileTable();
  for (int64_t i = 0; i < table.entries.count; ++i) {
    // Every entry of the file table is read as a project file; entries without a full path are
    // skipped.
    CProjectFile* file = static_cast<CProjectFile*>(table.entries.data[i].value);
    if (!file->fullPath) continue;
    std::vector<LONGLONG> lines;
    if (file == shown) {
      // The shown file's breakpoints come from the editor's live markers, whose lines may have
      // moved since they were stored; NextMarkerLine gives a negative line when no marker follows.
      for (INT64 line = editor->NextMarkerLine(0, EDITOR_MARKER_BREAKPOINT); line >= 0;
           line = editor->NextMarkerLine(line + 1, EDITOR_MARKER_BREAKPOINT))
        lines.push_back(line + 1);
    } else {
      // A file not shown has its stored breakpoints, zero-based like the editor's, so each is sent
      // as line + 1.
      for (INT64 b = 0; b < file->breakpoints.Count(); ++b)
        if (file->breakpoints.MarkersAt(b) & EDITOR_MARKER_BREAKPOINT) lines.push_back(file->breakpoints.LineAt(b) + 1);
    }
    // A file without breakpoints is left out, except that one whose last was just removed must say so.
    files->push_back({file->fullPath, lines});
  }
}

void CProjectDebugger::OnBreakpointsChanged() {
  // Every file is collected, but only the shown file's list is sent, even when it is empty, so
  // removing its last breakpoint reaches the engine.
  if (!m_session || !m_project->IsEditingFile()) return;
  std::vector<std::pair<std::wstring, std::vector<LONGLONG>>> files;
  CollectBreakpoints(&files);
  const wchar_t* shown = m_project->ActiveEntry()->fullPath;
  for (const auto& file : files)
    if (SamePath(file.first.c_str(), shown)) m_session->SendBreakpoints(file.first, file.second);
}

// Finds the first table entry whose full path matches by SamePath, or null when none does.
CProjectTab* CProjectDebugger::EntryOfPath(const std::wstring& path) const {
  TRStrMap<CProjectTab*>& table = m_project->FileTable();
  for (int64_t i = 0; i < table.entries.count; ++i) {
    CProjectTab* entry = table.entries.data[i].value;
    if (entry->fullPath && SamePath(entry->fullPath, path.c_str())) return entry;
  }
  return nullptr;
}

void CProjectDebugger::ShowLocation(const std::wstring& path, LONGLONG line) {
  // A stop brings the variables forward, unless the user is looking at another debugger tab.
  if (m_pane && line > 0 && m_pane->ActiveTab() != m_stackTab && m_pane->ActiveTab() != m_watchTab)
    m_pane->Reveal(m_variablesTab);
  if (!path.empty() && line > 0) {
    CProjectTab* entry = EntryOfPath(path);
    // A file outside the project has no tab; the call stack still names it.
    if (entry && entry != m_project->ActiveEntry()) m_project->OpenFile(entry);
  }
  // Marking runs even when nothing was opened, so a running program's old mark is cleared.
  MarkCurrentLine();
}

void CProjectDebugger::OnFileShown() { MarkCurrentLine(); }

// The old marker and background are cleared first, so with no session, a running program or
// another file shown, no line stays marked.
void CProjectDebugger::MarkCurrentLine() {
  IEditorControl* editor = m_project->Editor();
  if (!editor || !m_project->IsEditingFile()) return;
  editor->ClearMarkers(EDITOR_MARKER_CURRENT_LINE);
  editor->SetLineBackground(-1, CLR_INVALID);
  if (!m_session) return;
  LONGLONG line = m_session->CurrentLine();
  const std::wstring& path = m_session->CurrentPath();
  CProjectTab* active = m_project->ActiveEntry();
  if (line <= 0 || path.empty() || !SamePath(active->fullPath, path.c_str())) return;
  INT64 index = line - 1;
  if (index >= editor->GetDocument()->GetLineCount()) return;
  editor->SetLineMarkers(index, editor->GetLineMarkers(index) | EDITOR_MARKER_CURRENT_LINE);
  editor->SetLineBackground(index, CurrentLineColour(m_project->IsDarkTheme()));
  editor->GoToLine(0, index);
}

// Rows are rebuilt from the session's lists each time; each row's LPARAM is its index in those
// lists, which OnPaneActivate and OnPaneKey pass back as the row.
void CProjectDebugger::RefreshPanes() {
  if (!m_pane) return;
  m_pane->ClearRows(m_stackTab);
  m_pane->ClearRows(m_variablesTab);
  if (m_session) {
    const std::vector<DEBUG_FRAME>& frames = m_session->Frames();
    for (size_t i = 0; i < frames.size(); ++i) {
      // Twenty-four characters hold any LONGLONG in decimal; a frame with no line shows an empty
      // cell.
      wchar_t line[24] = L"";
      if (frames[i].line > 0) swprintf(line, 24, L"%lld", frames[i].line);
      const wchar_t* cells[] = {frames[i].name.c_str(), FileName(frames[i].path.c_str()), line};
      m_pane->AddRow(m_stackTab, cells, 3, static_cast<LPARAM>(i));
    }
    if (!frames.empty()) m_pane->SelectRow(m_stackTab, static_cast<int>(m_session->SelectedFrame()));
    const std::vector<DEBUG_VARIABLE>& variables = m_session->Variables();
    for (size_t i = 0; i < variables.size(); ++i) {
      const DEBUG_VARIABLE& v = variables[i];
      // Indented by depth, with the sign of a row that opens.
      std::wstring name(static_cast<size_t>(v.depth) * 4, L' ');
      name += v.reference > 0 ? (v.expanded ? L"\u25BE " : L"\u25B8 ") : L"  ";
      name += v.name;
      const wchar_t* cells[] = {name.c_str(), v.value.c_str(), v.type.c_str()};
      m_pane->AddRow(m_variablesTab, cells, 3, static_cast<LPARAM>(i));
    }
  }
  FillWatches();
}

void CProjectDebugger::FillWatches() {
  if (!m_pane) return;
  // The selection is kept by row index across the rebuild and restored only while that index still
  // exists.
  int selected = m_pane->SelectedRow(m_watchTab);
  m_pane->ClearRows(m_watchTab);
  if (m_session) {
    const std::vector<DEBUG_WATCH>& watches = m_session->Watches();
    for (size_t i = 0; i < watches.size(); ++i) {
      const wchar_t* cells[] = {watches[i].expression.c_str(), watches[i].value.c_str()};
      m_pane->AddRow(m_watchTab, cells, 2, static_cast<LPARAM>(i));
    }
  }
  const wchar_t* cells[] = {kNewWatchRow, L""};
  // The row for typing a new watch is always last, with LPARAM -1, so with three watches it is row
  // 3.
  m_pane->AddRow(m_watchTab, cells, 2, -1);
  if (selected >= 0 && selected < m_pane->RowCount(m_watchTab)) m_pane->SelectRow(m_watchTab, selected);
}

void CProjectDebugger::AddOutputRow(const std::wstring& line) {
  // At kMaxOutputRows the oldest row is deleted before the new one is added, so the tab never
  // holds more; callers check m_pane before calling.
  if (m_pane->RowCount(m_outputTab) >= kMaxOutputRows) ListView_DeleteItem(m_pane->List(m_outputTab), 0);
  const wchar_t* cells[] = {line.c_str()};
  m_pane->AddRow(m_outputTab, cells, 1, 0);
  ListView_EnsureVisible(m_pane->List(m_outputTab), m_pane->RowCount(m_outputTab) - 1, FALSE);
}

// Text is buffered until a line end: "ab\r\ncd" adds the row "ab", with its \r dropped, and keeps
// "cd" for the next call or for SessionEnded.
void CProjectDebugger::AppendOutput(const std::wstring& text) {
  if (!m_pane) return;
  m_partialOutput += text;
  size_t start = 0, end;
  while ((end = m_partialOutput.find(L'\n', start)) != std::wstring::npos) {
    size_t length = end - start;
    if (length && m_partialOutput[end - 1] == L'\r') --length;
    AddOutputRow(m_partialOutput.substr(start, length));
    start = end + 1;
  }
  m_partialOutput.erase(0, start);
}

bool CProjectDebugger::OnPaneActivate(int tab, int row) {
  if (tab == m_stackTab) {
    if (m_session) m_session->SelectFrame(static_cast<size_t>(row));
    return true;
  }
  if (tab == m_variablesTab) {
    if (m_session) m_session->ToggleVariable(static_cast<size_t>(row));
    return true;
  }
  if (tab == m_watchTab) {
    // Activating any watch row, the new-watch row included, opens it for editing.
    m_pane->BeginEdit(m_watchTab, row);
    return true;
  }
  return tab == m_outputTab;
}

bool CProjectDebugger::OnPaneKey(int tab, int row, WPARAM key) {
  if (tab == m_variablesTab) {
    // A key on a row outside the variables list is taken and ignored.
    if (!m_session || row < 0 || static_cast<size_t>(row) >= m_session->Variables().size()) return true;
    const DEBUG_VARIABLE& variable = m_session->Variables()[static_cast<size_t>(row)];
    // Right opens a closed row and Left closes an open one, as in a tree.
    if ((key == VK_RIGHT && !variable.expanded) || (key == VK_LEFT && variable.expanded))
      m_session->ToggleVariable(static_cast<size_t>(row));
    return true;
  }
  if (tab == m_watchTab) {
    if (key == VK_F2 && row >= 0) m_pane->BeginEdit(m_watchTab, row);
    // Delete removes only a real watch; the new-watch row at index Watches().size() is kept.
    if (key == VK_DELETE && m_session && row >= 0 && static_cast<size_t>(row) < m_session->Watches().size())
      m_session->RemoveWatch(static_cast<size_t>(row));
    return true;
  }
  // The stack and output tabs take their keys without acting on them.
  return tab == m_stackTab || tab == m_outputTab;
}

bool CProjectDebugger::OnPaneEdited(int tab, int row, const wchar_t* text) {
  if (tab != m_watchTab) return false;
  // Watches belong to a session; the first typed one starts its list before the program does.
  if (!m_session) m_session = new (std::nothrow) CDebugSession(this, m_project->Window(), kDebugMessage, kDebugTimer);
  if (!m_session) return true;
  size_t count = m_session->Watches().size();
  // Editing an existing watch removes it and adds the new text, so emptying a row deletes its
  // watch; editing the new-watch row only adds.
  if (row >= 0 && static_cast<size_t>(row) < count) m_session->RemoveWatch(static_cast<size_t>(row));
  if (text && text[0]) m_session->AddWatch(text);
  FillWatches();
  // True even when no session could be made, so the typed text is dropped rather than passed to
  // another handler.
  return true;
}

void CProjectDebugger::ReportCompileError(const std::wstring& path, LONGLONG line, const std::wstring& report) {
  CProjectTab* entry = EntryOfPath(path);
  IEditorControl* editor = m_project->Editor();
  if (entry && SUCCEEDED(m_project->OpenFile(entry)) && m_project->IsEditingFile()) {
    IEditorDocument* document = editor->GetDocument();
    INT64 index = line - 1 < document->GetLineCount() ? line - 1 : document->GetLineCount() - 1;
    editor->GoToLine(EDITOR_GOTO_SELECT_LINE, index);
    editor->Focus();
  }
  // The report is shown whether or not the file could be opened.
  MessageBoxW(m_project->Window(), report.c_str(), L"Compile Error", MB_OK | MB_ICONERROR);
}

void CProjectDebugger::ReportFailure(const std::wstring& message) {
  MessageBoxW(m_project->Window(), message.c_str(), L"Debug Error", MB_OK | MB_ICONERROR);
}

void CProjectDebugger::MoveBreakpoint(const std::wstring& path, LONGLONG from, LONGLONG to) {
  CProjectTab* entry = EntryOfPath(path);
  IEditorControl* editor = m_project->Editor();
  if (!entry) return;
  if (entry != m_project->ActiveEntry() || !m_project->IsEditingFile()) {
    // A file never read keeps its lines apart from any document; a hidden document's own
    // markers are the file's breakpoints, and they stay where they are until the next start
    // with the file shown.
    CProjectFile* file = static_cast<CProjectFile*>(entry);
    // Only a file with no loaded document has its stored lines moved, converted from 1 to 0; they
    // are stored only when Move returns S_OK exactly.
    if (!file->Document() && file->breakpoints.Move(from - 1, to - 1) == S_OK) m_project->StoreBreakpointsNow();
    return;
  }
  INT64 lines = editor->GetDocument()->GetLineCount();
  // Both lines must lie inside the shown document, and the source line must hold a breakpoint.
  if (from < 1 || to < 1 || from > lines || to > lines) return;
  UINT old = editor->GetLineMarkers(from - 1);
  if (!(old & EDITOR_MARKER_BREAKPOINT)) return;
  // Every breakpoint marker kind leaves the old line, while the new line gains a plain breakpoint.
  editor->SetLineMarkers(from - 1, old & ~kBreakpointMarkers);
  editor->SetLineMarkers(to - 1, editor->GetLineMarkers(to - 1) | EDITOR_MARKER_BREAKPOINT);
  m_project->StoreBreakpointsNow();
}

void CProjectDebugger::SessionEnded() {
  // A last line of output without a line end still becomes a row once the session ends.
  if (!m_partialOutput.empty() && m_pane) AddOutputRow(m_partialOutput);
  m_partialOutput.clear();
  MarkCurrentLine();
  RefreshPanes();
}
