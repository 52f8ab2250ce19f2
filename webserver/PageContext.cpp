/*
 * Builds the request-side parts of a page run on first use and guards the pointer to the innermost
 * engine run. QueryString, Form, Cookies and ServerVariables each parse the request the first time
 * they are called and keep that collection until the destructor releases it. Session looks up the
 * session cookie in the runner's store, or else makes a session and runs its start event. SetRun
 * and InterruptRun take the same lock, so an interrupt from another thread never sees a run
 * pointer that is only half changed.
 */
#include "PageContext.h"

#include <strings.h>

#include "FormData.h"
#include "PageRunner.h"
#include "ScriptRun.h"

// Only collections that were asked for exist; the others are still null and are skipped.
CPageContext::~CPageContext() {
  for (CStringCollection* collection : {queryString_, form_, cookies_, serverVariables_})
    if (collection) collection->Release();
}

CSession& CPageContext::Session() {
  if (!session) {
    const std::string* cookieHeader = request.Header("Cookie");
    if (cookieHeader) {
      for (const auto& cookie : ParseCookieHeader(*cookieHeader))
        if (cookie.first == kSessionCookie && !session) session = runner.Sessions().Find(cookie.second);
    }
    if (!session) {
      // session is set before StartSession runs, so a Session_OnStart that touches Session finds
      // it here instead of making another one.
      session = runner.Sessions().Create();
      sessionIsNew = true;
      runner.StartSession(*this);
    }
  }
  return *session;
}

CStringCollection* CPageContext::QueryString() {
  if (!queryString_) queryString_ = new CStringCollection(ParseUrlEncoded(request.Query()));
  return queryString_;
}

CStringCollection* CPageContext::Form() {
  if (!form_) {
    FormValues values;
    const std::string* type = request.Header("Content-Type");
    // 33 is the length of "application/x-www-form-urlencoded", so a type such as
    // "application/x-www-form-urlencoded; charset=utf-8" still matches, case-insensitively.
    if (type && strncasecmp(type->c_str(), "application/x-www-form-urlencoded", 33) == 0)
      values = ParseUrlEncoded(request.body);
    else if (type && !MultipartBoundary(*type).empty() && !ParseMultipart(request.body, MultipartBoundary(*type), &values))
      values.clear();  // a body that does not match its boundary has no fields
    // No Content-Type, any other type, or a multipart body that failed to parse all give an empty
    // collection, which is still kept.
    form_ = new CStringCollection(std::move(values));
  }
  return form_;
}

CStringCollection* CPageContext::Cookies() {
  if (!cookies_) {
    const std::string* header = request.Header("Cookie");
    cookies_ = new CStringCollection(header ? ParseCookieHeader(*header) : FormValues());
  }
  return cookies_;
}

CStringCollection* CPageContext::ServerVariables() {
  if (!serverVariables_) {
    NamedValues values;
    std::string path = request.Path();
    values.push_back({"REQUEST_METHOD", request.method});
    values.push_back({"QUERY_STRING", request.Query()});
    values.push_back({"URL", path});
    values.push_back({"PATH_INFO", path});
    values.push_back({"SCRIPT_NAME", path});
    values.push_back({"PATH_TRANSLATED", WideToUtf8(pagePath)});
    values.push_back({"APPL_PHYSICAL_PATH", WideToUtf8(runner.Files().Root()) + "\\"});
    values.push_back({"SERVER_PROTOCOL", request.version == 10 ? "HTTP/1.0" : "HTTP/1.1"});
    values.push_back({"SERVER_SOFTWARE", "VantraWeb"});
    values.push_back({"SERVER_PORT", std::to_string(request.localPort)});
    values.push_back({"LOCAL_ADDR", request.localAddress});
    values.push_back({"REMOTE_ADDR", request.remoteAddress});
    values.push_back({"REMOTE_HOST", request.remoteAddress});
    values.push_back({"REMOTE_PORT", std::to_string(request.remotePort)});
    values.push_back({"HTTPS", "off"});
    const std::string* host = request.Header("Host");
    // Strips the port from the last colon: "host:8080" gives "host" and "[::1]:8080" gives
    // "[::1]". A bare "[::1]" ends in ']' and is kept whole. Without a Host header the local
    // address is used.
    std::string serverName = host ? host->substr(0, host->rfind(':') == std::string::npos || host->back() == ']'
                                                        ? host->size()
                                                        : host->rfind(':'))
                                  : request.localAddress;
    values.push_back({"SERVER_NAME", serverName});
    const std::string* type = request.Header("Content-Type");
    values.push_back({"CONTENT_TYPE", type ? *type : std::string()});
    values.push_back({"CONTENT_LENGTH", std::to_string(request.body.size())});
    for (const WebHeader& header : request.headers) {
      std::string name = "HTTP_";
      // "Content-Type" becomes "HTTP_CONTENT_TYPE". Each header line adds its own entry, so a
      // repeated header gives repeated names.
      for (char c : header.name) name += c == '-' ? '_' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
      values.push_back({name, header.value});
    }
    serverVariables_ = new CStringCollection(std::move(values));
  }
  return serverVariables_;
}

// The previous run is returned so the caller can put it back when a nested run ends.
CScriptRun* CPageContext::SetRun(CScriptRun* next) {
  std::lock_guard<CSlimLock> lock(runMutex_);
  CScriptRun* before = run;
  run = next;
  return before;
}

void CPageContext::InterruptRun() {
  std::lock_guard<CSlimLock> lock(runMutex_);
  if (run) run->Interrupt();
}

bool CPageContext::TimedOut() const {
  // The timeout is read on every call, so a page that changes Server.ScriptTimeout moves its own
  // deadline. The deadline is still counted from started: with 90 seconds, this turns true 90
  // seconds after the context was made.
  return std::chrono::steady_clock::now() - started > std::chrono::seconds(scriptTimeoutSeconds.load());
}
