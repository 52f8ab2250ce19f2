// The debugger in the project window against the build's real console engine: F9 then F5 stops
// on the line, the stepping keys move the current line, the panes show the stack, the variables
// and typed watches, Shift+F5 ends the program, a compile error stops the start at its line, and
// breakpoints live in the project file.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <atomic>
#include <thread>
#include <string>
#include <vector>
#include "DebugSession.h"
#include "EngineRegistration.h"
#include "ProjectDebugger.h"
#include "ProjectFixture.h"
#include "resource.h"

namespace {

// The build's own engine, beside the test program.
std::wstring RealConsoleEngine() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring self(path);
  return self.substr(0, self.rfind(L'\\')) + L"\\VRX.exe";
}

// Wine starts a process slowly when the machine is busy: the engine gets a generous limit.
constexpr DWORD kEngineWait = 30000;

// Closes every "Debug Error" box for as long as it lives and keeps their messages, so that a
// session that fails ends the test with its reason instead of waiting for a person.
class FailureBoxes {
 public:
  FailureBoxes() : thread_([this] { Run(); }) {}
  ~FailureBoxes() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const std::wstring& Messages() const { return messages_; }

 private:
  void Run() {
    while (!stop_) {
      HWND box = FindWindowW(L"#32770", L"Debug Error");
      if (box && IsWindowVisible(box)) {
        wchar_t text[512] = {};
        for (HWND label = FindWindowExW(box, nullptr, L"Static", nullptr); label;
             label = FindWindowExW(box, label, L"Static", nullptr)) {
          GetWindowTextW(label, text, 512);
          if (text[0]) messages_ += std::wstring(text) + L"\n";
        }
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        Sleep(200);
      }
      Sleep(20);
    }
  }
  std::atomic<bool> stop_{false};
  std::wstring messages_;
  std::thread thread_;
};

constexpr char kMain[] =
    "function add(a, b) {\r\n"      // 1
    "  var sum = a + b;\r\n"        // 2
    "  return sum;\r\n"             // 3
    "}\r\n"                         // 4
    "var list = [10, 20, 30];\r\n"  // 5
    "var total = add(2, 3);\r\n"    // 6
    "println(total);\r\n";          // 7

class DebuggerTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    ASSERT_TRUE(registration.ok());
    ASSERT_TRUE(EngineRegistration::SetCommandLine(L"\"" + RealConsoleEngine() + L"\" \"%1\""));
  }
  void TearDown() override {
    if (project && Debugger() && Session()) Debugger()->Shutdown();
    ProjectFixture::TearDown();
    // A failure box would otherwise wait for a person; answered, it says what went wrong.
    failureBox.Stop();
    EXPECT_TRUE(failureBox.Messages().empty()) << failureBox.Messages();
  }
  void OpenMain(const std::string& text = kMain, const std::string& extra = std::string()) {
    WriteUtf8(L"main.vantra", text);
    projectPath = WriteUtf8(L"debug.vtproj", "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\", \"default\": true}]" + extra + "}");
    ASSERT_EQ(S_OK, OpenProject(projectPath));
    ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  }
  CProjectDebugger* Debugger() { return project->Debugger(); }
  CDebugSession* Session() { return Debugger()->Session(); }
  DebugState State() { return Session() ? Session()->State() : DEBUG_IDLE; }
  IEditorControl* Editor() { return project->Editor(); }
  HRESULT Command(DWORD id) { return project->Exec(nullptr, id, 0, nullptr, nullptr); }
  DWORD StatusOf(DWORD id) {
    OLECMD command{id, 0};
    project->QueryStatus(nullptr, 1, &command, nullptr);
    return command.cmdf;
  }
  void BreakOn(INT64 line) {
    INT64 at = Editor()->GetDocument()->LineStart(line);
    Editor()->SetSelection(at, at);
    ASSERT_EQ(S_OK, Command(IDM_TOGGLE_BREAKPOINT));
  }
  // Waits for the program to stop with its stack and variables in the panes.
  bool WaitStopped() {
    return PumpUntil([this] {
      return State() == DEBUG_STOPPED && !Session()->Frames().empty() &&
             project->Pane()->RowCount(Debugger()->VariablesTab()) > 0;
    }, kEngineWait);
  }
  std::wstring Cell(int tab, int row, int column) {
    wchar_t text[200] = L"";
    project->Pane()->CellText(tab, row, column, text, 200);
    return text;
  }
  // The Variables row whose name (after its indent and sign) is `name`; -1 if none.
  int VariableRow(const std::wstring& name) {
    int tab = Debugger()->VariablesTab();
    for (int row = 0; row < project->Pane()->RowCount(tab); ++row) {
      std::wstring cell = Cell(tab, row, 0);
      if (cell.size() >= name.size() && cell.compare(cell.size() - name.size(), name.size(), name) == 0) return row;
    }
    return -1;
  }
  INT64 CurrentMarkerLine() { return Editor()->NextMarkerLine(0, EDITOR_MARKER_CURRENT_LINE); }

  EngineRegistration registration;
  std::wstring projectPath;
  FailureBoxes failureBox;
};

TEST_F(DebuggerTest, F9ThenF5StopsOnTheLineAndTheStepKeysMoveIt) {
  OpenMain();
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED), StatusOf(IDM_START_DEBUGGING));
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED), StatusOf(IDM_STEP_OVER));
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED), StatusOf(IDM_STOP_DEBUGGING));
  BreakOn(5);
  ASSERT_EQ(S_OK, Command(IDM_START_DEBUGGING));
  ASSERT_TRUE(WaitStopped());

  EXPECT_EQ(5, CurrentMarkerLine());
  EXPECT_EQ(static_cast<UINT>(EDITOR_MARKER_BREAKPOINT | EDITOR_MARKER_CURRENT_LINE), Editor()->GetLineMarkers(5));
  int stack = Debugger()->CallStackTab();
  ASSERT_GE(project->Pane()->RowCount(stack), 1);
  EXPECT_EQ(L"main.vantra", Cell(stack, 0, 1));
  EXPECT_EQ(L"6", Cell(stack, 0, 2));
  // The program's own names are globals, which come closed; Right opens them.
  int variables = Debugger()->VariablesTab();
  int globals = VariableRow(L"Globals");
  ASSERT_GE(globals, 0);
  EXPECT_EQ(-1, VariableRow(L"list"));
  EXPECT_TRUE(Debugger()->OnPaneKey(variables, globals, VK_RIGHT));
  ASSERT_TRUE(PumpUntil([&] { return VariableRow(L"list") > globals; }, kEngineWait));
  int list = VariableRow(L"list");
  EXPECT_EQ(L"array[3]", Cell(variables, list, 1));
  for (DWORD id : {IDM_CONTINUE, IDM_STEP_OVER, IDM_STEP_INTO, IDM_STEP_OUT, IDM_STOP_DEBUGGING})
    EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED), StatusOf(id)) << id;
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED), StatusOf(IDM_PAUSE));

  // The list opens with a double click, as a tree's node does, and closes with Left; Left on
  // a closed row and Right on an open one change nothing.
  EXPECT_TRUE(Debugger()->OnPaneActivate(variables, list));
  ASSERT_TRUE(PumpUntil([&] { return VariableRow(L"[1]") > list; }, kEngineWait));
  EXPECT_EQ(L"20", Cell(variables, VariableRow(L"[1]"), 1));
  int rows = project->Pane()->RowCount(variables);
  EXPECT_TRUE(Debugger()->OnPaneKey(variables, list, VK_RIGHT));
  EXPECT_EQ(rows, project->Pane()->RowCount(variables));
  EXPECT_TRUE(Debugger()->OnPaneKey(variables, list, VK_LEFT));
  EXPECT_EQ(-1, VariableRow(L"[1]"));
  EXPECT_EQ(rows - 3, project->Pane()->RowCount(variables));

  // F11 goes into add(), F10 to its next line, Shift+F11 back out to the caller.
  const struct {
    DWORD command;
    INT64 line;
    size_t frames;
  } steps[] = {{IDM_STEP_INTO, 1, 2}, {IDM_STEP_OVER, 2, 2}, {IDM_STEP_OUT, 5, 1}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.command);
    ASSERT_EQ(S_OK, Command(step.command));
    EXPECT_EQ(-1, CurrentMarkerLine());  // no line is current while the program runs
    ASSERT_TRUE(WaitStopped());
    EXPECT_EQ(step.line, CurrentMarkerLine());
    EXPECT_EQ(step.frames, Session()->Frames().size());
  }
}

TEST_F(DebuggerTest, AStopInAnotherProjectFileOpensItsTabAtTheLine) {
  WriteUtf8(L"lib.vantra", "function twice(x) {\r\n  var y = x * 2;\r\n  return y;\r\n}\r\n");
  WriteUtf8(L"main.vantra", "#include \"lib.vantra\"\r\nprintln(twice(21));\r\n");
  projectPath = WriteUtf8(L"two.vtproj",
                          "{\"target\": \"vrx\", \"files\": [{\"path\": \".\\\\main.vantra\", \"default\": true}, "
                          "{\"path\": \".\\\\lib.vantra\"}], \"breakpoints\": [{\"path\": \".\\\\lib.vantra\", \"line\": 3}]}");
  ASSERT_EQ(S_OK, OpenProject(projectPath));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  ASSERT_EQ(S_OK, Command(IDM_START_DEBUGGING));
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(Entry(L".\\lib.vantra"), project->ActiveEntry());
  EXPECT_EQ(2, CurrentMarkerLine());
  // The caret sits at the start of the line, with nothing selected.
  INT64 anchor = -1, caret = -1;
  Editor()->GetSelection(&anchor, &caret);
  EXPECT_EQ(Editor()->GetDocument()->LineStart(2), caret);
  EXPECT_EQ(caret, anchor);
  EXPECT_EQ(L"lib.vantra", Cell(Debugger()->CallStackTab(), 0, 1));
  EXPECT_EQ(L"main.vantra", Cell(Debugger()->CallStackTab(), 1, 1));
  // The caller's frame shows main.vantra again, with its line current there.
  ASSERT_TRUE(Debugger()->OnPaneActivate(Debugger()->CallStackTab(), 1));
  EXPECT_EQ(Entry(L".\\main.vantra"), project->ActiveEntry());
  EXPECT_EQ(1, CurrentMarkerLine());
}

TEST_F(DebuggerTest, WatchEvaluatesATypedPathInTheSelectedFrame) {
  OpenMain();
  BreakOn(2);  // inside add(): a and b are its arguments
  ASSERT_EQ(S_OK, Command(IDM_START_DEBUGGING));
  ASSERT_TRUE(WaitStopped());
  ASSERT_EQ(2u, Session()->Frames().size());
  int watch = Debugger()->WatchTab();
  ASSERT_EQ(1, project->Pane()->RowCount(watch));  // only the row that takes a new path
  // Typed into the last row as the user types into it (F2, text, Return).
  HWND list = project->Pane()->List(watch);
  ASSERT_EQ(S_OK, project->Pane()->BeginEdit(watch, 0));
  HWND edit = ListView_GetEditControl(list);
  ASSERT_NE(nullptr, edit);
  SetWindowTextW(edit, L"a + b * 10");
  SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  ASSERT_TRUE(PumpUntil([&] { return Cell(watch, 0, 1) == L"32"; }, kEngineWait)) << Cell(watch, 0, 1);
  EXPECT_EQ(L"a + b * 10", Cell(watch, 0, 0));
  ASSERT_TRUE(Debugger()->OnPaneEdited(watch, 1, L"list[2]"));
  // In the caller's frame a and b are unknown, and the list is there.
  ASSERT_TRUE(Debugger()->OnPaneActivate(Debugger()->CallStackTab(), 1));
  ASSERT_TRUE(PumpUntil([&] { return Cell(watch, 1, 1) == L"30" && !Cell(watch, 0, 1).empty(); }, kEngineWait));
  EXPECT_NE(L"32", Cell(watch, 0, 1));
  EXPECT_EQ(5, CurrentMarkerLine());
  // Delete takes a watch away.
  EXPECT_TRUE(Debugger()->OnPaneKey(watch, 0, VK_DELETE));
  EXPECT_EQ(L"list[2]", Cell(watch, 0, 0));
  EXPECT_EQ(2, project->Pane()->RowCount(watch));
}

TEST_F(DebuggerTest, ShiftF5EndsTheProgramAndClearsTheMarkersAndPanes) {
  OpenMain("var n = 0;\r\nwhile (true) {\r\n  n = n + 1;\r\n}\r\n");
  BreakOn(2);
  ASSERT_EQ(S_OK, Command(IDM_START_DEBUGGING));
  ASSERT_TRUE(WaitStopped());
  ASSERT_EQ(2, CurrentMarkerLine());
  ASSERT_EQ(S_OK, Command(IDM_STOP_DEBUGGING));
  ASSERT_TRUE(PumpUntil([&] { return State() == DEBUG_IDLE; }, kEngineWait));
  EXPECT_EQ(-1, CurrentMarkerLine());
  EXPECT_EQ(static_cast<UINT>(EDITOR_MARKER_BREAKPOINT), Editor()->GetLineMarkers(2));  // the breakpoint stays
  EXPECT_EQ(0, project->Pane()->RowCount(Debugger()->CallStackTab()));
  EXPECT_EQ(0, project->Pane()->RowCount(Debugger()->VariablesTab()));
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED), StatusOf(IDM_STOP_DEBUGGING));
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED), StatusOf(IDM_START_DEBUGGING));
}

TEST_F(DebuggerTest, PauseStopsARunningProgramAndABreakpointSetWhileItRunsStopsItAtOnce) {
  OpenMain("var n = 0;\r\nwhile (true) {\r\n  n = n + 1;\r\n  n = n - 1;\r\n}\r\n");
  ASSERT_EQ(S_OK, Command(IDM_START_DEBUGGING));
  ASSERT_TRUE(PumpUntil([&] { return State() == DEBUG_RUNNING; }, kEngineWait));
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED | OLECMDF_ENABLED), StatusOf(IDM_PAUSE));
  EXPECT_EQ(static_cast<DWORD>(OLECMDF_SUPPORTED), StatusOf(IDM_STEP_OVER));
  ASSERT_EQ(S_OK, Command(IDM_PAUSE));
  ASSERT_TRUE(WaitStopped());
  INT64 paused = CurrentMarkerLine();
  EXPECT_TRUE(paused >= 1 && paused <= 3) << paused;
  // F5 while stopped goes on; a breakpoint toggled then reaches the engine at once.
  ASSERT_EQ(S_OK, Command(IDM_START_DEBUGGING));
  EXPECT_EQ(DEBUG_RUNNING, State());
  BreakOn(3);
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(3, CurrentMarkerLine());
  ASSERT_EQ(S_OK, Command(IDM_STOP_DEBUGGING));
  ASSERT_TRUE(PumpUntil([&] { return State() == DEBUG_IDLE; }, kEngineWait));
}

TEST_F(DebuggerTest, ABreakpointOnALineWithoutCodeMovesToWhereTheProgramStops) {
  OpenMain("var n = 0;\r\nwhile (n < 3)\r\n{\r\n  n = n + 1;\r\n}\r\n");
  BreakOn(2);  // the "{" of the loop
  ASSERT_EQ(S_OK, Command(IDM_START_DEBUGGING));
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(3, CurrentMarkerLine());
  EXPECT_EQ(0u, Editor()->GetLineMarkers(2));
  EXPECT_EQ(static_cast<UINT>(EDITOR_MARKER_BREAKPOINT | EDITOR_MARKER_CURRENT_LINE), Editor()->GetLineMarkers(3));
  // The project file keeps the line the breakpoint went to.
  std::vector<BYTE> bytes = ReadFile(projectPath);
  EXPECT_NE(std::string::npos, std::string(bytes.begin(), bytes.end()).find("\"line\": 4")) << std::string(bytes.begin(), bytes.end());
}

TEST_F(DebuggerTest, AProgramRunToItsEndLeavesItsOutputAndExitCode) {
  OpenMain("println(\"first\");\r\nprint(\"second \");\r\nprintln(6 * 7);\r\n");
  ASSERT_EQ(S_OK, Command(IDM_START_DEBUGGING));
  ASSERT_TRUE(PumpUntil([&] { return State() == DEBUG_IDLE; }, kEngineWait));
  int output = Debugger()->OutputTab();
  ASSERT_EQ(3, project->Pane()->RowCount(output));
  EXPECT_EQ(L"first", Cell(output, 0, 0));
  EXPECT_EQ(L"second 42", Cell(output, 1, 0));
  EXPECT_EQ(L"The program ended with exit code 0.", Cell(output, 2, 0));
}

TEST_F(DebuggerTest, ACompileErrorStopsTheStartAtItsLine) {
  OpenMain("var a = 1;\r\nvar b = ;\r\nprintln(a);\r\n");
  DialogAnswer answer(L"Compile Error", IDOK);
  ASSERT_EQ(S_OK, Command(IDM_START_DEBUGGING));
  ASSERT_TRUE(PumpUntil([&] { return State() == DEBUG_IDLE && answer.Answered(); }, kEngineWait));
  EXPECT_NE(std::wstring::npos, answer.Message().find(L"main.vantra(2)")) << answer.Message();
  INT64 anchor = 0, caret = 0;
  Editor()->GetSelection(&anchor, &caret);
  IEditorDocument* document = Editor()->GetDocument();
  EXPECT_EQ(1, document->LineFromPosition(anchor < caret ? anchor : caret));
  EXPECT_NE(anchor, caret);  // the line is selected
}

TEST_F(DebuggerTest, BreakpointsSurviveClosingAndReopeningTheProject) {
  OpenMain(kMain, ", \"args\": \"one two\"");
  BreakOn(1);
  BreakOn(5);
  BreakOn(1);  // taken off again
  BreakOn(6);
  CloseProject();
  std::vector<BYTE> bytes = ReadFile(projectPath);
  std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(std::string::npos, text.find("\"args\": \"one two\"")) << text;  // other keys stay
  EXPECT_NE(std::string::npos, text.find("\"breakpoints\"")) << text;
  ASSERT_EQ(S_OK, OpenProject(projectPath));
  ASSERT_EQ(S_OK, project->OpenFile(Entry(L".\\main.vantra")));
  std::vector<INT64> lines;
  for (INT64 line = Editor()->NextMarkerLine(0, EDITOR_MARKER_BREAKPOINT); line >= 0;
       line = Editor()->NextMarkerLine(line + 1, EDITOR_MARKER_BREAKPOINT))
    lines.push_back(line);
  EXPECT_EQ((std::vector<INT64>{5, 6}), lines);
}

TEST_F(DebuggerTest, MalformedStoredBreakpointsAreSkipped) {
  const struct {
    const char* stored;
    std::vector<INT64> lines;
  } cases[] = {
      {"\"breakpoints\": \"all\"", {}},
      {"\"breakpoints\": {\"path\": \".\\\\main.vantra\", \"line\": 2}", {}},
      {"\"breakpoints\": [1, null, [], {\"path\": 3, \"line\": 1}, {\"line\": 1}, {\"path\": \".\\\\main.vantra\"},"
       " {\"path\": \".\\\\main.vantra\", \"line\": 0}, {\"path\": \".\\\\main.vantra\", \"line\": -4},"
       " {\"path\": \".\\\\main.vantra\", \"line\": 2.5}, {\"path\": \".\\\\main.vantra\", \"line\": \"3\"},"
       " {\"path\": \".\\\\main.vantra\", \"line\": 99999999999999999999}, {\"path\": \".\\\\other.vantra\", \"line\": 1},"
       " {\"path\": \".\\\\MAIN.vantra\", \"line\": 2}, {\"path\": \".\\\\main.vantra\", \"line\": 2},"
       " {\"path\": \".\\\\main.vantra\", \"line\": 500}]",
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    OpenMain(kMain, std::string(", ") + c.stored);
    std::vector<INT64> lines;
    for (INT64 line = Editor()->NextMarkerLine(0, kBreakpointMarkers); line >= 0;
         line = Editor()->NextMarkerLine(line + 1, kBreakpointMarkers))
      lines.push_back(line);
    EXPECT_EQ(c.lines, lines);
    CloseProject();
  }
}

// A session whose engine never connects, or does not exist, ends with a clear message.
class RecordingHost : public IDebugSessionHost {
 public:
  void CollectBreakpoints(std::vector<std::pair<std::wstring, std::vector<LONGLONG>>>*) override {}
  void ShowLocation(const std::wstring&, LONGLONG) override {}
  void RefreshPanes() override {}
  void AppendOutput(const std::wstring&) override {}
  void ReportCompileError(const std::wstring&, LONGLONG, const std::wstring& report) override { failure = report; }
  void ReportFailure(const std::wstring& message) override { failure = message; }
  void SessionEnded() override { ended = true; }
  void MoveBreakpoint(const std::wstring&, LONGLONG, LONGLONG) override {}
  std::wstring failure;
  bool ended = false;
};

TEST_F(DebuggerTest, AnEngineThatEndsOrIsMissingGivesAClearError) {
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  RecordingHost host;
  CDebugSession ending(&host, parent, kDebugMessage, kDebugTimer);
  DEBUG_LAUNCH launch;
  launch.engineCommand = L"\"" + std::wstring(system) + L"\\cmd.exe\" /c exit 3";
  launch.program = L"C:\\nothing.vantra";
  ASSERT_EQ(S_OK, ending.Start(launch));
  // The stand-in frame has no session of its own: its posts are handed over here.
  ASSERT_TRUE(PumpUntil([&] {
    MSG msg;
    while (PeekMessageW(&msg, parent, kDebugMessage, kDebugMessage, PM_REMOVE)) ending.OnPosted(msg.wParam, msg.lParam);
    return host.ended;
  }, kEngineWait));
  EXPECT_EQ(L"The debugging engine ended before it took the connection.", host.failure);
  EXPECT_EQ(DEBUG_IDLE, ending.State());

  CDebugSession missing(&host, parent, kDebugMessage, kDebugTimer);
  launch.engineCommand = L"\"C:\\nowhere\\VRX.exe\"";
  EXPECT_TRUE(FAILED(missing.Start(launch)));
  EXPECT_EQ(DEBUG_IDLE, missing.State());
}

TEST(BreakpointLinesTest, MoveTakesABreakpointToItsNewLineAndKeepsThemAscending) {
  CBreakpointLines kept;
  ASSERT_EQ(S_OK, kept.Add(5));
  ASSERT_EQ(S_OK, kept.Add(1));
  EXPECT_EQ(S_FALSE, kept.Add(5));
  EXPECT_EQ(S_OK, kept.Move(1, 7));
  ASSERT_EQ(2, kept.Count());
  EXPECT_EQ(5, kept.LineAt(0));
  EXPECT_EQ(7, kept.LineAt(1));
  EXPECT_EQ(S_FALSE, kept.Move(1, 3));  // line 1 has none any more
  EXPECT_EQ(S_OK, kept.Move(5, 7));     // two on one line become one
  ASSERT_EQ(1, kept.Count());
  EXPECT_EQ(7, kept.LineAt(0));
  EXPECT_EQ(static_cast<UINT>(EDITOR_MARKER_BREAKPOINT), kept.MarkersAt(0));
}

TEST(CompileErrorLineTest, FindsTheFileAndLineOfTheFirstReportLine) {
  const struct {
    const wchar_t* report;
    bool found;
    const wchar_t* path;
    LONGLONG line;
  } cases[] = {
      {L"C:\\p\\main.vantra(12): expected an expression\nC:\\p\\b.vantra(3): more", true, L"C:\\p\\main.vantra", 12},
      {L"C:\\a (copy)\\x(1).vantra(7): bad", true, L"C:\\a (copy)\\x(1).vantra", 7},
      {L"C:\\p\\main.vantra: cannot open the script", false, L"", 0},
      {L"main.vantra(): nothing", false, L"", 0},
      {L"main.vantra(0): line zero", false, L"", 0},
      {L"main.vantra(12x): not a number", false, L"", 0},
      {L"", false, L"", 0},
      {L"x(999999999999999999999): too long", false, L"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    std::wstring path;
    LONGLONG line = 0;
    EXPECT_EQ(c.found, ParseCompileErrorLine(c.report, &path, &line));
    if (c.found) {
      EXPECT_EQ(c.path, path);
      EXPECT_EQ(c.line, line);
    }
  }
}

}  // namespace
