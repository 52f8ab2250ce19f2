#pragma once
// The engines' debug adapter: reads requests on the calling thread, runs the program on a
// thread of its own, and writes responses and events (in the order they happen) from either.
// See docs/debugadapter.md for what it supports.
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DapChannel.h"
#include "DebugInspect.h"
#include "DebugSession.h"
#include "EngineHost.h"
#include "JsonIn.h"
#include "JsonOut.h"

namespace vantra {

struct DapRequest {
  long long seq = 0;
  std::u16string command;
  CJsonIn args;
};

class CDapServer : public IDebugEvents, private IOutputSink {
 public:
  CDapServer(IDapChannel* channel, bool hasInput);
  ~CDapServer() override;
  // Serves the one client until it disconnects or the stream ends; the process's exit code.
  int Serve();

  void OnStopped(const char* reason, const std::u16string& text, const std::vector<int>& breakpoints) override;

 private:
  void WriteText(const std::u16string& text) override;  // the program's output
  void Dispatch(const std::string& body);
  void Respond(const DapRequest& r, const std::string& body = std::string());
  void Fail(const DapRequest& r, const std::u16string& message);
  void FailRaw(long long seq, const std::u16string& command, const std::u16string& message);
  void Event(const char* name, const std::string& body);
  void Output(const char* category, const std::u16string& text);
  void Send(CJsonOut& message);
  bool NeedStopped(const DapRequest& r);
  static DWORD WINAPI ProgramThread(void* self);
  void RunProgram();

  // Requests.
  void Initialize(const DapRequest& r);
  void Launch(const DapRequest& r);
  void ConfigurationDone(const DapRequest& r);
  void SetBreakpoints(const DapRequest& r);
  void SetExceptionBreakpoints(const DapRequest& r);
  void Threads(const DapRequest& r);
  void StackTrace(const DapRequest& r);
  void Scopes(const DapRequest& r);
  void Variables(const DapRequest& r);
  void Evaluate(const DapRequest& r);
  void SetVariable(const DapRequest& r);
  void Step(const DapRequest& r);
  void Pause(const DapRequest& r);
  void Terminate(const DapRequest& r);
  void Disconnect(const DapRequest& r);

  IDapChannel* channel_;
  bool hasInput_;
  std::mutex sendLock_;
  long long seq_ = 1;
  bool initialized_ = false, launched_ = false, started_ = false, ending_ = false, terminated_ = false;
  std::atomic<bool> finished_{false};
  std::atomic<bool> terminatedSent_{false};
  std::atomic<int> exitCode_{0};
  std::vector<std::u16string> args_;
  std::unique_ptr<CEngineHost> host_;
  std::unique_ptr<CVm> vm_;
  std::unique_ptr<CDebugSession> session_;
  std::unique_ptr<CDebugInspector> inspector_;
  HANDLE thread_ = nullptr;
};

// VRX.exe/WVRX.exe --dap-port <n> | --dap-pipe <name>: false when the command line asks for
// neither; else *exitCode is what the engine ends with.
bool RunDebugAdapter(bool hasInput, int* exitCode);

}  // namespace vantra
