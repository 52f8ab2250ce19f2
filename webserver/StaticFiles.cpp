/*
 * Serves one static file. It builds an entity tag from the file's modification time and size and
 * sets ETag and Last-Modified. It answers 304 when the request's validators match. Otherwise it
 * copies the cached bytes into a 200, with a content type chosen from the file name.
 */
#include "StaticFiles.h"

#include <cstdio>

#include "ContentTypes.h"
#include "HttpDate.h"

namespace {
std::string EntityTag(const SiteFile& file) {
  char tag[48];
  // Both numbers are written in hex and quoted: a file modified at 0x1a2b with 300 bytes gets
  // "1a2b-12c".
  snprintf(tag, sizeof(tag), "\"%llx-%llx\"", file.modified, file.size);
  return tag;
}

// If-None-Match compares weakly: a W/ prefix on either side does not matter for GET.
bool TagListMatches(const std::string& list, const std::string& tag) {
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    start = end + 1;
    size_t first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    // Trims blanks from both ends; an item of blanks only was skipped above.
    item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
    if (item == "*") return true;
    if (item.compare(0, 2, "W/") == 0) item = item.substr(2);
    if (item == tag) return true;
  }
  return false;
}

bool NotModified(const CWebRequest& request, const SiteFile& file, const std::string& tag) {
  // When both are sent, If-None-Match decides.
  if (const std::string* match = request.Header("If-None-Match")) return TagListMatches(*match, tag);
  unsigned long long since = 0;
  if (const std::string* date = request.Header("If-Modified-Since"))
    return ParseHttpDate(*date, &since) && file.modified <= since;
  return false;
}

}  // namespace

void ServeStaticFile(const CWebRequest& request, const SiteFile& file, CFileContents& contents, CWebResponse& response) {
  std::string tag = EntityTag(file);
  response.SetHeader("ETag", tag);
  response.SetHeader("Last-Modified", FormatHttpDate(file.modified));
  if (NotModified(request, file, tag)) {
    response.status = 304;
    return;
  }
  std::shared_ptr<const std::string> bytes = contents.Get(file);
  // Null means the file cannot be read now, and that is answered as 404.
  if (!bytes) {
    response.SetText(404, "Not Found\n");
    return;
  }
  response.body = *bytes;
  response.status = 200;
  response.SetHeader("Content-Type", ContentTypeForName(file.path));
}
