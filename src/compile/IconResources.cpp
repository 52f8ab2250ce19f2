/*
 * Turns a .ico file held in memory into Win32 icon resources inside an open resource update.
 * WriteIconResources reads the file's directory and checks the image count and the id range. It
 * then copies the entries to the heap so they can be reordered, and passes them to WriteSorted.
 * WriteSorted first confirms that every image lies inside the data, then sorts the images by
 * width. It writes each image as an RT_ICON numbered from idBase + 1 while it builds the group
 * directory in a memory stream, and writes that directory last as RT_GROUP_ICON.
 */
#include "IconResources.h"
#include <cstdlib>
#include <cstring>
#include "HResult.h"
#include "IconFile.h"
#include "SortElements.h"

namespace {
#pragma pack(push, 1)
// The 6-byte head of an RT_GROUP_ICON resource; the packing keeps the layout byte-exact.
struct GROUP_ICON_HEADER {
  WORD reserved;
  WORD type;
  WORD count;
};
// Matches the file's directory entry except for its last field: a 16-bit RT_ICON id where the file
// entry holds an image offset.
struct GROUP_ICON_ENTRY {
  BYTE width;
  BYTE height;
  BYTE colorCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInRes;
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GROUP_ICON_HEADER) == 6 && sizeof(GROUP_ICON_ENTRY) == 14, "packed group directory");

// A 256-pixel image stores its width as 0 and so sorts first.
int CompareWidth(const void* first, const void* second, void*) {
  // Both widths are bytes widened to int, so the difference cannot overflow: widths 0 and 32 give
  // -32.
  return static_cast<int>(static_cast<const ICON_FILE_ENTRY*>(first)->width) -
         static_cast<int>(static_cast<const ICON_FILE_ENTRY*>(second)->width);
}

HRESULT UpdateIcon(HANDLE update, LPCWSTR type, WORD name, const void* data, DWORD bytes) {
  // Clears the thread's last error so that an error read after a failed UpdateResourceW comes from
  // this call.
  SetLastError(0);
  if (!UpdateResourceW(update, type, MAKEINTRESOURCEW(name), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                       const_cast<void*>(data), bytes))
    return HResultFromLastError();
  return S_OK;
}

HRESULT WriteSorted(HANDLE update, const BYTE* data, UINT32 size, ICON_FILE_ENTRY* entries, UINT32 count,
                    WORD groupName, unsigned int idBase) {
  // Every image is checked before the first is written: a file that lies about one image is
  // refused as a whole.
  for (UINT32 i = 0; i < count; ++i) {
    const BYTE* image;
    HRESULT hr = LocateIconImage(data, size, entries[i], &image);
    if (FAILED(hr)) return hr;
  }
  // Each entry written below takes its id from its place after this sort.
  if (count > 1) SortElements(entries, count, sizeof(ICON_FILE_ENTRY), CompareWidth);

  CMemoryStream group;
  // Reserved 0 and type 1; the count fits in a WORD because the caller keeps idBase + count at or
  // below 0xFFFF.
  GROUP_ICON_HEADER header = {0, 1, static_cast<WORD>(count)};
  ULONG written = 0;
  HRESULT hr = group.Write(&header, sizeof(header), &written);
  if (FAILED(hr)) return hr;
  BYTE* space = nullptr;
  hr = group.AppendSpace(count * static_cast<UINT32>(sizeof(GROUP_ICON_ENTRY)), &space);
  if (FAILED(hr)) return hr;
  for (UINT32 i = 0; i < count; ++i) {
    const ICON_FILE_ENTRY& from = entries[i];
    GROUP_ICON_ENTRY to = {from.width, from.height, from.colorCount, from.reserved, from.planes,
                           from.bitCount,  from.bytesInRes, static_cast<WORD>(idBase + 1 + i)};
    // Entry i lands 14 × i bytes after the 6-byte header.
    memcpy(space + i * sizeof(GROUP_ICON_ENTRY), &to, sizeof(to));
    // The bytes come from the file at imageOffset for bytesInRes, the range checked by the first
    // loop.
    hr = UpdateIcon(update, RT_ICON, to.id, data + from.imageOffset, from.bytesInRes);
    if (FAILED(hr)) return hr;
  }
  // The directory is written after every image it names has been written.
  return UpdateIcon(update, RT_GROUP_ICON, groupName, group.Contents(), group.ContentLength());
}
}  // namespace

HRESULT WriteIconResources(HANDLE update, CMemoryStream* icon, WORD groupName, unsigned int idBase) {
  if (!update || !icon) return E_INVALIDARG;
  const BYTE* data = icon->Contents();
  const UINT32 size = icon->ContentLength();
  UINT32 count = 0;
  const ICON_FILE_ENTRY* directory = nullptr;
  HRESULT hr = ReadIconDirectory(data, size, &count, &directory);
  if (FAILED(hr)) return hr;
  if (count == 0) return E_INVALIDARG;
  // Resource ids are 16-bit and 0 names nothing: the images must fit above the base.
  if (idBase + count > 0xFFFF || idBase > 0xFFFF) return E_INVALIDARG;
  // The directory from the file is const, and the sort works in place, so the entries are copied
  // first.
  ICON_FILE_ENTRY* entries = static_cast<ICON_FILE_ENTRY*>(malloc(count * sizeof(ICON_FILE_ENTRY)));
  if (!entries) return E_OUTOFMEMORY;
  memcpy(entries, directory, count * sizeof(ICON_FILE_ENTRY));
  hr = WriteSorted(update, data, size, entries, count, groupName, idBase);
  free(entries);
  return hr;
}
