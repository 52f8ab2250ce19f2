/*
 * Turns file bytes into UTF-16. DetectTextForm picks the form from a byte order mark or, without
 * one, from whether the bytes are well-formed UTF-8. DecodeTextBytes then copies UTF-16 units,
 * decodes UTF-8 or hands the bytes to the caller's ANSI decoder, with Latin-1 when none is given.
 * Marked UTF-8 that is not well formed goes to the malformedUtf8 decoder, or else the ANSI path.
 */
#include "TextDecode.h"
#include <cstring>

namespace vantra {

namespace {

// A null decoder means each byte becomes the code point of the same value.
bool DecodeAnsi(AnsiDecoder ansi, const uint8_t* bytes, size_t count, std::u16string* out) {
  return ansi ? ansi(bytes, count, out) : DecodeLatin1(bytes, count, out);
}

}  // namespace

bool IsWellFormedUtf8(const uint8_t* bytes, size_t count) {
  size_t i = 0;
  while (i < count) {
    uint8_t lead = bytes[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t trail;
    // Only the first continuation byte has a range that depends on the lead; the later ones always
    // lie in 80 to BF.
    uint8_t low = 0x80, high = 0xBF;  // the allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      trail = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      trail = 2;
      if (lead == 0xE0) low = 0xA0;         // shorter forms are overlong
      else if (lead == 0xED) high = 0x9F;   // D800-DFFF are surrogates, never characters
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      trail = 3;
      if (lead == 0xF0) low = 0x90;
      else if (lead == 0xF4) high = 0x8F;   // nothing above U+10FFFF
    } else {
      return false;  // a stray continuation byte, an overlong C0/C1 lead, or F5-FF
    }
    // Compares against the bytes left after the lead, so the trail bytes are never read past the
    // end.
    if (count - i - 1 < trail) return false;
    if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
    for (size_t k = 2; k <= trail; ++k)
      if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
    i += trail + 1;
  }
  return true;
}

// Each input byte yields at most one output unit, and four bytes give two, so `out` needs room for
// `count` units. Returns the number of units written, or -1 at an invalid sequence.
long DecodeUtf8Units(const uint8_t* bytes, size_t count, char16_t* out) {
  size_t i = 0;
  long made = 0;
  while (i < count) {
    // Runs of ASCII, eight bytes at a time.
    while (count - i >= 8) {
      uint64_t eight;
      memcpy(&eight, bytes + i, 8);
      // Any set high bit among the eight bytes ends the fast path at that block.
      if (eight & 0x8080808080808080ull) break;
      for (int k = 0; k < 8; ++k) out[made + k] = bytes[i + k];
      made += 8;
      i += 8;
    }
    if (i >= count) break;
    uint8_t b = bytes[i];
    if (b < 0x80) {
      out[made++] = b;
      ++i;
      continue;
    }
    size_t left = count - i;
    auto tail = [&](size_t k) { return k < left && (bytes[i + k] & 0xC0) == 0x80; };
    if (b >= 0xC2 && b <= 0xDF && tail(1)) {
      out[made++] = static_cast<char16_t>(((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F));
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF && tail(1) && tail(2) && (b != 0xE0 || bytes[i + 1] >= 0xA0) &&
               (b != 0xED || bytes[i + 1] <= 0x9F)) {
      out[made++] = static_cast<char16_t>(((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F));
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4 && tail(1) && tail(2) && tail(3) && (b != 0xF0 || bytes[i + 1] >= 0x90) &&
               (b != 0xF4 || bytes[i + 1] <= 0x8F)) {
      uint32_t code = ((b & 0x07u) << 18) | ((bytes[i + 1] & 0x3Fu) << 12) | ((bytes[i + 2] & 0x3Fu) << 6) |
                   (bytes[i + 3] & 0x3Fu);
      // Splits into a surrogate pair: U+10000 leaves 0, giving D800 DC00, and U+10FFFF leaves
      // FFFFF, giving DBFF DFFF.
      code -= 0x10000;
      out[made++] = static_cast<char16_t>(0xD800 + (code >> 10));
      out[made++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
      i += 4;
    } else {
      return -1;
    }
  }
  return made;
}

TextForm DetectTextForm(const uint8_t* b, size_t n) {
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return {TextEncoding::kUtf16Le, 2};
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return {TextEncoding::kUtf16Be, 2};
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return {TextEncoding::kUtf8, 3};
  // ANSI text with accents almost never forms valid multi-byte sequences, while reading UTF-8 as
  // ANSI would garble every such character and the next save would write the garbled form back.
  return {IsWellFormedUtf8(b, n) ? TextEncoding::kUtf8 : TextEncoding::kAnsi, 0};
}

void CopyUtf16Units(const uint8_t* bytes, size_t count, bool bigEndian, char16_t* out) {
  // An odd trailing byte is ignored.
  size_t units = count / 2;
  for (size_t i = 0; i < units; ++i) {
    uint8_t first = bytes[2 * i], second = bytes[2 * i + 1];
    // Big-endian puts the first byte in the high half.
    out[i] = bigEndian ? static_cast<char16_t>(first << 8 | second) : static_cast<char16_t>(second << 8 | first);
  }
}

bool DecodeLatin1(const uint8_t* bytes, size_t count, std::u16string* out) {
  out->assign(count, u'\0');
  for (size_t i = 0; i < count; ++i) (*out)[i] = bytes[i];
  return true;
}

bool DecodeTextBytes(const uint8_t* bytes, size_t count, const TextDecoders& decoders, std::u16string* out) {
  TextForm form = DetectTextForm(bytes, count);
  const uint8_t* text = bytes + form.markLength;
  size_t length = count - form.markLength;
  switch (form.encoding) {
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      out->resize(length / 2);
      CopyUtf16Units(text, length, form.encoding == TextEncoding::kUtf16Be, &(*out)[0]);
      return true;
    case TextEncoding::kUtf8:
      // Unmarked bytes were already checked by DetectTextForm, so only marked text is checked
      // here.
      if (form.markLength && !IsWellFormedUtf8(text, length))
        return DecodeAnsi(decoders.malformedUtf8 ? decoders.malformedUtf8 : decoders.ansi, text, length, out);
      out->resize(length);
      // The buffer is sized for the worst case and then cut to the number of units made.
      out->resize(static_cast<size_t>(DecodeUtf8Units(text, length, &(*out)[0])));
      return true;
    case TextEncoding::kAnsi:
      break;
  }
  return DecodeAnsi(decoders.ansi, text, length, out);
}

}  // namespace vantra
