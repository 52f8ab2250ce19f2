#pragma once
// Runs .asp pages: takes the compiled page from the cache (compiling again when the page or one of
// its includes changed), runs it in the engine its language names with the page objects, and
// turns the result (or the script error) into the response. A page that runs past
// Server.ScriptTimeout is interrupted, or given up when its engine does not stop.
#include <map>
#include <memory>
#include <string>

#include "PageContext.h"
#include "PageSource.h"
#include "ScriptThreads.h"
#include "SessionStore.h"
#include "SiteFiles.h"
#include "SlimLock.h"
#include "WebTypes.h"

inline constexpr char kSessionCookie[] = "VANTRASESSIONID";

class CPageRunner {
 public:
  CPageRunner(const CSiteFiles& files, unsigned scriptThreads);
  CPageRunner(const CPageRunner&) = delete;
  CPageRunner& operator=(const CPageRunner&) = delete;

  // Queues the page on a script thread and returns; the answer comes from that thread (or from the
  // watchdog when the page's engine will not stop).
  void Run(const std::shared_ptr<const CWebRequest>& request, const SiteFile& page, WebAnswer answer);
  // Server.Execute: runs another page of the site into the same response.
  HRESULT Execute(CPageContext& context, const std::wstring& url, std::wstring* error);
  // Server.MapPath: a path of the site ("/x" from the root, "x" from the page's folder) as a file
  // path; false when it would leave the site.
  bool MapPath(const std::wstring& pagePath, const std::wstring& url, std::wstring* mapped) const;
  // Runs the global file's Session_OnStart for a session just made.
  void StartSession(CPageContext& context);

  CSessionStore& Sessions() { return sessions_; }
  const CSiteFiles& Files() const { return files_; }

 private:
  HRESULT Compiled(const std::wstring& path, std::shared_ptr<const CompiledPage>* page, std::wstring* error);
  // Runs one compiled page in the context; false with *error (file, line, message) on a script error.
  bool RunPage(CPageContext& context, const CompiledPage& page, std::wstring* error);
  void RunGlobalEvent(CPageContext& context, const wchar_t* event);
  void RunOnScriptThread(CPageContext& context, const SiteFile& file);
  void Finish(CPageContext& context, CWebResponse& response);

  const CSiteFiles& files_;
  CSessionStore sessions_;
  CApplicationState application_;

  CSlimLock cacheMutex_;
  std::map<std::wstring, std::shared_ptr<const CompiledPage>> cache_;
  CScriptThreads scriptThreads_;
};
