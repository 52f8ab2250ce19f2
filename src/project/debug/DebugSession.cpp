// The protocol of one debug session: starting, configuring, stopping and inspecting.
#include "DebugSession.h"
#include <cwchar>

namespace {

// CurrentPath returns a reference, so the empty path needs a lifetime beyond the call.
const std::wstring kNoPath;
// The members of one row that the Variables tab lists.
constexpr LONGLONG kMaxMembers = 1000;

// 24 characters hold any 64-bit signed value with its sign and terminator.
std::string Number(LONGLONG value) {
  char text[24];
  snprintf(text, sizeof(text), "%lld", value);
  return text;
}

}  // namespace

bool ParseCompileErrorLine(const std::wstring& report, std::wstring* path, LONGLONG* line) {
  size_t end = report.find(L'\n');
  std::wstring first = report.substr(0, end);
  // The file's own name may hold parentheses: the line number is the last "(digits):" of the line.
  size_t close = first.find(L"):");
  while (close != std::wstring::npos) {
    size_t open = first.rfind(L'(', close);
    if (open != std::wstring::npos && open > 0 && close > open + 1) {
      LONGLONG number = 0;
      bool digits = true;
      for (size_t i = open + 1; i < close && digits; ++i) {
        digits = first[i] >= L'0' && first[i] <= L'9' && number < 100000000;
        number = number * 10 + (first[i] - L'0');
      }
      if (digits && number > 0) {
        *path = first.substr(0, open);
        *line = number;
        return true;
      }
    }
    close = first.find(L"):", close + 1);
  }
  return false;
}

const std::wstring& CDebugSession::CurrentPath() const {
  // The path is empty unless the program is stopped and the selected frame exists.
  return m_state == DEBUG_STOPPED && m_selectedFrame < m_frames.size() ? m_frames[m_selectedFrame].path : kNoPath;
}

HRESULT CDebugSession::Start(const DEBUG_LAUNCH& launch) {
  if (m_state != DEBUG_IDLE) return E_UNEXPECTED;
  m_launch = launch;
  m_exited = false;
  m_pending.clear();
  HRESULT hr = m_client.Start(m_window, m_message, launch.engineCommand.c_str(),
                              launch.folder.empty() ? nullptr : launch.folder.c_str(), kAnswerTime);
  if (FAILED(hr)) return hr;
  m_state = DEBUG_STARTING;
  ArmTimer(kAnswerTime);
  return S_OK;
}

void CDebugSession::ArmTimer(DWORD milliseconds) {
  // While the session is ending, the timer only marks the end of the grace period, and OnTimer
  // kills the engine instead of failing.
  m_answerAwaited = m_state != DEBUG_ENDING;
  SetTimer(m_window, m_timer, milliseconds, nullptr);
}

int CDebugSession::Request(const wchar_t* command, const std::string& arguments, LONGLONG subject) {
  // The sequence number is what a response's request_seq names, so OnResponse can find the pending
  // entry.
  int seq = m_seq++;
  std::string body = "{\"seq\":" + Number(seq) + ",\"type\":\"request\",\"command\":" + JsonQuote(command);
  if (!arguments.empty()) body += ",\"arguments\":" + arguments;
  body += "}";
  // The command routes the answer and subject says which row or watch it belongs to; the entry is
  // recorded even when the write fails.
  m_pending[seq] = PENDING{command, subject, std::wstring(), std::vector<LONGLONG>()};
  // A failed write means the engine is gone; the worker reports the end of the stream.
  m_client.Send(body);
  return seq;
}

void CDebugSession::OnPosted(WPARAM kind, LPARAM text) {
  std::string* body = reinterpret_cast<std::string*>(text);
  // A post that arrives after the session ended is only freed.
  if (m_state == DEBUG_IDLE) {
    delete body;
    return;
  }
  switch (kind) {
    case DAP_POST_CONNECTED:
      // The engine is ready for requests, so the protocol begins with initialize.
      Request(L"initialize",
              "{\"clientID\":\"vantrastudio\",\"clientName\":\"VantraStudio\",\"adapterID\":\"vantrascript\","
              "\"linesStartAt1\":true,\"columnsStartAt1\":true,\"pathFormat\":\"path\"}");
      break;
    case DAP_POST_MESSAGE:
      if (body) OnMessage(*body);
      break;
    case DAP_POST_ENDED:
      // A reason from the client wins. Otherwise an end during start-up, or one that comes neither
      // after Stop nor after an exited event, is a failure, and every other end is normal.
      if (body && !body->empty())
        Fail(WideFromUtf8(*body));
      else if (m_state == DEBUG_STARTING)
        Fail(L"The debugging engine ended before the program started.");
      else if (m_state != DEBUG_ENDING && !m_exited)
        Fail(L"The debugging engine ended unexpectedly.");
      else
        End();
      break;
  }
  // The window owns each posted string, and every branch reaches this delete.
  delete body;
}

void CDebugSession::OnTimer() {
  // KillTimer makes each arming fire once.
  KillTimer(m_window, m_timer);
  if (m_state == DEBUG_IDLE) return;
  if (m_answerAwaited) {
    Fail(L"The debugging engine did not answer in time.");
    return;
  }
  // The grace after Stop is over: the engine is ended, and its pipe's end finishes the session.
  m_client.Kill();
}

void CDebugSession::OnMessage(const std::string& body) {
  CDapMessage message;
  // Something that is not a message cannot be answered; the session goes on without it.
  if (FAILED(message.Parse(body))) return;
  std::wstring type = message.String(L"type");
  if (type == L"response")
    OnResponse(message);
  else if (type == L"event")
    OnEvent(message);
}

void CDebugSession::OnResponse(const CDapMessage& message) {
  // A missing request_seq gives -1, which no request has, so the response is ignored.
  auto found = m_pending.find(static_cast<int>(message.Integer(L"request_seq", -1)));
  if (found == m_pending.end()) return;
  // The entry is copied out because erasing it would destroy the original.
  PENDING pending = found->second;
  m_pending.erase(found);
  bool success = message.Boolean(L"success");
  CDapMessage body;
  message.Object(L"body", &body);
  const std::wstring& command = pending.command;
  if (command == L"initialize") {
    if (!success) return Fail(L"The debugging engine refused to start: " + message.String(L"message"));
    // After a successful initialize the program is launched, with its arguments built into a JSON
    // array by the lambda.
    Request(L"launch", "{\"program\":" + JsonQuote(m_launch.program.c_str()) + ",\"cwd\":" +
                           JsonQuote(m_launch.folder.c_str()) + ",\"args\":[" + [this] {
                             std::string list;
                             for (const std::wstring& arg : m_launch.args)
                               list += (list.empty() ? "" : ",") + JsonQuote(arg.c_str());
                             return list;
                           }() + "]}");
  } else if (command == L"launch") {
    if (!success) OnLaunchFailed(message.String(L"message"));
  } else if (command == L"configurationDone") {
    // The answer to configurationDone ends start-up and clears the deadline armed by Start.
    if (m_state == DEBUG_STARTING) m_state = DEBUG_RUNNING;
    if (m_answerAwaited) KillTimer(m_window, m_timer);
    m_answerAwaited = false;
  } else if (command == L"setBreakpoints") {
    if (success) OnBreakpointsSet(pending, body);
  } else if (command == L"stackTrace") {
    if (success) OnStackTrace(body);
  } else if (command == L"scopes") {
    if (success) OnScopes(body);
  } else if (command == L"variables") {
    if (success) OnVariables(pending.subject, body);
  } else if (command == L"evaluate") {
    // On failure the whole message goes on, so OnEvaluate reads its "message" member.
    OnEvaluate(pending.subject, success, success ? body : message);
  }
}

void CDebugSession::OnLaunchFailed(const std::wstring& report) {
  std::wstring path;
  LONGLONG line = 0;
  std::wstring shown = report.empty() ? std::wstring(L"The program could not be started.") : report;
  // The session ends before the report is shown, so that nothing of it stays behind the box.
  m_state = DEBUG_ENDING;
  End();
  // A report that names a file and line is sent to the host so it can point at the error.
  if (ParseCompileErrorLine(shown, &path, &line))
    m_host->ReportCompileError(path, line, shown);
  else
    m_host->ReportFailure(shown);
}

// Runs on the initialized event: each file's breakpoints are sent, and configurationDone follows
// them.
void CDebugSession::Configure() {
  std::vector<std::pair<std::wstring, std::vector<LONGLONG>>> files;
  m_host->CollectBreakpoints(&files);
  for (const auto& file : files) SendBreakpoints(file.first, file.second);
  Request(L"configurationDone", std::string());
}

HRESULT CDebugSession::SendBreakpoints(const std::wstring& path, const std::vector<LONGLONG>& lines) {
  if (m_state != DEBUG_STARTING && m_state != DEBUG_RUNNING && m_state != DEBUG_STOPPED) return S_FALSE;
  std::string list;
  // Lines {5, 9} become [{"line":5},{"line":9}]; an empty list clears the file's breakpoints in
  // the engine.
  for (LONGLONG line : lines) list += (list.empty() ? "{\"line\":" : ",{\"line\":") + Number(line) + "}";
  int seq =
      Request(L"setBreakpoints", "{\"source\":{\"path\":" + JsonQuote(path.c_str()) + "},\"breakpoints\":[" + list + "]}");
  // The sent path and lines are kept with the request, so the answer's breakpoints can be paired
  // with them by index.
  m_pending[seq].path = path;
  m_pending[seq].lines = lines;
  return S_OK;
}

void CDebugSession::OnBreakpointsSet(const PENDING& pending, const CDapMessage& body) {
  CDapMessage breakpoint;
  // Answer i is paired with sent line i, and the loop stops at whichever list is shorter.
  for (ULONGLONG i = 0; i < pending.lines.size() && body.Element(L"breakpoints", i, &breakpoint); ++i) {
    LONGLONG line = breakpoint.Integer(L"line");
    // The marker goes where the program will stop, so the user sees the line that counts.
    if (breakpoint.Boolean(L"verified") && line > 0 && line != pending.lines[i])
      m_host->MoveBreakpoint(pending.path, pending.lines[i], line);
  }
}

void CDebugSession::OnEvent(const CDapMessage& message) {
  std::wstring event = message.String(L"event");
  CDapMessage body;
  message.Object(L"body", &body);
  if (event == L"initialized") {
    Configure();
  } else if (event == L"stopped") {
    m_state = DEBUG_STOPPED;
    // The stack of thread 1 is asked for, up to 200 frames.
    Request(L"stackTrace", "{\"threadId\":1,\"startFrame\":0,\"levels\":200}");
  } else if (event == L"continued") {
    ClearStopped();
  } else if (event == L"output") {
    std::wstring text = body.String(L"output");
    if (!text.empty()) m_host->AppendOutput(text);
  } else if (event == L"exited") {
    m_exited = true;
    wchar_t line[80];
    swprintf(line, 80, L"The program ended with exit code %lld.\n", body.Integer(L"exitCode"));
    m_host->AppendOutput(line);
  } else if (event == L"terminated") {
    // The engine ends once its client lets go of it.
    if (m_state != DEBUG_ENDING) {
      m_state = DEBUG_ENDING;
      Request(L"disconnect", std::string());
      // If the engine has not closed its pipe when kStopGrace runs out, OnTimer kills it.
      ArmTimer(kStopGrace);
    }
  }
}

void CDebugSession::ClearStopped() {
  if (m_state == DEBUG_STOPPED) m_state = DEBUG_RUNNING;
  m_frames.clear();
  m_variables.clear();
  m_selectedFrame = 0;
  for (DEBUG_WATCH& watch : m_watches) {
    watch.value.clear();
    watch.failed = false;
  }
  m_host->ShowLocation(kNoPath, 0);
  m_host->RefreshPanes();
}

void CDebugSession::OnStackTrace(const CDapMessage& body) {
  // A stack trace that arrives after the program resumed is dropped.
  if (m_state != DEBUG_STOPPED) return;
  m_frames.clear();
  CDapMessage frame;
  for (ULONGLONG i = 0; body.Element(L"stackFrames", i, &frame); ++i) {
    CDapMessage source;
    frame.Object(L"source", &source);
    m_frames.push_back(DEBUG_FRAME{frame.Integer(L"id"), frame.String(L"name"), source.String(L"path"), frame.Integer(L"line")});
  }
  // The top frame is selected, which shows its line and asks for its scopes and watches.
  SelectFrame(0);
}

HRESULT CDebugSession::SelectFrame(size_t index) {
  if (m_state != DEBUG_STOPPED || index >= m_frames.size()) return E_INVALIDARG;
  m_selectedFrame = index;
  m_variables.clear();
  const DEBUG_FRAME& frame = m_frames[index];
  m_host->ShowLocation(frame.path, frame.line);
  // Each scope change asks for the new frame's scopes and evaluates every watch again in that
  // frame.
  Request(L"scopes", "{\"frameId\":" + Number(frame.id) + "}");
  for (size_t i = 0; i < m_watches.size(); ++i) EvaluateWatch(i);
  m_host->RefreshPanes();
  return S_OK;
}

void CDebugSession::OnScopes(const CDapMessage& body) {
  m_variables.clear();
  CDapMessage scope;
  for (ULONGLONG i = 0; body.Element(L"scopes", i, &scope); ++i) {
    std::wstring name = scope.String(L"name");
    LONGLONG reference = scope.Integer(L"variablesReference");
    // Scopes are rows of depth 0; a variablesReference above 0 means the row can open.
    m_variables.push_back(DEBUG_VARIABLE{0, name, std::wstring(), std::wstring(), reference, false});
  }
  // The frame's own names come open; the globals wait until asked for, since there are many.
  for (size_t i = 0; i < m_variables.size(); ++i)
    if (m_variables[i].name != L"Globals" && m_variables[i].reference > 0) ToggleVariable(i);
  m_host->RefreshPanes();
}

HRESULT CDebugSession::ToggleVariable(size_t row) {
  if (m_state != DEBUG_STOPPED || row >= m_variables.size()) return E_INVALIDARG;
  DEBUG_VARIABLE& variable = m_variables[row];
  if (variable.reference <= 0) return S_FALSE;
  if (variable.expanded) {
    // The following rows deeper than this one form its subtree and are removed together; the first
    // row at the same depth or above stops the removal.
    size_t end = row + 1;
    while (end < m_variables.size() && m_variables[end].depth > variable.depth) ++end;
    m_variables.erase(m_variables.begin() + row + 1, m_variables.begin() + end);
    variable.expanded = false;
    m_host->RefreshPanes();
    return S_OK;
  }
  // The row is marked open before the answer arrives, and OnVariables finds it by that mark.
  variable.expanded = true;
  // A long array shows its first members only: thousands of rows help nobody.
  Request(L"variables", "{\"variablesReference\":" + Number(variable.reference) + ",\"start\":0,\"count\":" +
                            Number(kMaxMembers) + "}",
          variable.reference);
  return S_OK;
}

void CDebugSession::OnVariables(LONGLONG reference, const CDapMessage& body) {
  // The row may have been collapsed, or the frame changed, while the answer was on its way.
  size_t row = 0;
  while (row < m_variables.size() && !(m_variables[row].reference == reference && m_variables[row].expanded)) ++row;
  if (row == m_variables.size()) return;
  // Rows are already under this one, so a repeated answer is ignored.
  if (row + 1 < m_variables.size() && m_variables[row + 1].depth > m_variables[row].depth) return;  // filled already
  int depth = m_variables[row].depth + 1;
  std::vector<DEBUG_VARIABLE> members;
  CDapMessage variable;
  for (ULONGLONG i = 0; body.Element(L"variables", i, &variable); ++i)
    members.push_back(DEBUG_VARIABLE{depth, variable.String(L"name"), variable.String(L"value"), variable.String(L"type"),
                                     variable.Integer(L"variablesReference"), false});
  m_variables.insert(m_variables.begin() + row + 1, members.begin(), members.end());
  m_host->RefreshPanes();
}

HRESULT CDebugSession::AddWatch(const std::wstring& expression) {
  // Spaces and tabs are trimmed from both ends, so "  x + 1\t" becomes "x + 1"; an all-blank
  // expression adds nothing and returns S_FALSE.
  size_t first = expression.find_first_not_of(L" \t");
  if (first == std::wstring::npos) return S_FALSE;
  size_t last = expression.find_last_not_of(L" \t");
  m_watches.push_back(DEBUG_WATCH{expression.substr(first, last - first + 1), std::wstring(), false});
  EvaluateWatch(m_watches.size() - 1);
  m_host->RefreshPanes();
  return S_OK;
}

HRESULT CDebugSession::RemoveWatch(size_t index) {
  if (index >= m_watches.size()) return E_INVALIDARG;
  m_watches.erase(m_watches.begin() + index);
  // Answers still on their way name watches by index: they are dropped rather than misplaced.
  for (auto& pending : m_pending)
    if (pending.second.command == L"evaluate") pending.second.subject = -1;
  m_host->RefreshPanes();
  return S_OK;
}

void CDebugSession::EvaluateWatch(size_t index) {
  // Outside a stop the value stays empty; the next stop evaluates the watch through SelectFrame.
  if (m_state != DEBUG_STOPPED || m_selectedFrame >= m_frames.size()) return;
  Request(L"evaluate",
          "{\"expression\":" + JsonQuote(m_watches[index].expression.c_str()) + ",\"frameId\":" +
              Number(m_frames[m_selectedFrame].id) + ",\"context\":\"watch\"}",
          static_cast<LONGLONG>(index));
}

void CDebugSession::OnEvaluate(LONGLONG index, bool success, const CDapMessage& message) {
  // A dropped index, one past the list, or an answer that comes after the program resumed is
  // ignored.
  if (index < 0 || static_cast<size_t>(index) >= m_watches.size() || m_state != DEBUG_STOPPED) return;
  DEBUG_WATCH& watch = m_watches[static_cast<size_t>(index)];
  watch.failed = !success;
  watch.value = message.String(success ? L"result" : L"message");
  m_host->RefreshPanes();
}

// command names the request sent. The stop state is cleared at once, without waiting for a
// continued event.
HRESULT CDebugSession::Resume(const wchar_t* command) {
  if (m_state != DEBUG_STOPPED) return S_FALSE;
  Request(command, "{\"threadId\":1}");
  ClearStopped();
  return S_OK;
}

HRESULT CDebugSession::Pause() {
  if (m_state != DEBUG_RUNNING) return S_FALSE;
  Request(L"pause", "{\"threadId\":1}");
  return S_OK;
}

HRESULT CDebugSession::Stop() {
  if (m_state == DEBUG_IDLE || m_state == DEBUG_ENDING) return S_FALSE;
  m_state = DEBUG_ENDING;
  // terminateDebuggee asks the engine to end the program too; the grace timer covers an engine
  // that does not end.
  Request(L"disconnect", "{\"terminateDebuggee\":true}");
  ArmTimer(kStopGrace);
  return S_OK;
}

void CDebugSession::Fail(const std::wstring& message) {
  // The session ends before the report, so the host shows it with the session already gone.
  End();
  m_host->ReportFailure(message);
}

void CDebugSession::End() {
  // End can be reached from several places, and once the session is idle a further call does
  // nothing.
  if (m_state == DEBUG_IDLE) return;
  KillTimer(m_window, m_timer);
  // Stop waits for the worker, so nothing from this session is posted after this point.
  m_client.Stop();
  m_state = DEBUG_IDLE;
  m_pending.clear();
  m_frames.clear();
  m_variables.clear();
  m_host->SessionEnded();
}
