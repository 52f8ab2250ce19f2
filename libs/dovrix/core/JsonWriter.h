#pragma once
// A document to JSON text in UTF-16.
//
// Both layouts write strings the same way: '"' and '\' escaped, control characters as \b \f \n
// \r \t or \u00XX, lone surrogates as \uXXXX (so that the text converts to UTF-8 and back
// without loss), everything else as it is. Numbers are written with the text they were read
// with; members keep their order.
//
// kJsonCompact: no white space at all.
// kJsonProjectFile: the layout of saved project files, meant to diff cleanly: every member and
// every array element on a line of its own, indented by two spaces per level, "name": value,
// empty containers as {} and [], CR LF line ends, and a CR LF after the last line. The same
// document always gives the same text.
//
// A document nested deeper than kJsonMaxDepth fails with kJsonTooDeep, since the parser would
// refuse the text.
#include <cstddef>

#include "JsonNode.h"

namespace dovrix {

class JsonSink {
 public:
  virtual JsonResult Write(const char16_t* chars, size_t count) = 0;

 protected:
  ~JsonSink() = default;
};

enum class JsonLayout { kJsonCompact, kJsonProjectFile };

JsonResult JsonWrite(const JsonNode* root, JsonLayout layout, JsonSink* sink);

}  // namespace dovrix
