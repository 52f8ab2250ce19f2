#pragma once
#include <windows.h>

// The layout of a .ico file as the program reads it: a 6-byte header, then one 16-byte entry per
// image, each naming where its image lies in the file. All fields little-endian.
#pragma pack(push, 1)
struct ICON_FILE_ENTRY {
  BYTE width;   // 0 stands for 256
  BYTE height;  // 0 stands for 256
  BYTE colorCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInRes;
  DWORD imageOffset;  // from the start of the file
};
#pragma pack(pop)
static_assert(sizeof(ICON_FILE_ENTRY) == 16, "a .ico directory entry is 16 bytes");

constexpr UINT32 kIconHeaderBytes = 6;
// A malformed image: its bytes or its header do not lie inside the icon data.
constexpr HRESULT kIconBadImage = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The directory of `size` bytes of .ico data: E_FAIL when the header or the directory does not
// fit. *count may be 0; *entries points into the data (unaligned).
HRESULT ReadIconDirectory(const BYTE* data, UINT32 size, UINT32* count, const ICON_FILE_ENTRY** entries);

// Checks that the image of `entry` lies inside the data and is not empty (kIconBadImage if not),
// and gives its bytes.
HRESULT LocateIconImage(const BYTE* data, UINT32 size, const ICON_FILE_ENTRY& entry, const BYTE** image);

// True when the image is stored as PNG (it starts with the PNG signature) rather than as a bitmap.
bool IsPngImage(const BYTE* image, UINT32 size);
