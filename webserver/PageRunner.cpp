/*
 * Takes one page request from a script thread to a finished response. Run packs the request,
 * response and context into a shared job and gives it to the script threads, along with a timeout
 * test, an interrupt and an answer callback. On the script thread Application_OnStart runs once,
 * and the page is taken from the cache or compiled and run with the five page objects. Finish then
 * copies the context's status, headers, cookies and output into the response. Execute and MapPath
 * let a running page run another page into the same context through the page stack and SetRun.
 */
#include "PageRunner.h"

#include <objbase.h>

#include "AccessLog.h"
#include "RequestObject.h"
#include "ResponseObject.h"
#include "ScriptRun.h"
#include "ServerObject.h"
#include "StateObjects.h"

namespace {
// The check happens before the nested page is pushed and the top page counts as one, so at most
// seven Server.Execute calls can nest.
const unsigned kMaxExecuteDepth = 8;
// How long a page has to stop once interrupted before its thread is given up.
const unsigned kInterruptGraceMilliseconds = 2000;

// Decides whether Finish appends a charset: "text/plain" and "application/json" match, "image/png"
// does not.
bool IsTextType(const std::string& type) {
  return type.compare(0, 5, "text/") == 0 || type.find("json") != std::string::npos ||
         type.find("xml") != std::string::npos || type.find("javascript") != std::string::npos;
}

std::string CookieLine(const ResponseCookie& cookie) {
  // The value is URL-encoded but the name is written as it is. Each attribute appears only when
  // set, so an empty path leaves out Path.
  std::string line = cookie.name + "=" + UrlEncode(cookie.value, false);
  if (!cookie.expires.empty()) line += "; Expires=" + cookie.expires;
  if (!cookie.path.empty()) line += "; Path=" + cookie.path;
  if (!cookie.domain.empty()) line += "; Domain=" + cookie.domain;
  if (cookie.secure) line += "; Secure";
  if (cookie.httpOnly) line += "; HttpOnly";
  return line;
}

// The page objects of one run, as named items.
struct PageObjects {
  // Every object gets the same context. PageObjects holds the five new objects and releases each
  // one once in its destructor.
  PageObjects(CPageContext& context, CApplicationState& application)
      : request(new CRequestObject(context)), response(new CResponseObject(context)),
        server(new CServerObject(context)), session(new CSessionObject(context)),
        application(new CApplicationObject(context, application)) {}
  ~PageObjects() {
    for (IDispatch* object : {static_cast<IDispatch*>(request), static_cast<IDispatch*>(response),
                              static_cast<IDispatch*>(server), static_cast<IDispatch*>(session),
                              static_cast<IDispatch*>(application)})
      object->Release();
  }
  std::vector<NamedItem> Items() const {
    return {{L"Request", request}, {L"Response", response}, {L"Server", server}, {L"Session", session},
            {L"Application", application}};
  }
  CRequestObject* request;
  CResponseObject* response;
  CServerObject* server;
  CSessionObject* session;
  CApplicationObject* application;
};

// The global file's script: the text of its <script runat="server"> blocks, other lines blank so
// that error lines stay the file's own.
bool LoadGlobalScript(const std::wstring& path, std::wstring* language, std::wstring* script) {
  // A single ReadFile into a 64 KiB buffer, so only the first 65536 bytes of the file are read.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[65536];
  DWORD read = 0;
  BOOL ok = ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
  CloseHandle(file);
  if (!ok) return false;
  std::wstring text;
  if (!Utf8ToWide(std::string(buffer, read), &text)) return false;
  if (text.size() && text[0] == 0xfeff) text.erase(0, 1);
  *language = L"VantraScript";
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find(L"<script", at);
    if (open == std::wstring::npos) break;
    size_t tagEnd = text.find(L'>', open);
    size_t close = tagEnd == std::wstring::npos ? std::wstring::npos : text.find(L"</script>", tagEnd);
    if (close == std::wstring::npos) break;
    // Copies only the newlines from the text before the block's code, so each script line keeps
    // the line number it has in the file.
    for (size_t i = at; i < tagEnd + 1; ++i)
      if (text[i] == L'\n') *script += L'\n';
    std::wstring tag = text.substr(open, tagEnd - open);
    // Only a double-quoted language="..." is recognised, and 10 is the length of that prefix. Each
    // block that names a language overwrites the earlier one, so the last one wins.
    size_t language_at = tag.find(L"language=\"");
    if (language_at != std::wstring::npos) {
      size_t end = tag.find(L'"', language_at + 10);
      if (end != std::wstring::npos) *language = tag.substr(language_at + 10, end - language_at - 10);
    }
    *script += text.substr(tagEnd + 1, close - tagEnd - 1);
    // 9 is the length of "</script>". The scan ends at the first block that has no '>' or no
    // closing tag.
    at = close + 9;
  }
  // False when no block was found or every block was empty; RunGlobalEvent then runs nothing.
  return !script->empty();
}

// The answer for a page whose engine did not stop when interrupted (it goes on running untouched).
CWebResponse AbandonedAnswer(const SiteFile& file, long timeoutSeconds) {
  // Whatever the abandoned page wrote is not used; the client gets only this 500 page.
  std::string error = WideToUtf8(file.path) + ": the page ran longer than Server.ScriptTimeout allows (" +
                      std::to_string(timeoutSeconds) + " s) and its engine did not stop; it was abandoned";
  LogLine("error: " + error);
  CWebResponse response;
  response.SetText(500, "");
  response.SetHeader("Content-Type", "text/html; charset=utf-8");
  std::wstring wideError;
  Utf8ToWide(error, &wideError);
  response.body = "<html><body><h1>Script error</h1><pre>" + WideToUtf8(HtmlEncode(wideError)) + "</pre></body></html>\n";
  return response;
}
}  // namespace

CPageRunner::CPageRunner(const CSiteFiles& files, unsigned scriptThreads)
    : files_(files), scriptThreads_(scriptThreads) {}

// Looks up the cache under the lock but checks file stamps outside it. A cached page is reused
// only while every dependency's stamp still matches; otherwise it is compiled again and the new
// entry replaces the old one.
HRESULT CPageRunner::Compiled(const std::wstring& path, std::shared_ptr<const CompiledPage>* page, std::wstring* error) {
  {
    std::lock_guard<CSlimLock> lock(cacheMutex_);
    auto found = cache_.find(path);
    if (found != cache_.end()) *page = found->second;
  }
  if (*page) {
    bool current = true;
    for (const PageDependency& file : (*page)->files) current = current && FileStamp(file.path) == file.stamp;
    if (current) return S_OK;
  }
  std::shared_ptr<CompiledPage> fresh;
  HRESULT hr = CompilePage(files_, path, &fresh, error);
  if (FAILED(hr)) return hr;
  *page = fresh;
  std::lock_guard<CSlimLock> lock(cacheMutex_);
  cache_[path] = fresh;
  return S_OK;
}

bool CPageRunner::RunPage(CPageContext& context, const CompiledPage& page, std::wstring* error) {
  PageObjects objects(context, application_);
  CScriptRun run;
  // Makes this run the innermost one, so InterruptRun reaches it, and keeps the outer run to
  // restore afterwards.
  CScriptRun* outer = context.SetRun(&run);
  context.pages.push_back(&page);
  run.Run(page.language, page.script, objects.Items());
  context.pages.pop_back();
  context.SetRun(outer);
  if (outer && run.endRequested) outer->endRequested = true;  // End inside an executed page ends all
  const ScriptError& failure = run.Error();
  // Once End was requested, a raised error does not count as a failure.
  if (!failure.raised || run.endRequested) return true;
  *error = page.Where(failure.line) + L": " + failure.message;
  return false;
}

void CPageRunner::RunGlobalEvent(CPageContext& context, const wchar_t* event) {
  std::wstring language, script;
  if (!LoadGlobalScript(files_.Root() + L"\\global.asa", &language, &script)) return;
  PageObjects objects(context, application_);
  CScriptRun run;
  std::vector<NamedItem> items = objects.Items();
  // Application_OnStart sees only the Application object, even though all five were made.
  if (wcscmp(event, L"Application_OnStart") == 0) items = {{L"Application", objects.application}};
  CScriptRun* outer = context.SetRun(&run);
  run.Run(language, script, items);
  // The event function is called only when the script itself ran without an error; the logged line
  // adds one to the engine's line.
  if (!run.Error().raised) run.CallFunction(event);
  context.SetRun(outer);
  if (run.Error().raised)
    LogLine("error: " + WideToUtf8(files_.Root()) + "\\global.asa(" + std::to_string(run.Error().line + 1) +
            "): " + WideToUtf8(run.Error().message));
}

void CPageRunner::StartSession(CPageContext& context) { RunGlobalEvent(context, L"Session_OnStart"); }

void CPageRunner::Run(const std::shared_ptr<const CWebRequest>& request, const SiteFile& file, WebAnswer answer) {
  // The page's own hold on the exchange: a page that is given up may still be running when the
  // connection has long gone on.
  struct PageJob {
    // response is declared before context, so it is built before context keeps a reference to it.
    PageJob(const std::shared_ptr<const CWebRequest>& request, CPageRunner& runner)
        : request(request), context(*request, response, runner) {}
    std::shared_ptr<const CWebRequest> request;
    CWebResponse response;
    CPageContext context;
  };
  auto job = std::make_shared<PageJob>(request, *this);
  job->context.pagePath = file.path;
  // The work holds the job for as long as the interrupt may be called.
  CPageContext* context = &job->context;
  // The last callback is told whether the work finished. If it did, it sends the page's own
  // response; if not, it sends the 500 page, using the timeout as it stands at that moment.
  scriptThreads_.Start([this, job, file] { RunOnScriptThread(job->context, file); },
                       [context] { return context->TimedOut(); }, [context] { context->InterruptRun(); },
                       kInterruptGraceMilliseconds, [job, file, answer](bool finished) {
                         if (finished) return answer(std::move(job->response));
                         answer(AbandonedAnswer(file, job->context.scriptTimeoutSeconds.load()));
                       });
}

void CPageRunner::RunOnScriptThread(CPageContext& context, const SiteFile& file) {
  // Only the first page ever run does Application_OnStart, on its own context; call_once makes
  // pages that arrive at the same time wait until it returns.
  std::call_once(application_.started, [&] { RunGlobalEvent(context, L"Application_OnStart"); });
  std::shared_ptr<const CompiledPage> page;
  std::wstring error;
  // A failed compile skips the run, and error then holds the compiler's message.
  bool ok = SUCCEEDED(Compiled(file.path, &page, &error)) && RunPage(context, *page, &error);
  // Gives back every Application.Lock the page did not unlock, so other pages do not wait on it
  // forever.
  while (context.applicationLocks > 0) {  // a page that ends while holding the lock gives it back
    --context.applicationLocks;
    application_.lock.unlock();
  }
  if (!ok) {
    // A development server shows the fault in the page as well as in the log.
    LogLine("error: " + WideToUtf8(error));
    context.status = 500;
    context.statusText = "Internal Server Error";
    context.contentType = "text/html";
    context.headers.clear();
    // Output that was already flushed stays; everything after it is replaced by the error page.
    context.output.resize(context.flushedBytes);
    context.output += "<html><body><h1>Script error</h1><pre>" + WideToUtf8(HtmlEncode(error)) + "</pre></body></html>\n";
  }
  Finish(context, context.response);
}

void CPageRunner::Finish(CPageContext& context, CWebResponse& response) {
  response.status = context.status;
  response.reason = context.statusText;
  std::string type = context.contentType;
  // "text/html" with charset "utf-8" becomes "text/html; charset=utf-8". A type that already names
  // a charset, or is not text, stays as it is.
  if (!context.charset.empty() && IsTextType(type) && type.find("charset") == std::string::npos)
    type += "; charset=" + context.charset;
  response.SetHeader("Content-Type", type);
  response.SetHeader("Cache-Control", "private");
  for (const WebHeader& header : context.headers) response.AddHeader(header.name.c_str(), header.value);
  for (const ResponseCookie& cookie : context.cookies) response.AddHeader("Set-Cookie", CookieLine(cookie));
  if (context.session) {
    // An abandoned session is dropped from the store, and its cookie is expired with a 1970 date.
    // A new session gets its id cookie. An existing session sends no cookie.
    if (context.session->abandoned) {
      sessions_.Forget(context.session->id);
      response.AddHeader("Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT; HttpOnly");
    } else if (context.sessionIsNew) {
      response.AddHeader("Set-Cookie", std::string(kSessionCookie) + "=" + context.session->id + "; Path=/; HttpOnly");
    }
  }
  response.body = std::move(context.output);
  // Once anything was flushed, the answer goes out chunked.
  response.chunked = context.flushed;
}

bool CPageRunner::MapPath(const std::wstring& pagePath, const std::wstring& url, std::wstring* mapped) const {
  std::wstring base = url;
  for (wchar_t& c : base)
    if (c == L'/') c = L'\\';
  std::wstring joined;
  // "/x" is taken from the site root; anything else is taken from the running page's folder.
  if (!base.empty() && base[0] == L'\\') {
    joined = files_.Root() + base;
  } else {
    size_t slash = pagePath.rfind(L'\\');
    joined = pagePath.substr(0, slash == std::wstring::npos ? 0 : slash) + L"\\" + base;
  }
  wchar_t full[MAX_PATH];
  DWORD length = GetFullPathNameW(joined.c_str(), MAX_PATH, full, nullptr);
  // GetFullPathNameW resolves "." and ".." here. A failure, or a path of MAX_PATH characters or
  // more, is refused.
  if (length == 0 || length >= MAX_PATH) return false;
  *mapped = full;
  while (mapped->size() > files_.Root().size() && mapped->back() == L'\\') mapped->pop_back();
  // Trailing backslashes are cut, but never below the root's length, so "/a/" maps to the root
  // plus "\a". The result must be the root itself or inside it.
  return *mapped == files_.Root() || files_.IsInside(*mapped);
}

HRESULT CPageRunner::Execute(CPageContext& context, const std::wstring& url, std::wstring* error) {
  if (context.pages.size() >= kMaxExecuteDepth) {
    *error = L"Server.Execute nests too deep";
    return E_FAIL;
  }
  // The query part is dropped; the executed page reads the outer request's query.
  std::wstring target = url.substr(0, url.find(L'?'));
  std::wstring mapped, finalPath;
  if (!MapPath(context.pagePath, target, &mapped) || FAILED(files_.ResolveInside(mapped, &finalPath, nullptr))) {
    *error = L"Server.Execute: \"" + url + L"\" is no page of the site";
    return E_FAIL;
  }
  size_t dot = finalPath.rfind(L'.');
  // Only .asp files, in any letter case, can be executed.
  if (dot == std::wstring::npos || _wcsicmp(finalPath.c_str() + dot, L".asp") != 0) {
    *error = L"Server.Execute: \"" + url + L"\" is no page";
    return E_FAIL;
  }
  std::shared_ptr<const CompiledPage> page;
  if (FAILED(Compiled(finalPath, &page, error))) return E_FAIL;
  // pagePath is switched so that MapPath and PATH_TRANSLATED inside the executed page start from
  // its own folder. It is put back whether the run succeeded or failed.
  std::wstring outerPath = context.pagePath;
  context.pagePath = finalPath;
  bool ok = RunPage(context, *page, error);
  context.pagePath = outerPath;
  return ok ? S_OK : E_FAIL;
}
