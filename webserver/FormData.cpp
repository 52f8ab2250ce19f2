/*
 * Parses request data into ordered name-value pairs: url-encoded text split on '&', Cookie headers
 * split on ';', and multipart bodies split on their boundary, with names taken from each part's
 * Content-Disposition. Duplicate names are all kept, in the order met.
 */
#include "FormData.h"

#include <strings.h>

#include "UrlPath.h"

namespace {
// Strips blanks and tabs at both ends; all-blank text gives an empty string.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// name="value" inside a Content-Disposition header.
bool DispositionParameter(const std::string& header, const char* name, std::string* value) {
  std::string key = std::string(name) + "=\"";
  size_t at = 0;
  while ((at = header.find(key, at)) != std::string::npos) {
    // The match must start the header or follow a blank or ';', so a search for name skips the
    // tail of filename="...".
    if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';') {
      size_t end = header.find('"', at + key.size());
      if (end == std::string::npos) return false;
      *value = header.substr(at + key.size(), end - at - key.size());
      return true;
    }
    at += key.size();
  }
  return false;
}
}  // namespace

FormValues ParseUrlEncoded(const std::string& text) {
  FormValues values;
  size_t at = 0;
  // The <= lets the text after the last '&' be taken; empty pairs, as from "a&&b" or a trailing
  // '&', are skipped.
  while (at <= text.size()) {
    size_t end = text.find('&', at);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(at, end - at);
    at = end + 1;
    if (pair.empty()) continue;
    size_t equals = pair.find('=');
    // A pair without '=' gets an empty value: "flag&x=1" yields flag with "" and x with "1".
    std::string name = pair.substr(0, equals), value = equals == std::string::npos ? "" : pair.substr(equals + 1);
    std::string decodedName, decodedValue;
    if (!PercentDecode(name, true, &decodedName)) decodedName = name;
    if (!PercentDecode(value, true, &decodedValue)) decodedValue = value;
    values.push_back({decodedName, decodedValue});
  }
  return values;
}

FormValues ParseCookieHeader(const std::string& header) {
  FormValues values;
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string pair = Trim(header.substr(at, end - at));
    at = end + 1;
    size_t equals = pair.find('=');
    // Pieces without '=' or with an empty name are dropped.
    if (pair.empty() || equals == 0 || equals == std::string::npos) continue;
    std::string value = Trim(pair.substr(equals + 1)), decoded;
    // A value in double quotes loses them before decoding.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (!PercentDecode(value, false, &decoded)) decoded = value;
    values.push_back({Trim(pair.substr(0, equals)), decoded});
  }
  return values;
}

std::string MultipartBoundary(const std::string& contentType) {
  // 19 and 9 are the lengths of the literals compared.
  if (strncasecmp(contentType.c_str(), "multipart/form-data", 19) != 0) return std::string();
  size_t at = contentType.find("boundary=");
  if (at == std::string::npos) return std::string();
  std::string boundary = contentType.substr(at + 9);
  size_t end = boundary.find(';');
  if (end != std::string::npos) boundary = boundary.substr(0, end);
  boundary = Trim(boundary);
  if (boundary.size() >= 2 && boundary.front() == '"' && boundary.back() == '"')
    boundary = boundary.substr(1, boundary.size() - 2);
  // A boundary over 70 characters, the limit MIME sets, is rejected.
  return boundary.size() <= 70 ? boundary : std::string();
}

bool ParseMultipart(const std::string& body, const std::string& boundary, FormValues* values) {
  if (boundary.empty()) return false;
  const std::string delimiter = "--" + boundary;
  // Example with boundary B: the body "--B", CRLF, a Content-Disposition head with name="a", a
  // blank line, "hi", CRLF, "--B--" finds the delimiter at 0, takes "hi" up to the next CRLF and
  // delimiter, moves to that delimiter and stops at its "--".
  size_t at = body.find(delimiter);
  if (at == std::string::npos) return false;
  for (;;) {
    at += delimiter.size();
    if (body.compare(at, 2, "--") == 0) return true;  // the closing delimiter
    if (body.compare(at, 2, "\r\n") != 0) return false;
    at += 2;
    size_t headEnd = body.find("\r\n\r\n", at);
    if (headEnd == std::string::npos) return false;
    std::string head = body.substr(at, headEnd - at);
    size_t next = body.find("\r\n" + delimiter, headEnd + 4);
    if (next == std::string::npos) return false;
    std::string content = body.substr(headEnd + 4, next - headEnd - 4);
    // Reset for each part, so a part without a name is dropped rather than taking the previous
    // part's name.
    std::string name, fileName;
    size_t line = 0;
    while (line < head.size()) {
      size_t end = head.find("\r\n", line);
      if (end == std::string::npos) end = head.size();
      std::string header = head.substr(line, end - line);
      line = end + 2;
      if (strncasecmp(header.c_str(), "content-disposition:", 20) != 0) continue;
      DispositionParameter(header, "name", &name);
      if (DispositionParameter(header, "filename", &fileName)) values->push_back({name + ".FileName", fileName});
    }
    if (!name.empty()) values->push_back({name, content});
    // Skips the CRLF so that at points at the next delimiter again.
    at = next + 2;
  }
}
