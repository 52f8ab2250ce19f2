#include "DialogFields.h"
#include "HResult.h"

HRESULT ReadDialogField(HWND dialog, int id, RStr* text) {
  if (!text) return E_INVALIDARG;
  *text = 0;
  HWND field = GetDlgItem(dialog, id);
  if (!field) return HResultFromLastError();
  int length = GetWindowTextLengthW(field);
  if (length < 0) length = 0;
  wchar_t* chars = nullptr;
  HRESULT hr = RStrNewBuffer(static_cast<unsigned int>(length), text, &chars);
  if (FAILED(hr)) return hr;
  int copied = length ? GetWindowTextW(field, chars, length + 1) : 0;
  if (copied < length) {
    // The field shrank in between: keep the string's length and its terminator consistent.
    for (int i = copied; i < length; ++i) chars[i] = L'\0';
  }
  return S_OK;
}

void WipeAndRelease(RStr* secret) {
  if (!secret || !*secret) return;
  unsigned int length = RStrLength(*secret);
  // The one reference is ours: the characters are written in place before they go back to
  // the heap.
  if (*secret & 1) SecureZeroMemory(const_cast<wchar_t*>(RStrChars(*secret)), length * sizeof(wchar_t));
  RStrRelease(*secret);
  *secret = 0;
}
