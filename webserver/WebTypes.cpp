/*
 * Implements the request and response helpers. Header lookups scan the list in order and compare
 * names without case. The target splits at its first '?' into path and query.
 */
#include "WebTypes.h"

#include <strings.h>

namespace {
const WebHeader* Find(const std::vector<WebHeader>& headers, const char* name) {
  for (const WebHeader& header : headers)
    if (strcasecmp(header.name.c_str(), name) == 0) return &header;
  return nullptr;
}
}  // namespace

const std::string* CWebRequest::Header(const char* name) const {
  const WebHeader* header = Find(headers, name);
  return header ? &header->value : nullptr;
}

std::string CWebRequest::Path() const {
  size_t query = target.find('?');
  return query == std::string::npos ? target : target.substr(0, query);
}

std::string CWebRequest::Query() const {
  size_t query = target.find('?');
  // For /a?b?c the path is /a and the query is b?c.
  return query == std::string::npos ? std::string() : target.substr(query + 1);
}

void CWebResponse::SetHeader(const char* name, const std::string& value) {
  for (WebHeader& header : headers) {
    // Only the first header of that name is replaced; later ones added by AddHeader stay.
    if (strcasecmp(header.name.c_str(), name) == 0) {
      header.value = value;
      return;
    }
  }
  headers.push_back({name, value});
}

void CWebResponse::AddHeader(const char* name, const std::string& value) { headers.push_back({name, value}); }

const std::string* CWebResponse::Header(const char* name) const {
  const WebHeader* header = Find(headers, name);
  return header ? &header->value : nullptr;
}

void CWebResponse::SetText(int code, const std::string& text) {
  status = code;
  // Clearing reason makes the status's standard text be sent.
  reason.clear();
  body = text;
  SetHeader("Content-Type", "text/plain; charset=utf-8");
}
