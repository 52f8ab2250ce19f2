// The request path's first check, in-process: what is refused before any file is opened.
#include <gtest/gtest.h>

#include "UrlPath.h"

namespace {
// Status 0 means the path was accepted; any other value is the HTTP status SplitUrlPath returns.
struct PATH_CASE {
  const char* path;
  int status;
  const char* joined;  // the segments joined with '|' when the status is 0
};

TEST(UrlPathTest, SplitsDecodesAndRefuses) {
  // Escapes are decoded once, so "%252e" becomes the name "%2e", not a dot; traversal,
  // backslashes, drive colons, stream suffixes, control bytes and bad escapes give 400, while
  // trailing dots or spaces, short names and device names give 404.
  const PATH_CASE cases[] = {
      {"/", 0, ""},
      {"/a/b.txt", 0, "a|b.txt"},
      {"//a///b/./c", 0, "a|b|c"},
      {"/a%20b/%C3%A9.txt", 0, "a b|\xC3\xA9.txt"},
      {"/100%25.txt", 0, "100%.txt"},  // decoded once: a literal percent stays a name
      {"/%252e%252e", 0, "%2e%2e"},
      {"/a/../b", 400, nullptr},
      {"/%2e%2e/b", 400, nullptr},
      {"/a%2f..%2fb", 400, nullptr},
      {"/a%5cb", 400, nullptr},
      {"/a\\b", 400, nullptr},
      {"/c:/x", 400, nullptr},
      {"/a.asp::$DATA", 400, nullptr},
      {"/a%00b", 400, nullptr},
      {"/a%0d%0ab", 400, nullptr},
      {"/a%zz", 400, nullptr},
      {"/a%4", 400, nullptr},
      {"a/b", 400, nullptr},
      {"", 400, nullptr},
      {"/x*", 400, nullptr},
      {"/page.asp.", 404, nullptr},
      {"/page.asp%20", 404, nullptr},
      {"/PAGEAS~1.ASP", 404, nullptr},
      {"/con", 404, nullptr},
      {"/CON.txt", 404, nullptr},
      {"/sub/nul", 404, nullptr},
      {"/com1.asp", 404, nullptr},
      {"/LPT9", 404, nullptr},
      {"/conin$", 404, nullptr},
      {"/console.txt", 0, "console.txt"},
      {"/com10", 0, "com10"},
      {"/a~b", 0, "a~b"},
  };
  // Segments are compared joined with '|': "//a///b/./c" gives "a|b|c" because empty and "."
  // segments are dropped; for refused paths only the status is checked.
  for (const PATH_CASE& c : cases) {
    std::vector<std::string> segments;
    EXPECT_EQ(SplitUrlPath(c.path, &segments), c.status) << c.path;
    if (c.status == 0) {
      std::string joined;
      for (const std::string& segment : segments) joined += (joined.empty() ? "" : "|") + segment;
      EXPECT_EQ(joined, c.joined) << c.path;
    }
  }
}
}  // namespace
