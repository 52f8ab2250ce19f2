// Binary-to-text encoding (ordinals 61 and 66) and the readable rendering of bytes (ordinal 62).
#include <cstdint>
#include "RStrBlock.h"

namespace {
// Indexed by a 6-bit value; ValueOf is its inverse and gives -1 for '=' and for any other byte.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Writes all of `bytes`; a stream that takes fewer bytes than offered is a failure.
HRESULT WriteAll(ISequentialStream* stream, const void* bytes, ULONG count) {
  ULONG written = 0;
  HRESULT hr = stream->Write(bytes, count, &written);
  if (SUCCEEDED(hr) && written != count) hr = STG_E_MEDIUMFULL;
  return hr;
}

// Output is buffered in blocks so that large inputs make few stream calls.
struct BlockWriter {
  // The stream is borrowed: the writer neither AddRefs nor releases it.
  ISequentialStream* stream;
  char block[4096] = {};
  ULONG used = 0;
  // Counts every character accepted into the block, flushed or not, and is what the callers
  // report; 64 bits, so adding cannot wrap.
  uint64_t total = 0;
  HRESULT hr = S_OK;

  void Put(const char* text, ULONG n) {
    // Once a flush fails, hr stays failed and the remaining characters are dropped.
    for (ULONG i = 0; i < n && SUCCEEDED(hr); ++i) {
      if (used == sizeof(block)) Flush();
      block[used++] = text[i];
      ++total;
    }
  }
  void Put(char c) { Put(&c, 1); }
  HRESULT Flush() {
    if (SUCCEEDED(hr) && used) hr = WriteAll(stream, block, used);
    // used is cleared even after a failed write, so the same block is not sent again.
    used = 0;
    return hr;
  }
};
}  // namespace

HRESULT KcEncodeBytes(const void* bytes, unsigned int count, ISequentialStream* stream, unsigned int* written) {
  if (!stream || (count && !bytes)) return E_INVALIDARG;
  // Four characters for each started group of three bytes must fit the unsigned count reported.
  // Count 0xFFFFFFFF gives 0x55555555 * 4 = 0x155555554 and is refused.
  if (static_cast<uint64_t>(count + 2ull) / 3 * 4 > 0xFFFFFFFFull) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
  const unsigned char* in = static_cast<const unsigned char*>(bytes);
  BlockWriter out{stream};
  for (unsigned int i = 0; i < count; i += 3) {
    unsigned int rest = count - i;
    // Missing bytes of the last group read as zeros. For "Ma": v = 0x4D6100, whose sextets 19, 22
    // and 4 give "TWE", and one '=' takes the place of the absent third byte.
    uint32_t v = in[i] << 16 | (rest > 1 ? in[i + 1] << 8 : 0) | (rest > 2 ? in[i + 2] : 0);
    char quad[4] = {kAlphabet[v >> 18 & 63], kAlphabet[v >> 12 & 63],
                    rest > 1 ? kAlphabet[v >> 6 & 63] : '=', rest > 2 ? kAlphabet[v & 63] : '='};
    out.Put(quad, 4);
  }
  HRESULT hr = out.Flush();
  if (SUCCEEDED(hr) && written) *written = static_cast<unsigned int>(out.total);
  return hr;
}

HRESULT KcDecodeBytes(const char* text, unsigned int length, ISequentialStream* stream, unsigned int* decoded) {
  if (!stream || (length && !text)) return E_INVALIDARG;
  if (length % 4) return E_INVALIDARG;
  // Validate everything first, so that a bad text writes nothing.
  for (unsigned int i = 0; i < length; ++i) {
    // A '=' counts as padding only in the last place, or in the second-last when the last is '='
    // too, so "AB=C" and "A===" fail here.
    bool padding = text[i] == '=' && i >= length - 2 && (i == length - 1 || text[length - 1] == '=');
    if (ValueOf(text[i]) < 0 && !padding) return E_INVALIDARG;
  }
  BlockWriter out{stream};
  for (unsigned int i = 0; i < length; i += 4) {
    // After validation only c and d can be -1, and c only when d is as well. "TWE=" gives v =
    // 0x4D6100 and two bytes, 0x4D and 0x61.
    int a = ValueOf(text[i]), b = ValueOf(text[i + 1]);
    int c = ValueOf(text[i + 2]), d = ValueOf(text[i + 3]);
    if (b < 0) return E_INVALIDARG;  // '=' can only stand in the last two places
    uint32_t v = a << 18 | b << 12 | (c < 0 ? 0 : c << 6) | (d < 0 ? 0 : d);
    out.Put(static_cast<char>(v >> 16));
    if (c >= 0) out.Put(static_cast<char>(v >> 8 & 0xFF));
    if (d >= 0) out.Put(static_cast<char>(v & 0xFF));
  }
  HRESULT hr = out.Flush();
  if (SUCCEEDED(hr) && decoded) *decoded = static_cast<unsigned int>(out.total);
  return hr;
}

HRESULT KcRenderBody(const void* bytes, unsigned int count, ISequentialStream* stream, unsigned int* length) {
  if (!stream || (count && !bytes)) return E_INVALIDARG;
  const unsigned char* in = static_cast<const unsigned char*>(bytes);
  const char* hex = "0123456789ABCDEF";
  BlockWriter out{stream};
  // Each line is 8 hex digits of offset, two spaces, and 16 columns of three characters with an
  // extra space after the eighth. Then come a space, up to 16 printable characters and CR LF: at
  // most 78 characters, within text[96].
  for (unsigned int line = 0; line < count; line += 16) {
    char text[96];
    int n = 0;
    for (int shift = 28; shift >= 0; shift -= 4) text[n++] = hex[line >> shift & 15];
    text[n++] = ' ';
    text[n++] = ' ';
    for (unsigned int i = 0; i < 16; ++i) {
      // Columns past the end of the data stay blank, so the character column of a short last line
      // lines up with the lines above.
      if (line + i < count) {
        text[n++] = hex[in[line + i] >> 4];
        text[n++] = hex[in[line + i] & 15];
      } else {
        text[n++] = ' ';
        text[n++] = ' ';
      }
      text[n++] = ' ';
      if (i == 7) text[n++] = ' ';
    }
    text[n++] = ' ';
    for (unsigned int i = 0; i < 16 && line + i < count; ++i) {
      unsigned char c = in[line + i];
      text[n++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
    text[n++] = '\r';
    text[n++] = '\n';
    out.Put(text, static_cast<ULONG>(n));
  }
  HRESULT hr = out.Flush();
  if (SUCCEEDED(hr) && length) *length = static_cast<unsigned int>(out.total);
  return hr;
}
