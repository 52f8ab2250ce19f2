#pragma once
#include <windows.h>
#include <map>
#include <string>
#include <vector>
#include "DapClient.h"
#include "DapJson.h"

// One frame of the stopped program's stack, innermost first.
struct DEBUG_FRAME {
  LONGLONG id;
  std::wstring name;
  std::wstring path;  // empty for a frame without source (a fiber's label)
  LONGLONG line;      // from 1
};

// One row of the Variables list: a scope at depth 0, its members below it, indented.
struct DEBUG_VARIABLE {
  int depth;
  std::wstring name;
  std::wstring value;
  std::wstring type;
  LONGLONG reference;  // > 0: the row has members to expand
  bool expanded;
};

struct DEBUG_WATCH {
  std::wstring expression;
  std::wstring value;  // the answer, or the error's message
  bool failed;
};

enum DebugState { DEBUG_IDLE, DEBUG_STARTING, DEBUG_RUNNING, DEBUG_STOPPED, DEBUG_ENDING };

// What the session needs of the window it runs in.
class IDebugSessionHost {
 public:
  // The breakpoints to send: files by full path, lines from 1.
  virtual void CollectBreakpoints(std::vector<std::pair<std::wstring, std::vector<LONGLONG>>>* files) = 0;
  // The selected frame's line (or none when path is empty) is to be shown.
  virtual void ShowLocation(const std::wstring& path, LONGLONG line) = 0;
  // The session's lists changed: the call stack, the variables, the watches.
  virtual void RefreshPanes() = 0;
  virtual void AppendOutput(const std::wstring& text) = 0;
  // The launch failed to compile: the first error's file, line (from 1) and the whole report.
  virtual void ReportCompileError(const std::wstring& path, LONGLONG line, const std::wstring& report) = 0;
  // The session failed (no engine, no answer, a broken stream); the session has already ended.
  virtual void ReportFailure(const std::wstring& message) = 0;
  virtual void SessionEnded() = 0;
  // The engine put a breakpoint of the file on another line (the first with code after it).
  virtual void MoveBreakpoint(const std::wstring& path, LONGLONG from, LONGLONG to) = 0;

 protected:
  ~IDebugSessionHost() = default;
};

// What a session starts: the engine's command line without the pipe switch, and the launch
// request's program, arguments and folder.
struct DEBUG_LAUNCH {
  std::wstring engineCommand;
  std::wstring program;
  std::vector<std::wstring> args;
  std::wstring folder;
};

// One run of a program under the debugger, from the engine's start to its end: the protocol's
// requests and answers, and the lists the panes show. Lives on the window's thread; the window
// hands it the client's posted messages and its timers.
class CDebugSession {
 public:
  CDebugSession(IDebugSessionHost* host, HWND window, UINT message, UINT_PTR timer)
      : m_host(host), m_window(window), m_message(message), m_timer(timer) {}
  ~CDebugSession() { m_client.Stop(); }
  CDebugSession(const CDebugSession&) = delete;
  CDebugSession& operator=(const CDebugSession&) = delete;

  // How long the engine has to connect and to answer a request before the session gives up.
  static constexpr DWORD kAnswerTime = 20000;
  // How long a program asked to stop may take before its engine is ended.
  static constexpr DWORD kStopGrace = 3000;

  HRESULT Start(const DEBUG_LAUNCH& launch);
  // The client's posts and the session's timer, from the window procedure.
  void OnPosted(WPARAM kind, LPARAM text);
  void OnTimer();

  HRESULT Continue() { return Resume(L"continue"); }
  HRESULT StepOver() { return Resume(L"next"); }
  HRESULT StepInto() { return Resume(L"stepIn"); }
  HRESULT StepOut() { return Resume(L"stepOut"); }
  HRESULT Pause();
  // Asks the engine to end the program, and ends the engine if it does not within kStopGrace.
  HRESULT Stop();
  // A file's breakpoints changed while the session runs.
  HRESULT SendBreakpoints(const std::wstring& path, const std::vector<LONGLONG>& lines);
  // Shows a frame of the stack: its line, its scopes and the watches evaluated in it.
  HRESULT SelectFrame(size_t index);
  // Expands a row with members, or collapses an expanded one.
  HRESULT ToggleVariable(size_t row);
  HRESULT AddWatch(const std::wstring& expression);
  HRESULT RemoveWatch(size_t index);

  DebugState State() const { return m_state; }
  const std::vector<DEBUG_FRAME>& Frames() const { return m_frames; }
  size_t SelectedFrame() const { return m_selectedFrame; }
  const std::vector<DEBUG_VARIABLE>& Variables() const { return m_variables; }
  const std::vector<DEBUG_WATCH>& Watches() const { return m_watches; }
  // The line shown as current, from 1; 0 while the program runs.
  LONGLONG CurrentLine() const { return m_state == DEBUG_STOPPED && m_selectedFrame < m_frames.size() ? m_frames[m_selectedFrame].line : 0; }
  const std::wstring& CurrentPath() const;

 private:
  // What a request was for, kept until its answer comes.
  struct PENDING {
    std::wstring command;
    LONGLONG subject;  // the variables' reference, or the watch's index
    std::wstring path;  // setBreakpoints: the file
    std::vector<LONGLONG> lines;  // setBreakpoints: the lines asked for, in order
  };
  void OnBreakpointsSet(const PENDING& pending, const CDapMessage& body);
  int Request(const wchar_t* command, const std::string& arguments, LONGLONG subject = 0);
  HRESULT Resume(const wchar_t* command);
  void OnMessage(const std::string& body);
  void OnResponse(const CDapMessage& message);
  void OnEvent(const CDapMessage& message);
  void OnLaunchFailed(const std::wstring& report);
  void OnStackTrace(const CDapMessage& body);
  void OnScopes(const CDapMessage& body);
  void OnVariables(LONGLONG reference, const CDapMessage& body);
  void OnEvaluate(LONGLONG index, bool success, const CDapMessage& message);
  void Configure();
  void EvaluateWatch(size_t index);
  void ClearStopped();
  void Fail(const std::wstring& message);
  void End();
  void ArmTimer(DWORD milliseconds);

  IDebugSessionHost* m_host;
  HWND m_window;
  UINT m_message;
  UINT_PTR m_timer;
  CDapClient m_client;
  DEBUG_LAUNCH m_launch;
  DebugState m_state = DEBUG_IDLE;
  int m_seq = 1;
  std::map<int, PENDING> m_pending;
  bool m_answerAwaited = false;  // the timer stands for an answer rather than for a stop's grace
  bool m_exited = false;
  std::vector<DEBUG_FRAME> m_frames;
  size_t m_selectedFrame = 0;
  std::vector<DEBUG_VARIABLE> m_variables;
  std::vector<DEBUG_WATCH> m_watches;
};

// A compile report's first line, "file(line): message": the file and the line. False when the
// line has another form.
bool ParseCompileErrorLine(const std::wstring& report, std::wstring* path, LONGLONG* line);
