/*
 * Appends JSON text to one UTF-8 string; comma_ records that a complete value was just written, so
 * Separate puts a comma before the next one. Open, Key("a"), Int(1), Key("b") gives {"a":1,"b":.
 */
#include "JsonOut.h"

#include "Vm.h"

namespace vantra {

CJsonOut& CJsonOut::Key(const char* name) {
  Str(name);
  text_ += ':';
  // The value after the colon takes no comma.
  comma_ = false;
  return *this;
}

CJsonOut& CJsonOut::Str(const std::u16string& text) {
  Separate();
  text_ += '"';
  std::string utf8 = Narrow(text);
  static const char hex[] = "0123456789abcdef";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': text_ += "\\\""; break;
      case '\\': text_ += "\\\\"; break;
      case '\n': text_ += "\\n"; break;
      case '\r': text_ += "\\r"; break;
      case '\t': text_ += "\\t"; break;
      default:
        if (c < 0x20) {
          text_ += "\\u00";
          text_ += hex[c >> 4];
          text_ += hex[c & 15];
        } else {
          text_ += char(c);
        }
    }
  }
  text_ += '"';
  comma_ = true;
  return *this;
}

CJsonOut& CJsonOut::Str(const char* ascii) { return Str(Widen(ascii)); }

CJsonOut& CJsonOut::Int(int64_t value) {
  Separate();
  text_ += std::to_string(value);
  comma_ = true;
  return *this;
}

CJsonOut& CJsonOut::Bool(bool value) {
  Separate();
  text_ += value ? "true" : "false";
  comma_ = true;
  return *this;
}

}  // namespace vantra
