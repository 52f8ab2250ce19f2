#pragma once
// Writes JSON text (UTF-8) member by member; the commas are its business.
#include <cstdint>
#include <string>

namespace vantra {

class CJsonOut {
 public:
  CJsonOut& Open() { return Put('{', false); }
  CJsonOut& Close() { text_ += '}'; comma_ = true; return *this; }
  CJsonOut& OpenArray() { return Put('[', false); }
  CJsonOut& CloseArray() { text_ += ']'; comma_ = true; return *this; }
  CJsonOut& Key(const char* name);
  CJsonOut& Str(const std::u16string& text);
  CJsonOut& Str(const char* ascii);
  CJsonOut& Int(int64_t value);
  CJsonOut& Bool(bool value);
  // Text that is JSON already (a body made by another writer).
  CJsonOut& Raw(const std::string& json) {
    Separate();
    text_ += json;
    comma_ = true;
    return *this;
  }
  const std::string& Text() const { return text_; }

 private:
  CJsonOut& Put(char c, bool comma) {
    Separate();
    text_ += c;
    comma_ = comma;
    return *this;
  }
  void Separate() {
    if (comma_) text_ += ',';
    comma_ = false;
  }
  std::string text_;
  bool comma_ = false;
};

}  // namespace vantra
