#include "IconPreview.h"
#include <cstdlib>
#include <cstring>
#include "HResult.h"
#include "IconFile.h"
#include "PngIcon.h"

namespace {
UINT32 Distance(const ICON_FILE_ENTRY& entry) {
  // On the raw bytes: 0, which stands for 256, counts as 0.
  return static_cast<UINT32>(abs(static_cast<int>(entry.height) - 32) + abs(static_cast<int>(entry.width) - 32));
}

// What the bitmap's header says the image needs: header, palette, colour bits and mask.
HRESULT MeasureBitmap(const BITMAPINFOHEADER& header, UINT32 available, UINT64* needed) {
  const LONG width = header.biWidth, height = header.biHeight >> 1;
  const WORD bits = header.biBitCount;
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > available) return kIconBadImage;
  if (width < 1 || width > 256 || height < 1 || height > 256 || header.biCompression != BI_RGB) return kIconBadImage;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kIconBadImage;
  UINT64 colours = 0;
  if (bits <= 8) {
    if (header.biClrUsed > (1u << bits)) return kIconBadImage;
    colours = header.biClrUsed ? header.biClrUsed : (1u << bits);
  }
  const UINT64 colourRow = ((static_cast<UINT64>(width) * bits + 31) / 32) * 4;
  const UINT64 maskRow = ((static_cast<UINT64>(width) + 31) / 32) * 4;
  *needed = header.biSize + colours * sizeof(RGBQUAD) + (colourRow + maskRow) * static_cast<UINT64>(height);
  return S_OK;
}

// Checks a bitmap image against what its header says it holds, and gives the byte count to
// create the icon from: the header's own, or the image's size when an uncompressed bitmap
// leaves biSizeImage 0.
HRESULT CheckBitmap(const BYTE* image, UINT32 available, BITMAPINFOHEADER* header, UINT64* count) {
  if (available < sizeof(*header)) return kIconBadImage;
  memcpy(header, image, sizeof(*header));
  UINT64 needed = 0;
  HRESULT hr = MeasureBitmap(*header, available, &needed);
  if (FAILED(hr)) return hr;
  if (needed > available) return kIconBadImage;
  *count = header->biSizeImage ? static_cast<UINT64>(header->biSizeImage) + sizeof(*header) : available;
  return *count > available ? kIconBadImage : S_OK;
}

// The signature, then the IHDR chunk: length, type, 13 bytes of data, checksum.
HRESULT CheckPng(const BYTE* image, UINT32 available) {
  constexpr UINT32 kHeaderChunkEnd = 8 + 4 + 4 + 13 + 4;
  return available < kHeaderChunkEnd || memcmp(image + 12, "IHDR", 4) != 0 ? kIconBadImage : S_OK;
}

// Every image, not only the one shown: the program is written with all of them, and one that
// does not read would make every compile fail.
HRESULT CheckEveryImage(const BYTE* data, UINT32 size, const ICON_FILE_ENTRY* entries, UINT32 count) {
  for (UINT32 i = 0; i < count; ++i) {
    ICON_FILE_ENTRY entry;
    memcpy(&entry, &entries[i], sizeof(entry));
    const BYTE* image = nullptr;
    HRESULT hr = LocateIconImage(data, size, entry, &image);
    if (SUCCEEDED(hr) && IsPngImage(image, entry.bytesInRes)) {
      hr = CheckPng(image, entry.bytesInRes);
    } else if (SUCCEEDED(hr)) {
      BITMAPINFOHEADER header;
      UINT64 bytes = 0;
      hr = CheckBitmap(image, entry.bytesInRes, &header, &bytes);
    }
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CreateFromBitmap(const BYTE* image, UINT32 available, HICON* icon) {
  BITMAPINFOHEADER header;
  UINT64 count = 0;
  HRESULT hr = CheckBitmap(image, available, &header, &count);
  if (FAILED(hr)) return hr;
  SetLastError(0);
  *icon = CreateIconFromResourceEx(const_cast<BYTE*>(image), static_cast<DWORD>(count), TRUE, 0x00030000,
                                   header.biWidth, header.biHeight >> 1, LR_DEFAULTCOLOR);
  return *icon ? S_OK : HResultFromLastError();
}

HRESULT CreateFromPng(const BYTE* image, UINT32 available, HICON* icon) {
  HRESULT hr = CheckPng(image, available);
  return FAILED(hr) ? hr : CreateIconFromPng(image, available, kPngPreviewSize, icon);
}
}  // namespace

HRESULT CreateIconPreview(const BYTE* data, UINT32 size, HICON* icon) {
  if (!icon) return E_POINTER;
  *icon = nullptr;
  UINT32 count = 0;
  const ICON_FILE_ENTRY* entries = nullptr;
  HRESULT hr = ReadIconDirectory(data, size, &count, &entries);
  if (FAILED(hr)) return hr;
  if (count == 0) return kNotFound;
  hr = CheckEveryImage(data, size, entries, count);
  if (FAILED(hr)) return hr;
  UINT32 best = 0;
  for (UINT32 i = 1; i < count; ++i)
    if (Distance(entries[i]) < Distance(entries[best])) best = i;
  ICON_FILE_ENTRY entry;
  memcpy(&entry, &entries[best], sizeof(entry));
  const BYTE* image = nullptr;
  hr = LocateIconImage(data, size, entry, &image);
  if (FAILED(hr)) return hr;
  if (IsPngImage(image, entry.bytesInRes)) return CreateFromPng(image, entry.bytesInRes, icon);
  return CreateFromBitmap(image, entry.bytesInRes, icon);
}
