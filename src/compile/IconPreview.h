#pragma once
#include <windows.h>

// The size at which an image stored as PNG is previewed: such images are usually 256 pixels,
// which would cover the dialog.
constexpr int kPngPreviewSize = 32;

// Makes the preview of a .ico file held in `size` bytes: the image whose width and height bytes
// lie nearest to 32 (the first on a tie). E_FAIL when the header or the directory does not fit,
// 0x80070490 for no images, 0x8007000D when the image, or what its header describes, does not
// lie inside the data. The caller destroys the icon.
HRESULT CreateIconPreview(const BYTE* data, UINT32 size, HICON* icon);
