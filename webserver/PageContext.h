#pragma once
// Everything one page run shares between its objects: the request as received, the response being
// built, the session and application, and the page (and pages it executes) whose blocks it writes.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "PageSource.h"
#include "SessionStore.h"
#include "SiteFiles.h"
#include "SlimLock.h"
#include "StringCollection.h"
#include "WebTypes.h"

class CPageRunner;
class CScriptRun;

struct ResponseCookie {
  std::string name;
  std::string value;
  std::string expires;  // an HTTP date, or empty for a cookie that ends with the browser
  std::string path = "/";
  std::string domain;
  bool httpOnly = false;
  bool secure = false;
};

struct CPageContext {
  CPageContext(const CWebRequest& request, CWebResponse& response, CPageRunner& runner)
      : request(request), response(response), runner(runner) {}

  const CWebRequest& request;
  CWebResponse& response;
  CPageRunner& runner;
  std::wstring pagePath;  // the running page (changes during Server.Execute)

  // Response state.
  std::string output;
  std::string contentType = "text/html";
  std::string charset = "utf-8";
  int status = 200;
  std::string statusText;
  std::vector<WebHeader> headers;
  std::vector<ResponseCookie> cookies;
  bool buffer = true;
  bool flushed = false;  // headers count as sent: the answer goes out chunked
  size_t flushedBytes = 0;  // output that Clear no longer takes back
  bool ended = false;

  // Session, made on first use so that pages without one set no cookie.
  std::shared_ptr<CSession> session;
  bool sessionIsNew = false;
  CSession& Session();

  unsigned applicationLocks = 0;
  std::atomic<long> scriptTimeoutSeconds{90};
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  std::vector<const CompiledPage*> pages;  // the page stack: WriteBlock writes from the top
  CScriptRun* run = nullptr;               // the innermost engine run, for Response.End
  // Changes the innermost run and gives back the one before; guarded against InterruptRun, which
  // comes from the waiting worker's thread.
  CScriptRun* SetRun(CScriptRun* next);
  void InterruptRun();
  bool TimedOut() const;

  // The request's parsed parts, made on first use.
  CStringCollection* QueryString();
  CStringCollection* Form();
  CStringCollection* Cookies();
  CStringCollection* ServerVariables();
  ~CPageContext();

 private:
  CSlimLock runMutex_;
  CStringCollection* queryString_ = nullptr;
  CStringCollection* form_ = nullptr;
  CStringCollection* cookies_ = nullptr;
  CStringCollection* serverVariables_ = nullptr;
};
