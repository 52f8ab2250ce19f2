// Formatting of RStrFormat (ordinal 16) and KcFormatToBufferV (ordinal 51).
#include <cstdint>
#include <cstring>
#include <cwchar>
#include "HResult.h"
#include "RStrBlock.h"

namespace {

// Collects formatted characters: counts them always, stores them while they fit.
struct Sink {
  // A null buffer with capacity 0 only measures: Put never stores, yet length still counts.
  wchar_t* buffer;
  size_t capacity;  // characters available for text (terminator excluded)
  // Characters produced so far, including those that found no room, so it may exceed capacity.
  size_t length;
  // Set once a character found no room; KcFormatToBufferV then fails instead of returning cut
  // text.
  bool overflow;

  void Put(wchar_t c) {
    if (length < capacity) buffer[length] = c;
    else overflow = true;
    ++length;
  }
  void Repeat(wchar_t c, size_t n) {
    while (n--) Put(c);
  }
};

struct Spec {
  bool left = false, zero = false, plus = false, space = false, alternate = false;
  int width = 0;
  int precision = -1;
  int size = 0;  // 0 int, 1 long long, 2 pointer-sized, -1 short/narrow
};

// Right-aligns by default, left with '-'; the '0' flag plays no part here. Narrow bytes are
// widened by value (0xE9 becomes U+00E9), not through a code page.
void PutPadded(Sink& sink, const Spec& spec, size_t length, const wchar_t* wide, const char* narrow) {
  size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
  if (!spec.left) sink.Repeat(L' ', pad);
  for (size_t i = 0; i < length; ++i)
    sink.Put(wide ? wide[i] : static_cast<wchar_t>(static_cast<unsigned char>(narrow[i])));
  if (spec.left) sink.Repeat(L' ', pad);
}

// A precision cuts the text to that many characters; a null pointer prints "(null)", cut and
// padded the same way.
void PutWide(Sink& sink, const Spec& spec, const wchar_t* text, size_t length) {
  if (!text) {
    text = L"(null)";
    length = 6;
  }
  if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < length) length = spec.precision;
  PutPadded(sink, spec, length, text, nullptr);
}

// Digits are produced last first; digits[24] holds the 22 octal digits of the largest 64-bit
// value. Output order is spaces, sign, "0x", zero padding, precision zeros, digits.
void PutNumber(Sink& sink, const Spec& spec, uint64_t magnitude, bool negative, unsigned base, bool upper) {
  wchar_t digits[24];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[n++] = static_cast<wchar_t>(set[magnitude % base]);
    magnitude /= base;
  } while (magnitude);
  // As in printf, precision 0 prints no digits for the value 0.
  if (spec.precision == 0 && n == 1 && digits[0] == L'0') n = 0;
  int zeros = spec.precision > n ? spec.precision - n : 0;
  wchar_t sign = negative ? L'-' : spec.plus ? L'+' : spec.space ? L' ' : 0;
  const wchar_t* prefix = spec.alternate && base == 16 ? (upper ? L"0X" : L"0x") : L"";
  size_t prefixLength = wcslen(prefix);
  size_t body = n + zeros + (sign ? 1 : 0) + prefixLength;
  size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > body ? spec.width - body : 0;
  // '0' pads only when there is no '-' and no precision. For %#010x of 255 the body is 2 digits
  // plus "0x", so pad 6 gives "0x000000ff"; %+.3d of 5 gives "+005".
  bool zeroPad = spec.zero && !spec.left && spec.precision < 0;
  if (!spec.left && !zeroPad) sink.Repeat(L' ', pad);
  if (sign) sink.Put(sign);
  for (size_t i = 0; i < prefixLength; ++i) sink.Put(prefix[i]);
  if (zeroPad) sink.Repeat(L'0', pad);
  sink.Repeat(L'0', zeros);
  while (n) sink.Put(digits[--n]);
  if (spec.left) sink.Repeat(L' ', pad);
}

// Reads the directive after '%'; returns the position after it, or null for a malformed one.
const wchar_t* FormatOne(Sink& sink, const wchar_t* p, va_list& args) {
  Spec spec;
  for (;; ++p) {
    if (*p == L'-') spec.left = true;
    else if (*p == L'0') spec.zero = true;
    else if (*p == L'+') spec.plus = true;
    else if (*p == L' ') spec.space = true;
    else if (*p == L'#') spec.alternate = true;
    else break;
  }
  if (*p == L'*') {
    spec.width = va_arg(args, int);
    // A negative '*' width means '-' with its magnitude. A negative '*' precision stays negative
    // and acts as none, since every test is precision >= 0.
    if (spec.width < 0) { spec.left = true; spec.width = -spec.width; }
    ++p;
  } else {
    while (*p >= L'0' && *p <= L'9') spec.width = spec.width * 10 + (*p++ - L'0');
  }
  if (*p == L'.') {
    ++p;
    spec.precision = 0;
    if (*p == L'*') {
      spec.precision = va_arg(args, int);
      ++p;
    } else {
      while (*p >= L'0' && *p <= L'9') spec.precision = spec.precision * 10 + (*p++ - L'0');
    }
  }
  if (*p == L'l' && p[1] == L'l') { spec.size = 1; p += 2; }
  else if (*p == L'I' && p[1] == L'6' && p[2] == L'4') { spec.size = 1; p += 3; }
  else if (*p == L'I' && p[1] == L'3' && p[2] == L'2') { p += 3; }
  else if (*p == L'z' || *p == L'I') { spec.size = 2; ++p; }
  else if (*p == L'l' || *p == L'w') { ++p; }
  else if (*p == L'h') { spec.size = -1; ++p; }

  switch (*p) {
    case L'%':
      sink.Put(L'%');
      break;
    case L'c': {
      // A wchar_t argument is promoted to int when passed, so it is read as int and narrowed back.
      wchar_t c = static_cast<wchar_t>(va_arg(args, int));
      PutPadded(sink, spec, 1, &c, nullptr);
      break;
    }
    case L's':
      if (spec.size == -1) {
        const char* text = va_arg(args, const char*);
        if (!text) { PutWide(sink, spec, nullptr, 0); break; }
        size_t length = strlen(text);
        if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < length) length = spec.precision;
        PutPadded(sink, spec, length, nullptr, text);
      } else {
        const wchar_t* text = va_arg(args, const wchar_t*);
        PutWide(sink, spec, text, text ? wcslen(text) : 0);
      }
      break;
    case L'r': {
      RStr s = va_arg(args, RStr);
      if (!s) PutWide(sink, spec, L"", 0);
      else PutWide(sink, spec, RStrChars(s), RStrLength(s));
      break;
    }
    case L'd':
    case L'i': {
      // The argument is read at the size its prefix names, so the cursor stays in step with what
      // the caller passed.
      int64_t v = spec.size == 1 ? va_arg(args, long long)
                : spec.size == 2 ? static_cast<int64_t>(va_arg(args, intptr_t))
                                 : static_cast<int64_t>(va_arg(args, int));
      if (spec.size == -1) v = static_cast<short>(v);
      // Negating in unsigned keeps INT64_MIN defined: its magnitude 2^63 fits uint64_t.
      uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      PutNumber(sink, spec, magnitude, v < 0, 10, false);
      break;
    }
    case L'u':
    case L'x':
    case L'X':
    case L'o': {
      uint64_t v = spec.size == 1 ? va_arg(args, unsigned long long)
                 : spec.size == 2 ? static_cast<uint64_t>(va_arg(args, uintptr_t))
                                  : static_cast<uint64_t>(va_arg(args, unsigned int));
      if (spec.size == -1) v = static_cast<unsigned short>(v);
      unsigned base = *p == L'u' ? 10 : *p == L'o' ? 8 : 16;
      PutNumber(sink, spec, v, false, base, *p == L'X');
      break;
    }
    case L'p': {
      Spec pointer = spec;
      // A pointer always prints as 16 upper-case hex digits, zero-filled.
      pointer.precision = 16;
      PutNumber(sink, pointer, static_cast<uint64_t>(va_arg(args, uintptr_t)), false, 16, true);
      break;
    }
    default:
      // Any other letter, including the terminator after a trailing '%', makes the whole format
      // invalid.
      return nullptr;
  }
  // p is at the conversion letter; the caller resumes after it.
  return p + 1;
}

HRESULT FormatInto(Sink& sink, const wchar_t* format, va_list args) {
  va_list cursor;
  // Directives advance a copy, so the caller's args still start at the first argument; RStrFormat
  // relies on this to read the same arguments twice.
  va_copy(cursor, args);
  HRESULT hr = S_OK;
  for (const wchar_t* p = format; *p;) {
    if (*p != L'%') {
      sink.Put(*p++);
      continue;
    }
    p = FormatOne(sink, p + 1, cursor);
    if (!p) {
      hr = E_INVALIDARG;
      break;
    }
  }
  va_end(cursor);
  return hr;
}
}  // namespace

HRESULT KcFormatToBufferV(wchar_t* buffer, size_t capacity, int reserved, const wchar_t* format, va_list args) {
  if (!buffer || !format || reserved != 0) return E_INVALIDARG;
  // One character is kept for the terminator.
  if (capacity == 0) return kBufferTooSmall;
  Sink sink{buffer, capacity - 1, 0, false};
  HRESULT hr = FormatInto(sink, format, args);
  if (FAILED(hr) || sink.overflow) {
    // On any failure the buffer holds an empty string, never partial text.
    buffer[0] = 0;
    return FAILED(hr) ? hr : kBufferTooSmall;
  }
  buffer[sink.length] = 0;
  return S_OK;
}

HRESULT RStrFormat(RStr* out, const wchar_t* format, ...) {
  if (!out) return E_POINTER;
  *out = 0;
  if (!format) return E_INVALIDARG;
  va_list args;
  va_start(args, format);
  // Two passes: the first counts characters with no buffer, and the second formats into a string
  // allocated at exactly that length.
  Sink measure{nullptr, 0, 0, false};
  HRESULT hr = FormatInto(measure, format, args);
  // As in the code page conversions, a length above 0x7FFFFFFF is refused before the cast to
  // unsigned int.
  if (SUCCEEDED(hr) && measure.length > 0x7FFFFFFF) hr = HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  if (SUCCEEDED(hr)) {
    void* chars = nullptr;
    hr = AllocateCounted(static_cast<unsigned int>(measure.length), sizeof(wchar_t), out, &chars);
    if (SUCCEEDED(hr)) {
      Sink sink{static_cast<wchar_t*>(chars), measure.length, 0, false};
      hr = FormatInto(sink, format, args);
      if (FAILED(hr)) {
        // The half-filled string is released and *out cleared, so a failure returns no handle.
        RStrRelease(*out);
        *out = 0;
      }
    }
  }
  va_end(args);
  return hr;
}
