#pragma once
// The first, portable check of a request's path: percent-decoding (exactly once) and the rules
// that keep a path inside the served folder and away from names Windows treats specially.
#include <string>
#include <vector>

// Splits the path part of a request target into decoded segments ("." and empty ones dropped).
// Returns 0 when the path may name a file under the root, or the HTTP status to answer: 400 for a
// malformed or escaping path, 404 for a name that must never reach the file system.
int SplitUrlPath(const std::string& path, std::vector<std::string>* segments);

// Decodes %XX escapes (and '+' as a blank when plusIsSpace); false on a malformed escape.
bool PercentDecode(const std::string& text, bool plusIsSpace, std::string* decoded);
