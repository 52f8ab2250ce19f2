#pragma once
// Where the language core reports errors: the compiler passes them on to the caller's status
// callback, the definition finder ignores them.
#include <cstdint>
#include <string>

namespace vantra {

class DiagSink {
 public:
  virtual ~DiagSink() = default;
  // fileIndex indexes the program's files; line counts from 1 (0: no line).
  virtual void Error(uint32_t fileIndex, uint32_t line, const std::u16string& message) = 0;
  // True once the caller wants no more errors: the parser and compiler then stop early.
  virtual bool Stopped() const { return false; }
};

// Builds messages from ASCII text and UTF-16 pieces.
std::u16string Msg(const char* ascii);
std::u16string& Append(std::u16string& s, const char* ascii);
std::u16string Quote(const char16_t* text, uint32_t length);  // 'text'

}  // namespace vantra
