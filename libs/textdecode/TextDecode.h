#pragma once
// File bytes to UTF-16. A byte-order mark decides (UTF-16 LE or BE, UTF-8) and is never part of
// the text; without one, bytes that are well-formed UTF-8 are read as UTF-8 and anything else
// as ANSI.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantra {

enum class TextEncoding : uint8_t { kUtf16Le, kUtf16Be, kUtf8, kAnsi };

struct TextForm {
  TextEncoding encoding;
  size_t markLength;  // bytes of the byte-order mark in front of the text
};

TextForm DetectTextForm(const uint8_t* bytes, size_t count);

// Well-formed: no overlong forms, no encoded surrogates, nothing above U+10FFFF, no sequence cut
// short. Pure ASCII is well-formed.
bool IsWellFormedUtf8(const uint8_t* bytes, size_t count);

// Decodes UTF-8 into `out` (room for `count` units: a byte never makes more than one) in one
// pass that also checks it: the number of units written, or -1 when the bytes are not
// well-formed UTF-8 as IsWellFormedUtf8 says (a sequence cut short at the end included).
long DecodeUtf8Units(const uint8_t* bytes, size_t count, char16_t* out);

// Writes count / 2 UTF-16 units from the bytes in the given order (an odd last byte is left
// out); out may be the same memory as bytes.
void CopyUtf16Units(const uint8_t* bytes, size_t count, bool bigEndian, char16_t* out);

// Converts ANSI bytes; returns false on failure. Each host passes its code page's converter.
typedef bool (*AnsiDecoder)(const uint8_t* bytes, size_t count, std::u16string* out);

// Latin-1, for hosts without code pages (the fuzzer and the benchmark).
bool DecodeLatin1(const uint8_t* bytes, size_t count, std::u16string* out);

// The whole decode for hosts that read into a string. An odd last byte after a UTF-16 mark is
// dropped. Bytes after a UTF-8 mark that are not well-formed go to `malformedUtf8`, or to
// `ansi` when that is null; a null `ansi` means Latin-1.
struct TextDecoders {
  AnsiDecoder ansi;
  AnsiDecoder malformedUtf8;
};
bool DecodeTextBytes(const uint8_t* bytes, size_t count, const TextDecoders& decoders, std::u16string* out);

}  // namespace vantra
