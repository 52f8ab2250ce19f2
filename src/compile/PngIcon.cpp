/*
 * Makes a size × size icon from PNG bytes. It first asks CreateIconFromResourceEx to read the
 * bytes as an icon image. When that yields no icon, GDI+ decodes the bytes from a memory stream
 * and draws them, bicubically scaled, into a 32-bit ARGB bitmap of the requested size. That bitmap
 * is then turned into the HICON.
 */
#include "PngIcon.h"
#include <shlwapi.h>
#include <objidl.h>
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>
#include "HResult.h"

namespace {
HRESULT DecodeWithGdiPlus(const BYTE* png, UINT32 bytes, int size, HICON* icon) {
  IStream* stream = SHCreateMemStream(png, bytes);
  if (!stream) return E_OUTOFMEMORY;
  HRESULT hr = E_FAIL;
  Gdiplus::Bitmap* decoded = Gdiplus::Bitmap::FromStream(stream);
  if (decoded && decoded->GetLastStatus() == Gdiplus::Ok) {
    // The scaling is done here, so GetHICON already returns the requested size.
    Gdiplus::Bitmap scaled(size, size, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&scaled);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    if (graphics.DrawImage(decoded, 0, 0, size, size) == Gdiplus::Ok && scaled.GetHICON(icon) == Gdiplus::Ok && *icon)
      hr = S_OK;
  }
  // The decoded bitmap and the stream are freed on success and failure alike.
  delete decoded;
  stream->Release();
  return hr;
}
}  // namespace

HRESULT CreateIconFromPng(const BYTE* png, UINT32 bytes, int size, HICON* icon) {
  *icon = nullptr;
  SetLastError(0);
  *icon = CreateIconFromResourceEx(const_cast<BYTE*>(png), bytes, TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR);
  if (*icon) return S_OK;
  // Windows reads PNG images here; Wine 8 does not, so GDI+ decodes them there.
  return DecodeWithGdiPlus(png, bytes, size, icon);
}
