#pragma once
#include <windows.h>
#include <docobj.h>
#include <string>
#include "BottomPane.h"
#include "DebugSession.h"

class CVantraProject;
class CProjectTab;

// The project window's debugger: the commands, the session they run, and what a stopped
// program shows (the current line, and the Call Stack, Variables, Watch and Output tabs of the
// bottom pane). Owned by the project window, which hands it its messages.
class CProjectDebugger final : public IDebugSessionHost {
 public:
  explicit CProjectDebugger(CVantraProject* project);
  ~CProjectDebugger();
  CProjectDebugger(const CProjectDebugger&) = delete;
  CProjectDebugger& operator=(const CProjectDebugger&) = delete;

  HRESULT CreateTabs(CBottomPane* pane);
  // Whether the command is one of the debugger's, and its state then.
  bool Status(DWORD command, OLECMDF* flags) const;
  // E_NOTIMPL for a command that is not the debugger's.
  HRESULT Exec(DWORD command);
  // The session's posted messages and timer, from the window procedure.
  void OnPosted(WPARAM kind, LPARAM text) { if (m_session) m_session->OnPosted(kind, text); else delete reinterpret_cast<std::string*>(text); }
  void OnTimer() { if (m_session) m_session->OnTimer(); }
  // A row of one of the debugger's tabs was activated, keyed or typed into; false when the tab
  // is not the debugger's.
  bool OnPaneActivate(int tab, int row);
  bool OnPaneKey(int tab, int row, WPARAM key);
  bool OnPaneEdited(int tab, int row, const wchar_t* text);
  // Another file is shown in the editor: it gets the current line if the program stopped in it.
  void OnFileShown();
  // The shown file's breakpoints changed: a running session gets them at once.
  void OnBreakpointsChanged();
  // Ends a session at once (the project is closing).
  void Shutdown();

  CDebugSession* Session() const { return m_session; }
  int CallStackTab() const { return m_stackTab; }
  int VariablesTab() const { return m_variablesTab; }
  int WatchTab() const { return m_watchTab; }
  int OutputTab() const { return m_outputTab; }

  // IDebugSessionHost
  void CollectBreakpoints(std::vector<std::pair<std::wstring, std::vector<LONGLONG>>>* files) override;
  void ShowLocation(const std::wstring& path, LONGLONG line) override;
  void RefreshPanes() override;
  void AppendOutput(const std::wstring& text) override;
  void ReportCompileError(const std::wstring& path, LONGLONG line, const std::wstring& report) override;
  void ReportFailure(const std::wstring& message) override;
  void SessionEnded() override;
  void MoveBreakpoint(const std::wstring& path, LONGLONG from, LONGLONG to) override;

 private:
  HRESULT StartDebugging();
  HRESULT MakeLaunch(DEBUG_LAUNCH* launch);
  void MarkCurrentLine();
  CProjectTab* EntryOfPath(const std::wstring& path) const;
  void FillWatches();
  void AddOutputRow(const std::wstring& line);

  CVantraProject* m_project;  // the owner
  CBottomPane* m_pane = nullptr;  // the project window's, borrowed
  CDebugSession* m_session = nullptr;
  int m_stackTab = -1, m_variablesTab = -1, m_watchTab = -1, m_outputTab = -1;
  std::wstring m_partialOutput;  // output after the last line end, not yet a row
};

// The project window's message and timer for the debug session.
constexpr UINT kDebugMessage = WM_APP + 0x4D1;
constexpr UINT_PTR kDebugTimer = 0x4D12;
