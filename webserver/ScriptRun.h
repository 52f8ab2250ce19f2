#pragma once
// Runs one script text in an Active Scripting engine chosen by its ProgID, with the host's
// objects as named items, the same way a Windows web server's page handler does: create the
// engine on this thread, SetScriptSite, InitNew, AddNamedItem per object, ParseScriptText, then
// start it. Errors come back through the site with their line in the script text.
#include <activscp.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SlimLock.h"

struct ScriptError {
  bool raised = false;
  unsigned line = 0;  // from 0, in the script text
  long column = 0;
  std::wstring message;
};

struct NamedItem {
  const wchar_t* name;
  IDispatch* object;
};

class CScriptRun {
 public:
  CScriptRun();
  ~CScriptRun();
  CScriptRun(const CScriptRun&) = delete;
  CScriptRun& operator=(const CScriptRun&) = delete;

  // Creates the engine and runs the text. A script error is not a failure of Run: it is in Error().
  HRESULT Run(const std::wstring& progId, const std::wstring& script, const std::vector<NamedItem>& items);
  // Calls a global function of the script that ran (the global file's events); S_FALSE if absent.
  HRESULT CallFunction(const wchar_t* name);
  // From another thread: asks the engine to stop the running script.
  void Interrupt();

  const ScriptError& Error() const { return error_; }
  // Set by a page object that ends the page (Response.End): the error that unwinds the script is
  // then no script error.
  std::atomic<bool> endRequested{false};
  std::atomic<bool> interrupted{false};

 private:
  friend class CScriptSite;
  void Close();

  CSlimLock engineMutex_;  // Interrupt comes from the watchdog's thread
  std::unique_ptr<class CScriptSite> site_;
  IActiveScript* engine_ = nullptr;
  IActiveScriptParse* parse_ = nullptr;
  std::vector<NamedItem> items_;
  ScriptError error_;
  SCRIPTTHREADID threadId_ = 0;
};
