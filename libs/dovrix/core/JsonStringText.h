#pragma once
// The characters of a JSON string in the text: checked, and decoded from their escapes.
#include <cstddef>

#include "JsonResult.h"

namespace dovrix {

struct JsonStringSpan {
  const char16_t* close;  // the closing quote
  size_t decoded;         // characters once the escapes are decoded
  bool escaped;           // whether the text has any escape
};

// Reads the string that starts at `text` (just past its opening quote) in one pass, decoding
// it into [out, outEnd). kJsonOk with *span filled, kJsonSyntax for text that is not a string,
// kJsonFalse when the string does not fit in the room given (nothing is known then).
// Characters beyond the decoded ones, up to outEnd, may be overwritten.
JsonResult JsonDecodeStringInto(const char16_t* text, const char16_t* end, char16_t* out, char16_t* outEnd,
                                JsonStringSpan* span);

// The same in two steps, for any length: JsonMeasureString checks the string and finds its
// closing quote (span->decoded is then the raw length, an upper bound); JsonDecodeString
// decodes the checked text [text, close) into `out` and returns the characters written.
JsonResult JsonMeasureString(const char16_t* text, const char16_t* end, JsonStringSpan* span);
size_t JsonDecodeString(const char16_t* text, const char16_t* close, char16_t* out);

}  // namespace dovrix
