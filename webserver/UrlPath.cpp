#include "UrlPath.h"

#include <strings.h>

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Names Windows opens as devices in any folder, with or without an extension.
bool IsDeviceName(const std::string& segment) {
  std::string base = segment.substr(0, segment.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
  for (const char* device : kDevices)
    if (strcasecmp(base.c_str(), device) == 0) return true;
  if (base.size() == 4 && (strncasecmp(base.c_str(), "com", 3) == 0 || strncasecmp(base.c_str(), "lpt", 3) == 0))
    return (base[3] >= '0' && base[3] <= '9');
  return false;
}

// A segment that Windows would open under another name: trailing dots and blanks are stripped by
// the file system (page.asp. opens page.asp), and "x~1" may be the short name of a longer one.
bool IsAliasName(const std::string& segment) {
  char last = segment.back();
  if (last == '.' || last == ' ') return true;
  size_t tilde = segment.find('~');
  return tilde != std::string::npos && tilde + 1 < segment.size() && segment[tilde + 1] >= '0' &&
         segment[tilde + 1] <= '9';
}
}  // namespace

bool PercentDecode(const std::string& text, bool plusIsSpace, std::string* decoded) {
  decoded->clear();
  decoded->reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      decoded->push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      decoded->push_back(' ');
    } else {
      decoded->push_back(c);
    }
  }
  return true;
}

int SplitUrlPath(const std::string& path, std::vector<std::string>* segments) {
  segments->clear();
  if (path.empty() || path[0] != '/') return 400;  // absolute-form and authority-form targets
  std::string decoded;
  if (!PercentDecode(path, false, &decoded)) return 400;
  size_t start = 1;
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos) end = decoded.size();
    std::string segment = decoded.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return 400;
    for (unsigned char c : segment) {
      // Backslashes would be separators and ':' a drive or a stream name to Windows.
      if (c < 0x20 || c == 0x7f || c == '\\' || c == ':' || c == '<' || c == '>' || c == '"' || c == '|' ||
          c == '?' || c == '*')
        return 400;
    }
    if (IsDeviceName(segment) || IsAliasName(segment)) return 404;
    segments->push_back(segment);
  }
  return 0;
}
