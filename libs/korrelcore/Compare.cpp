// Three-way comparisons (ordinals 24 and 25) with the file system's case rule.
#include <cwchar>
#include "RStrBlock.h"

namespace {
int CompareNoCase(const wchar_t* a, int aLength, const wchar_t* b, int bLength) {
  // Nulls are ordered here, before CompareStringOrdinal sees them: two nulls are equal and a null
  // sorts first, so a null handle sorts below even an empty literal.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int result = CompareStringOrdinal(a, aLength, b, bLength, TRUE);
  // Maps the results 1, 2, 3 to -1, 0, +1.
  return result - CSTR_EQUAL;  // CSTR_LESS_THAN, CSTR_EQUAL, CSTR_GREATER_THAN are 1, 2, 3
}
}  // namespace

HRESULT RStrCompareLiteral(RStr s, const wchar_t* literal, int* order) {
  if (!order) return E_POINTER;
  const wchar_t* chars = s ? RStrChars(s) : nullptr;
  *order = CompareNoCase(chars, s ? static_cast<int>(RStrLength(s)) : 0, literal,
                         literal ? static_cast<int>(wcslen(literal)) : 0);
  return S_OK;
}

// RStrLength is called on null handles too; it gives 0 for them.
HRESULT RStrCompare(RStr a, RStr b, int* order) {
  if (!order) return E_POINTER;
  *order = CompareNoCase(a ? RStrChars(a) : nullptr, static_cast<int>(RStrLength(a)),
                         b ? RStrChars(b) : nullptr, static_cast<int>(RStrLength(b)));
  return S_OK;
}
