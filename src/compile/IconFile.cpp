#include "IconFile.h"
#include <cstring>

HRESULT ReadIconDirectory(const BYTE* data, UINT32 size, UINT32* count, const ICON_FILE_ENTRY** entries) {
  if (!data || size < kIconHeaderBytes) return E_FAIL;
  WORD idCount;
  memcpy(&idCount, data + 4, sizeof(idCount));
  // In 64 bits: 6 + 16 × 65535 cannot overflow, but the data size may be near 4 GB.
  if (static_cast<UINT64>(kIconHeaderBytes) + 16ull * idCount > size) return E_FAIL;
  *count = idCount;
  *entries = reinterpret_cast<const ICON_FILE_ENTRY*>(data + kIconHeaderBytes);
  return S_OK;
}

HRESULT LocateIconImage(const BYTE* data, UINT32 size, const ICON_FILE_ENTRY& entry, const BYTE** image) {
  // Each field is read whole before the sums, so that an offset near 4 GB cannot wrap around.
  const UINT64 offset = entry.imageOffset, bytes = entry.bytesInRes;
  if (bytes == 0 || offset > size || bytes > size - offset) return kIconBadImage;
  *image = data + offset;
  return S_OK;
}

bool IsPngImage(const BYTE* image, UINT32 size) {
  static const BYTE kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return size >= sizeof(kSignature) && memcmp(image, kSignature, sizeof(kSignature)) == 0;
}
