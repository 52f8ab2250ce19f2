#pragma once
// Source bytes to UTF-16: a byte-order mark decides (UTF-16 LE/BE, UTF-8); without one, text
// that is valid UTF-8 is read as UTF-8 and anything else through the ANSI converter.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantra {

// Converts ANSI bytes; returns false on failure. The DLL passes the code page's converter.
typedef bool (*AnsiDecoder)(const uint8_t* bytes, size_t count, std::u16string* out);

bool DecodeSourceBytes(const uint8_t* bytes, size_t count, AnsiDecoder ansi, std::u16string* out);

// Latin-1, for hosts without code pages (the fuzzer and the benchmark).
bool DecodeLatin1(const uint8_t* bytes, size_t count, std::u16string* out);

}  // namespace vantra
