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

void CSiteHandler::Handle(const CWebRequest& request, CWebResponse& response) {
  std::string path = request.Path();
  std::vector<std::string> segments;
  int status = SplitUrlPath(path, &segments);
  SiteFile file;
  if (status == 0) status = files_.Resolve(segments, !path.empty() && path.back() == '/', &file);
  if (status == 301) {
    std::string query = request.Query();
    response.SetText(301, "Moved Permanently\n");
    response.SetHeader("Location", path + "/" + (query.empty() ? "" : "?" + query));
    return;
  }
  if (status != 0) {
    response.SetText(status, StatusText(status));
    if (status == 400) response.close = true;
    return;
  }
  if (file.kind == SiteFileKind::Page) {
    pages_->Run(request, file, response);
    return;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    response.SetText(405, StatusText(405));
    response.SetHeader("Allow", "GET, HEAD");
    return;
  }
  ServeStaticFile(request, file, response);
}
