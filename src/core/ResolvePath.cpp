#include "ResolvePath.h"
#include <cstdlib>
#include <cstring>
#include "HResult.h"

namespace {
// The result under construction, in a buffer sized by the caller's rule.
struct PathBuilder {
  wchar_t* text;
  int capacity;  // characters, terminator included
  int length = 0;
  bool overflow = false;

  void Append(wchar_t c) {
    if (length + 1 < capacity) text[length] = c;
    else overflow = true;
    ++length;
  }
  bool EndsWithSeparator() const { return length > 0 && !overflow && text[length - 1] == L'\\'; }

  // Cuts the result just after the backslash that has exactly `levels` backslashes after it,
  // scanning from the last character down to index `lowest`. False when there is none.
  bool Climb(int levels, int lowest) {
    if (overflow) return false;
    int after = 0;
    for (int i = length - 1; i >= lowest; --i) {
      if (text[i] != L'\\') continue;
      if (after == levels) {
        length = i + 1;
        return true;
      }
      ++after;
    }
    return false;
  }
};

HRESULT Copy(const wchar_t* source, int length, wchar_t** result, int* resultLength) {
  wchar_t* copy = static_cast<wchar_t*>(malloc((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
  if (!copy) return E_OUTOFMEMORY;
  if (length) memcpy(copy, source, length * sizeof(wchar_t));
  copy[length] = 0;
  *result = copy;
  if (resultLength) *resultLength = length;
  return S_OK;
}

void AppendRelative(PathBuilder& out, const wchar_t* relative, int relativeLength) {
  wchar_t previous = 0;  // none at the start
  bool runOpen = false;
  int extraDots = 0;  // dots in the open run beyond the first
  for (int i = 0; i < relativeLength; ++i) {
    wchar_t c = relative[i];
    bool ordinaryPreviousIsSeparator = previous == L'\\';
    if (c == L'.') {
      if (runOpen) ++extraDots;
      else if (i == 0 || previous == L'\\') { runOpen = true; extraDots = 0; }
      else out.Append(c);
      previous = c;
      continue;
    }
    if (runOpen) {
      runOpen = false;
      if (extraDots == 0) {
        previous = c;
        if (c == L'\\') continue;  // a "." segment disappears
        out.Append(L'.');          // a name that begins with a dot keeps it
        ordinaryPreviousIsSeparator = false;
      } else if (out.Climb(extraDots, 2)) {
        ordinaryPreviousIsSeparator = true;
      } else {
        // The climb would pass the start: the result stays as it is.
        if (c == L'\\') {
          if (!out.EndsWithSeparator()) out.Append(L'\\');
        } else {
          out.Append(c);
        }
        previous = c;
        continue;
      }
    }
    // Ordinary rule: doubled separators collapse.
    if (!(c == L'\\' && ordinaryPreviousIsSeparator)) out.Append(c);
    previous = c;
  }
  if (runOpen) {
    if (extraDots > 0) out.Climb(extraDots, 0);
    if (out.length > 1 && out.EndsWithSeparator()) --out.length;
  }
}
}  // namespace

HRESULT ResolvePath(const wchar_t* base, int baseLength, const wchar_t* relative, int relativeLength,
                    wchar_t** result, int* resultLength) {
  if (!result) return E_POINTER;
  *result = nullptr;
  if (!base || baseLength < 2 || relativeLength < 0 || (relativeLength && !relative)) return E_INVALIDARG;
  if (relativeLength >= 2 && relative[1] == L':') return Copy(relative, relativeLength, result, resultLength);

  int capacity = baseLength + relativeLength + 2;
  wchar_t* buffer = static_cast<wchar_t*>(malloc(static_cast<size_t>(capacity) * sizeof(wchar_t)));
  if (!buffer) return E_OUTOFMEMORY;
  PathBuilder out{buffer, capacity};

  if (relativeLength >= 1 && relative[0] == L'\\') {
    if ((relativeLength >= 2 && relative[1] == L'\\') || base[1] != L':') {
      free(buffer);
      return Copy(relative, relativeLength, result, resultLength);
    }
    out.Append(base[0]);
    out.Append(L':');
    for (int i = 0; i < relativeLength; ++i) out.Append(relative[i]);
  } else {
    for (int i = 0; i < baseLength; ++i) out.Append(base[i]);
    if (base[baseLength - 1] != L'\\' && relativeLength > 0) out.Append(L'\\');
    AppendRelative(out, relative, relativeLength);
  }

  if (out.overflow || out.length + 1 > capacity) {
    free(buffer);
    return kBufferTooSmall;
  }
  buffer[out.length] = 0;
  *result = buffer;
  if (resultLength) *resultLength = out.length;
  return S_OK;
}
