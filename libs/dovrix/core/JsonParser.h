#pragma once
// Strict JSON text (RFC 8259) in UTF-16 to a document.
//
// - Any value may stand at the top level; only white space (space, tab, CR, LF) may follow it.
// - Refused: trailing commas, comments, single quotes, leading zeros, NaN and Infinity, a '+'
//   sign, unescaped control characters (below U+0020) in strings, unknown escapes, truncated
//   text, nesting deeper than kJsonMaxDepth (kJsonTooDeep). Syntax errors give kJsonSyntax.
// - Every \uXXXX escape gives that UTF-16 code unit, so an escaped surrogate pair is the pair.
//   Lone surrogates, escaped or not, are kept as they are: the text is UTF-16 and the document
//   holds it unchanged (the writer escapes them so that they survive a round trip through UTF-8).
// - A name repeated within one object is read as JavaScript's JSON.parse reads it: the object
//   keeps one member of that name, at the place of its first occurrence, with the value of its
//   last. RFC 8259 allows repeated names, and hand-edited or merged files have them.
// - Numbers keep their text exactly.
#include <cstddef>

#include "JsonNode.h"

namespace dovrix {

// root receives the document with one reference for the caller; null on failure.
JsonResult JsonParse(const char16_t* text, size_t length, JsonNode** root);

}  // namespace dovrix
