/*
 * Turns source file bytes into UTF-16 text. DecodeSourceBytes picks the encoding: a UTF-16
 * byte-order mark is read directly as little- or big-endian, a UTF-8 mark sends the rest to
 * DecodeUtf8, and unmarked bytes are tried as strict UTF-8 first. When UTF-8 fails, the bytes go
 * through the caller's ANSI converter, or through DecodeLatin1 when no converter is given.
 */
#include "TextDecode.h"

namespace vantra {

namespace {

// Appends the UTF-8 text as UTF-16; false at the first malformed sequence.
bool DecodeUtf8(const uint8_t* b, size_t n, std::u16string* out) {
  // The output is cleared first, so the result never carries earlier text.
  out->clear();
  out->reserve(n);
  size_t i = 0;
  while (i < n) {
    uint32_t c = b[i];
    if (c < 0x80) {
      out->push_back(static_cast<char16_t>(c));
      ++i;
      continue;
    }
    unsigned extra;
    uint32_t min;
    // The lead byte gives the number of continuation bytes and the smallest code point that length
    // may encode; a stray continuation byte or a 0xF8 and higher lead is rejected.
    if ((c & 0xE0) == 0xC0) { extra = 1; c &= 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; c &= 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; c &= 0x07; min = 0x10000; }
    else return false;
    // The last continuation byte sits at i + extra, so it must come before n; a sequence cut off
    // at the end of the input fails.
    if (i + extra >= n) return false;
    for (unsigned k = 1; k <= extra; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (b[i + k] & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and encoded surrogate halves are all rejected. For
    // example, C0 80 builds 0, which is below its minimum of 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    // Code points above the BMP become a surrogate pair. U+1F600 minus 0x10000 is 0xF600, which
    // gives 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(c));
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace

// Each byte becomes the code unit of the same value, so this decoder cannot fail.
bool DecodeLatin1(const uint8_t* bytes, size_t count, std::u16string* out) {
  out->assign(count, u'\0');
  for (size_t i = 0; i < count; ++i) (*out)[i] = bytes[i];
  return true;
}

bool DecodeSourceBytes(const uint8_t* b, size_t n, AnsiDecoder ansi, std::u16string* out) {
  if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    bool little = b[0] == 0xFF;
    // The mark's two bytes are skipped. For example, FF FE 41 00 gives one unit, 0x0041.
    size_t units = (n - 2) / 2;
    out->resize(units);
    for (size_t i = 0; i < units; ++i) {
      uint8_t lo = b[2 + 2 * i + (little ? 0 : 1)], hi = b[2 + 2 * i + (little ? 1 : 0)];
      (*out)[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    return true;  // an odd last byte cannot be part of the text
  }
  // Text behind a UTF-8 mark that is not valid UTF-8 falls back like unmarked text, with the mark
  // still skipped.
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return DecodeUtf8(b + 3, n - 3, out) || (ansi ? ansi(b + 3, n - 3, out) : DecodeLatin1(b + 3, n - 3, out));
  if (DecodeUtf8(b, n, out)) return true;
  return ansi ? ansi(b, n, out) : DecodeLatin1(b, n, out);
}

}  // namespace vantra
