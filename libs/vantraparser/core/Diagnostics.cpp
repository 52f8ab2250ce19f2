#include "Diagnostics.h"

namespace vantra {

std::u16string& Append(std::u16string& s, const char* ascii) {
  while (*ascii) s.push_back(static_cast<char16_t>(static_cast<unsigned char>(*ascii++)));
  return s;
}

std::u16string Msg(const char* ascii) {
  std::u16string s;
  return Append(s, ascii);
}

std::u16string Quote(const char16_t* text, uint32_t length) {
  std::u16string s(u"'");
  // Messages stay one line long even for a name cut from broken text.
  if (length > 64) length = 64;
  s.append(text, length);
  s.push_back(u'\'');
  return s;
}

}  // namespace vantra
