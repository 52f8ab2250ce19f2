#include "CStreamSink.h"

dovrix::JsonResult CStreamSink::Write(const char16_t* chars, size_t count) {
  // The writer hands over at most a buffer at a time, far below the stream's 32-bit limit.
  const auto* bytes = reinterpret_cast<const BYTE*>(chars);
  size_t left = count * 2;
  while (left) {
    ULONG piece = left > 0x40000000 ? 0x40000000 : static_cast<ULONG>(left);
    ULONG written = 0;
    HRESULT hr = stream_->Write(bytes, piece, &written);
    if (FAILED(hr)) return hr;
    // A stream that takes less than it was given would silently cut the document.
    if (written != piece) return DVX_E_SHORT_WRITE;
    bytes += piece;
    left -= piece;
  }
  return S_OK;
}
