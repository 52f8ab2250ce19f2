/*
 * Freestanding text routines that share no state; each works on caller buffers or terminated
 * strings and reports through an HRESULT or a -1, 0 or 1 order.
 */
#include "TextHelpers.h"
#include <cstdarg>
#include "HResult.h"
#include "KorrelCore.h"

HRESULT FormatToBuffer(wchar_t* buffer, size_t capacity, int reserved, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  HRESULT hr = KcFormatToBufferV(buffer, capacity, reserved, format, args);
  va_end(args);
  return hr;
}

HRESULT FormatDecimal(unsigned int value, wchar_t* buffer) {
  constexpr int kMaxDigits = 15;
  int n = 0;
  do {
    if (n == kMaxDigits) return kBufferTooSmall;
    // Digits come out least significant first and are reversed below: 1203 gives "3021", then
    // "1203".
    buffer[n++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value);
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    wchar_t t = buffer[i];
    buffer[i] = buffer[j];
    buffer[j] = t;
  }
  buffer[n] = 0;
  return S_OK;
}

int CompareTextNoCase(const wchar_t* a, const wchar_t* b) {
  for (;; ++a, ++b) {
    unsigned ca = static_cast<unsigned short>(*a), cb = static_cast<unsigned short>(*b);
    // Only letters fold, so '_' (95) still sorts after 'a', which compares as 'A' (65).
    if (ca >= 'a' && ca <= 'z') ca -= 'a' - 'A';
    if (cb >= 'a' && cb <= 'z') cb -= 'a' - 'A';
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}
