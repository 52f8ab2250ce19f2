/*
 * Runs a Debug Adapter Protocol session over one channel. Serve reads framed JSON messages, and
 * Dispatch parses each one and routes requests through a command table to the handler methods.
 * Every response and event goes out under one lock and takes a number from one shared sequence
 * counter. The requests must come in order: initialize, then launch, which compiles and loads the
 * script and builds the VM, session and inspector, then configurationDone, which starts the
 * program on its own thread. That thread and the request loop can both report termination, so an
 * atomic flag lets the terminated event go out only once.
 */
#include "DapServer.h"

#include <cwchar>

#include "DapFraming.h"
#include "ProgramSource.h"
#include "DovrixAccess.h"
#include "ScriptCompiler.h"

namespace vantra {

namespace {

// The program's frames live on the heap; its native stack carries only calls back from
// built-ins, as on the engines' main thread.
constexpr SIZE_T kProgramStack = 16u << 20;

// Formats the code as 0x followed by eight uppercase hex digits: E_FAIL gives 0x80004005. Those
// ten characters and the terminator fit in 16.
std::u16string Hex(HRESULT hr) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(hr));
  // The cast relies on wchar_t and char16_t both being 16-bit on Windows.
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

}  // namespace

CDapServer::CDapServer(IDapChannel* channel, bool hasInput) : channel_(channel), hasInput_(hasInput) {}

CDapServer::~CDapServer() {}

// Send does not lock by itself. Its callers hold sendLock_, so messages from the program's thread
// and the request loop never interleave on the channel.
void CDapServer::Send(CJsonOut& message) {
  const std::string& body = message.Text();
  std::string frame = FrameMessage(body);
  channel_->Write(frame.data(), frame.size());
}

void CDapServer::Respond(const DapRequest& r, const std::string& body) {
  std::lock_guard<std::mutex> hold(sendLock_);
  CJsonOut m;
  // seq_ numbers every outgoing message, and request_seq ties the response to the request it
  // answers.
  m.Open().Key("seq").Int(seq_++).Key("type").Str("response").Key("request_seq").Int(r.seq);
  m.Key("success").Bool(true).Key("command").Str(r.command);
  if (!body.empty()) m.Key("body").Raw(body);
  m.Close();
  Send(m);
}

// seq and the command are taken separately so that Dispatch can answer a message that never became
// a request, using seq 0 and an empty command.
void CDapServer::FailRaw(long long seq, const std::u16string& command, const std::u16string& message) {
  std::lock_guard<std::mutex> hold(sendLock_);
  CJsonOut m;
  m.Open().Key("seq").Int(seq_++).Key("type").Str("response").Key("request_seq").Int(seq);
  m.Key("success").Bool(false).Key("command").Str(command).Key("message").Str(message);
  m.Key("body").Open().Key("error").Open().Key("id").Int(1).Key("format").Str(message).Close().Close();
  m.Close();
  Send(m);
}

void CDapServer::Fail(const DapRequest& r, const std::u16string& message) { FailRaw(r.seq, r.command, message); }

void CDapServer::Event(const char* name, const std::string& body) {
  std::lock_guard<std::mutex> hold(sendLock_);
  CJsonOut m;
  m.Open().Key("seq").Int(seq_++).Key("type").Str("event").Key("event").Str(name);
  if (!body.empty()) m.Key("body").Raw(body);
  m.Close();
  Send(m);
}

void CDapServer::Output(const char* category, const std::u16string& text) {
  CJsonOut b;
  b.Open().Key("category").Str(category).Key("output").Str(text).Close();
  Event("output", b.Text());
}

// The engine host is given this server as its output sink, so text the program prints reaches the
// client as "stdout" output events.
void CDapServer::WriteText(const std::u16string& text) { Output("stdout", text); }

void CDapServer::OnStopped(const char* reason, const std::u16string& text, const std::vector<int>& breakpoints) {
  CJsonOut b;
  // threadId 1 is the single thread that Threads reports. Text and description are added only when
  // text is given, as for an exception.
  b.Open().Key("reason").Str(reason).Key("threadId").Int(1).Key("allThreadsStopped").Bool(true);
  if (!text.empty()) b.Key("text").Str(text).Key("description").Str(u"Exception: " + text);
  if (!breakpoints.empty()) {
    b.Key("hitBreakpointIds").OpenArray();
    for (int id : breakpoints) b.Int(id);
    b.CloseArray();
  }
  b.Close();
  Event("stopped", b.Text());
}

// The loop ends at the end of the stream, on a bad frame, or after disconnect. The program's exit
// code is returned only if it finished, and 0 otherwise.
int CDapServer::Serve() {
  CDapFramer framer(channel_);
  std::string body, why;
  for (;;) {
    FrameResult got = framer.Next(&body, &why);
    if (got == FR_END) break;
    if (got == FR_BAD) {
      WriteErrorLine("dap: " + why + "; ending the session");
      break;
    }
    Dispatch(body);
    if (ending_) break;
  }
  return finished_ ? exitCode_.load() : 0;
}

void CDapServer::Dispatch(const std::string& body) {
  IJSONValue* value = nullptr;
  HRESULT hr = DovrixParse(FromUtf8(body), &value);
  // E_NOINTERFACE from the parser is taken to mean that the JSON library could not be loaded,
  // which is told apart from bad JSON.
  if (hr == E_NOINTERFACE) {
    FailRaw(0, u"", u"Dovrix.dll is not available to read the message");
    return;
  }
  if (FAILED(hr)) {
    FailRaw(0, u"", u"the message is not valid JSON (" + Hex(hr) + u")");
    return;
  }
  IJSONObject* object = nullptr;
  hr = value->GetObject(&object);
  value->Release();
  if (FAILED(hr)) {
    FailRaw(0, u"", u"a message must be a JSON object");
    return;
  }
  CJsonIn message(object);
  DapRequest r;
  r.seq = message.Int(L"seq", 0);
  r.command = message.Str(L"command");
  // A message without seq is answered with request_seq 0.
  if (message.Str(L"type") != u"request" || r.command.empty()) {
    FailRaw(r.seq, r.command, u"only requests with a command are accepted");
    return;
  }
  r.args = message.Obj(L"arguments");
  typedef void (CDapServer::*Handler)(const DapRequest&);
  // The table is built once. "continue" and the three step commands share Step, which tells them
  // apart by r.command.
  static const struct {
    const char16_t* command;
    Handler handler;
  } table[] = {
      {u"initialize", &CDapServer::Initialize},
      {u"launch", &CDapServer::Launch},
      {u"configurationDone", &CDapServer::ConfigurationDone},
      {u"setBreakpoints", &CDapServer::SetBreakpoints},
      {u"setExceptionBreakpoints", &CDapServer::SetExceptionBreakpoints},
      {u"threads", &CDapServer::Threads},
      {u"stackTrace", &CDapServer::StackTrace},
      {u"scopes", &CDapServer::Scopes},
      {u"variables", &CDapServer::Variables},
      {u"evaluate", &CDapServer::Evaluate},
      {u"setVariable", &CDapServer::SetVariable},
      {u"continue", &CDapServer::Step},
      {u"next", &CDapServer::Step},
      {u"stepIn", &CDapServer::Step},
      {u"stepOut", &CDapServer::Step},
      {u"pause", &CDapServer::Pause},
      {u"terminate", &CDapServer::Terminate},
      {u"disconnect", &CDapServer::Disconnect},
  };
  for (const auto& entry : table) {
    if (r.command == entry.command) {
      // Every request but these needs a launched program.
      bool early = r.command == u"initialize" || r.command == u"disconnect" || r.command == u"threads";
      // launch itself needs initialize first. Every other request, apart from the three above,
      // also needs a successful launch.
      if (!early && !initialized_) return Fail(r, u"initialize must come first");
      if (!early && r.command != u"launch" && !launched_) return Fail(r, u"launch must come first");
      return (this->*entry.handler)(r);
    }
  }
  Fail(r, u"unknown request \"" + r.command + u"\"");
}

void CDapServer::Initialize(const DapRequest& r) {
  if (initialized_) return Fail(r, u"already initialized");
  initialized_ = true;
  CJsonOut b;
  b.Open();
  b.Key("supportsConfigurationDoneRequest").Bool(true);
  b.Key("supportsConditionalBreakpoints").Bool(true);
  b.Key("supportsHitConditionalBreakpoints").Bool(true);
  b.Key("supportsEvaluateForHovers").Bool(true);
  b.Key("supportsSetVariable").Bool(true);
  b.Key("supportsTerminateRequest").Bool(true);
  b.Key("exceptionBreakpointFilters").OpenArray();
  // "uncaught" defaults to on, matching the exception stops that Launch sets.
  b.Open().Key("filter").Str("uncaught").Key("label").Str("Uncaught Exceptions").Key("default").Bool(true).Close();
  b.Open().Key("filter").Str("thrown").Key("label").Str("All Thrown Exceptions").Key("default").Bool(false).Close();
  b.CloseArray();
  b.Close();
  Respond(r, b.Text());
}

void CDapServer::Launch(const DapRequest& r) {
  if (launched_) return Fail(r, u"already launched");
  std::u16string program = r.args.Str(L"program");
  if (program.empty()) return Fail(r, u"launch needs \"program\", the script to run");
  std::u16string cwd = r.args.Str(L"cwd");
  // The folder changes before the program path is resolved, so a relative path is read against
  // cwd. The change applies to the whole process.
  if (!cwd.empty() && !SetCurrentDirectoryW(WideChars(cwd))) return Fail(r, u"cannot change to the folder " + cwd);
  wchar_t full[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(WideChars(program), MAX_PATH * 4, full, nullptr);
  // If GetFullPathNameW fails, or needs more than the 4*MAX_PATH buffer, the path is used as
  // given.
  std::wstring path = n && n < MAX_PATH * 4 ? std::wstring(full, n) : std::wstring(WideChars(program));
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return Fail(r, ToU16String(path.c_str()) + u": cannot open the script");
  std::vector<uint8_t> bytes;
  std::wstring errors;
  // Compile errors are shown in the debug console as stderr and are also returned as the failure
  // message.
  if (FAILED(CompileScript(path, &bytes, &errors, true))) {
    Output("stderr", ToU16String(errors.c_str()));
    return Fail(r, ToU16String(errors.c_str()));
  }
  Program loaded;
  std::string loadError;
  if (!LoadProgram(bytes.data(), bytes.size(), &loaded, &loadError)) return Fail(r, Widen(loadError.c_str()));
  for (const std::u16string& a : r.args.Strings(L"args")) args_.push_back(a);
  host_.reset(new CEngineHost(this, hasInput_));
  // The host is built before the VM, which takes it, and the VM is loaded before the session and
  // inspector are built on it.
  vm_.reset(new CVm(host_.get()));
  vm_->Load(std::move(loaded));
  session_.reset(new CDebugSession(vm_.get(), this));
  inspector_.reset(new CDebugInspector(vm_.get()));
  // By default only uncaught exceptions stop the program, until a setExceptionBreakpoints request
  // replaces this.
  session_->SetExceptionStops(false, true);
  if (r.args.Bool(L"stopOnEntry", false)) session_->StopOnEntry();
  launched_ = true;
  Respond(r);
  // The initialized event comes after the launch response. The client then sends its breakpoints
  // and configurationDone.
  Event("initialized", std::string());
}

void CDapServer::ConfigurationDone(const DapRequest& r) {
  if (started_) return Fail(r, u"the program already runs");
  // The response goes first and the session is marked running before the thread starts, so the
  // program cannot send events before this answer.
  Respond(r);
  started_ = true;
  session_->SetRunning(true);
  // kProgramStack is only reserved, not committed up front, because of
  // STACK_SIZE_PARAM_IS_A_RESERVATION.
  thread_ = CreateThread(nullptr, kProgramStack, &CDapServer::ProgramThread, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread_) {
    Output("stderr", u"cannot start the program's thread");
    Event("terminated", std::string());
  }
}

DWORD WINAPI CDapServer::ProgramThread(void* self) {
  static_cast<CDapServer*>(self)->RunProgram();
  return 0;
}

void CDapServer::RunProgram() {
  int code = vm_->Run(args_);
  if (!vm_->UncaughtReport().empty()) Output("stderr", vm_->UncaughtReport());
  // The exit code is stored before finished_ is set, so Serve never reads finished_ as true with
  // an unset code.
  exitCode_ = code;
  finished_ = true;
  // exchange returns the old value. If Terminate already sent terminated, neither exited nor
  // terminated is sent again.
  if (terminatedSent_.exchange(true)) return;
  CJsonOut b;
  b.Open().Key("exitCode").Int(code).Close();
  Event("exited", b.Text());
  Event("terminated", std::string());
}

void CDapServer::Threads(const DapRequest& r) {
  // One thread: the fibers of the program share it, and the stack shows the others' frames
  // under a label each.
  CJsonOut b;
  b.Open().Key("threads").OpenArray().Open().Key("id").Int(1).Key("name").Str("main").Close().CloseArray().Close();
  Respond(r, b.Text());
}

void CDapServer::Step(const DapRequest& r) {
  if (!NeedStopped(r)) return;
  // "continue" maps to SK_NONE. Only that answer carries allThreadsContinued.
  StepKind kind = r.command == u"next" ? SK_OVER : r.command == u"stepIn" ? SK_IN : r.command == u"stepOut" ? SK_OUT : SK_NONE;
  // The answer goes out before the program moves, so that it comes before the next stop.
  if (kind == SK_NONE) {
    CJsonOut b;
    b.Open().Key("allThreadsContinued").Bool(true).Close();
    Respond(r, b.Text());
  } else {
    Respond(r);
  }
  inspector_->Reset();
  session_->Resume(kind);
}

void CDapServer::Pause(const DapRequest& r) {
  // A pause before configurationDone, or after the program ended or was terminated, is refused.
  if (!started_) return Fail(r, u"the program has not started");
  if (finished_ || terminated_) return Fail(r, u"the program has ended");
  Respond(r);
  session_->RequestPause();
}

void CDapServer::Terminate(const DapRequest& r) {
  Respond(r);
  terminated_ = true;
  // Freeze is called only when the program's thread was started.
  if (started_) session_->Freeze();
  if (!terminatedSent_.exchange(true)) Event("terminated", std::string());
}

void CDapServer::Disconnect(const DapRequest& r) {
  Respond(r);
  // Serve checks ending_ after each dispatch, so the loop stops right after this response.
  ending_ = true;
}

bool RunDebugAdapter(bool hasInput, int* exitCode) {
  std::vector<std::wstring> argv = CommandLineArguments();
  // Without a DAP switch this returns false, and the caller runs the engine as usual. From here on
  // it returns true, with exit code 2 for a usage or connection error.
  if (argv.size() < 2 || (argv[1] != L"--dap-port" && argv[1] != L"--dap-pipe")) return false;
  *exitCode = 2;
  if (argv.size() != 3) {
    WriteErrorLine("usage: --dap-port <port> | --dap-pipe <name>");
    return true;
  }
  std::unique_ptr<IDapChannel> channel;
  std::wstring error;
  HRESULT hr;
  if (argv[1] == L"--dap-port") {
    wchar_t* end = nullptr;
    unsigned long port = wcstoul(argv[2].c_str(), &end, 10);
    // Empty text, trailing characters or a value above 65535 are refused. Port 0 asks the system
    // for a free port.
    if (argv[2].empty() || *end || port > 65535) {
      WriteErrorLine("--dap-port needs a port number from 0 to 65535");
      return true;
    }
    hr = AcceptSocketClient(unsigned(port), &channel, &error);
  } else {
    hr = AcceptPipeClient(argv[2], &channel, &error);
  }
  if (FAILED(hr)) {
    WriteErrorLine("dap: " + Narrow(ToU16String(error.c_str())));
    return true;
  }
  CDapServer server(channel.get(), hasInput);
  int code = server.Serve();
  // The program's thread may be running or stopped: ending the process ends it, after the
  // last answer has gone out.
  channel.reset();
  // The channel is released first so that the socket or pipe closes. ExitProcess never returns, so
  // nothing after the session runs.
  ExitProcess(UINT(code));
}

}  // namespace vantra
