/*
 * Routes each request: Refused checks the path with SplitUrlPath and the site's file table, and
 * answers errors, slash redirects and refused methods itself. Handle then hands pages to the page
 * runner and serves static files. A file no larger than the cached-content limit is served at once
 * on the calling thread. A larger one goes to the worker pool, with the request, file and answer
 * captured by value so they outlive Handle.
 */
#include "SiteHandler.h"

#include "PageRunner.h"
#include "StaticFiles.h"
#include "UrlPath.h"

namespace {
const char* StatusText(int status) {
  switch (status) {
    case 400: return "Bad Request\n";
    case 403: return "Forbidden\n";
    case 404: return "Not Found\n";
    case 405: return "Method Not Allowed\n";
    case 414: return "URI Too Long\n";
    default: return "Error\n";
  }
}
}  // namespace

bool CSiteHandler::Refused(const CWebRequest& request, CWebResponse& response, SiteFile* file) {
  std::string path = request.Path();
  std::vector<std::string> segments;
  int status = SplitUrlPath(path, &segments);
  // Resolve is told whether the path ended in '/'.
  if (status == 0) status = files_.Resolve(segments, !path.empty() && path.back() == '/', file);
  // A 301 is answered with the same path plus '/', keeping the query: /docs?x=1 goes to
  // /docs/?x=1.
  if (status == 301) {
    std::string query = request.Query();
    response.SetText(301, "Moved Permanently\n");
    response.SetHeader("Location", path + "/" + (query.empty() ? "" : "?" + query));
    return true;
  }
  if (status != 0) {
    response.SetText(status, StatusText(status));
    // A malformed target also closes the connection after the answer.
    if (status == 400) response.close = true;
    return true;
  }
  if (file->kind == SiteFileKind::Static && request.method != "GET" && request.method != "HEAD") {
    response.SetText(405, StatusText(405));
    response.SetHeader("Allow", "GET, HEAD");
    return true;
  }
  return false;
}

void CSiteHandler::Handle(const std::shared_ptr<const CWebRequest>& request, WebAnswer answer) {
  SiteFile file;
  CWebResponse response;
  if (Refused(*request, response, &file)) return answer(std::move(response));
  if (file.kind == SiteFileKind::Page) return pages_->Run(request, file, std::move(answer));
  // A large file is read on a worker, so that one download does not hold up the other connections
  // of this thread.
  if (file.size <= CFileContents::kMaxFileBytes) {
    ServeStaticFile(*request, file, contents_, response);
    return answer(std::move(response));
  }
  workers_.Post([this, request, file, answer] {
    CWebResponse response;
    ServeStaticFile(*request, file, contents_, response);
    answer(std::move(response));
  });
}
