/*
 * Tests CreateIconPreview, which builds an HICON from .ico bytes for the dialog's preview. Preview
 * calls it, measures the result with IconSize and destroys it, and it turns any failure that still
 * handed out an icon into E_UNEXPECTED, so every failing case must also return no icon. Real icon
 * files are used as they are, reordered or patched in place, to check which image is picked and
 * which malformed layouts are refused.
 */
#include <gtest/gtest.h>
#include "CompileTestSupport.h"
#include "IconBytes.h"
#include "IconPreview.h"

namespace {
constexpr HRESULT kBadImage = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Width and height of an icon's colour bitmap; 0 x 0 for no icon.
SIZE IconSize(HICON icon) {
  SIZE size = {0, 0};
  ICONINFO info{};
  // A null icon, or one GetIconInfo cannot read, measures 0 x 0.
  if (!icon || !GetIconInfo(icon, &info)) return size;
  BITMAP bitmap{};
  // An icon without a colour bitmap is measured by its mask instead.
  HBITMAP measured = info.hbmColor ? info.hbmColor : info.hbmMask;
  if (GetObjectW(measured, sizeof(bitmap), &bitmap)) size = {bitmap.bmWidth, bitmap.bmHeight};
  // GetIconInfo hands out bitmaps the caller must delete, so both are freed before returning.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return size;
}

HRESULT Preview(const std::vector<BYTE>& ico, SIZE* size) {
  HICON icon = nullptr;
  // An empty vector passes a null pointer rather than the data() of an empty vector.
  HRESULT hr = CreateIconPreview(ico.empty() ? nullptr : ico.data(), static_cast<UINT32>(ico.size()), &icon);
  *size = IconSize(icon);
  if (icon) DestroyIcon(icon);
  if (FAILED(hr) && icon) return E_UNEXPECTED;  // a failure must not hand out an icon
  return hr;
}

// The same file with its directory cut down to the entries of these widths, in this order.
std::vector<BYTE> Reordered(const std::vector<BYTE>& ico, std::vector<int> widths) {
  std::vector<BYTE> result = ico;
  std::vector<IcoEntry> entries = IcoEntries(ico);
  // Only the low byte of the count is written, which is enough for the few widths given. The
  // entries are copied from the original directory by width, so the image data stays where it was.
  result[4] = static_cast<BYTE>(widths.size());
  for (size_t i = 0; i < widths.size(); ++i)
    for (const IcoEntry& e : entries)
      if (e.width == widths[i]) memcpy(&result[6 + 16 * i], &e, 16);
  return result;
}

// The file with four bytes of the first image's bitmap header replaced.
std::vector<BYTE> PatchHeader(std::vector<BYTE> ico, size_t field, DWORD value) {
  // `field` is an offset within the image's BITMAPINFOHEADER: 0 is its size, 4 the width, 8 the
  // height and 20 the image size.
  memcpy(&ico[IcoEntries(ico)[0].offset + field], &value, 4);
  return ico;
}

std::vector<BYTE> PatchEntry(std::vector<BYTE> ico, size_t field, DWORD value) {
  // `field` is an offset within the first directory entry, which starts at byte 6: 8 is the
  // image's byte count and 12 its offset.
  memcpy(&ico[6 + field], &value, 4);
  return ico;
}

struct PreviewCase {
  const char* what;
  std::vector<BYTE> ico;
  HRESULT expected;
  LONG size;  // width and height of the preview
};

TEST(IconPreview, TakesTheImageNearestToThirtyTwoPixels) {
  const std::vector<BYTE> three = ReadAll(IconPath(L"w48_16_32.ico"));
  ASSERT_FALSE(three.empty());
  // The image nearest 32 pixels wins, and on a tie the first in directory order wins: 16 and 48
  // are both 16 away, so the order decides. A PNG that stands alone is shown at kPngPreviewSize.
  const PreviewCase cases[] = {
      {"16, 32, 48", three, S_OK, 32},
      {"one 32", ReadAll(IconPath(L"one32.ico")), S_OK, 32},
      {"16 before 48: the first of equal distance", Reordered(three, {16, 48}), S_OK, 16},
      {"48 before 16", Reordered(three, {48, 16}), S_OK, 48},
      {"a 256 PNG beside bitmaps", ReadAll(IconPath(L"png256.ico")), S_OK, 32},
      {"a 256 PNG alone, previewed at the preview size", ReadAll(IconPath(L"only256.ico")), S_OK, kPngPreviewSize},
  };
  for (const PreviewCase& c : cases) {
    SIZE size;
    EXPECT_EQ(c.expected, Preview(c.ico, &size)) << c.what;
    EXPECT_EQ(c.size, size.cx) << c.what;
    EXPECT_EQ(c.size, size.cy) << c.what;
  }
}

// The byte offset, from the directory's start, of entry `index`'s field at `field`.
size_t EntryField(size_t index, size_t field) { return 16 * index + field; }

TEST(IconPreview, MalformedFilesFailCleanly) {
  const std::vector<BYTE> one = ReadAll(IconPath(L"one32.ico"));
  const std::vector<BYTE> png = ReadAll(IconPath(L"only256.ico"));
  const std::vector<BYTE> three = ReadAll(IconPath(L"w48_16_32.ico"));
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(three.empty());
  // The entry is patched to claim imageBytes + 1, one byte more than the file holds.
  const DWORD imageBytes = IcoEntries(one)[0].bytes;
  // An image other than the 32-pixel one the preview shows.
  const std::vector<IcoEntry> threeEntries = IcoEntries(three);
  // `hidden` is the first image that is not 32 wide, so it is never the one shown; breaking it
  // proves that every image is checked, not only the one chosen.
  size_t hidden = 0;
  while (hidden < threeEntries.size() && threeEntries[hidden].width == 32) ++hidden;
  ASSERT_LT(hidden, threeEntries.size());
  std::vector<BYTE> hiddenHeaderBroken = three;
  const DWORD hugeWidth = 100000;
  memcpy(&hiddenHeaderBroken[threeEntries[hidden].offset + 4], &hugeWidth, 4);
  // Too few bytes for the header or the directory give E_FAIL, no entries give ERROR_NOT_FOUND,
  // and every fault inside an image gives ERROR_INVALID_DATA. For example, a height of 256 is too
  // tall for the 32-pixel image's bytes, and 0xFFFFFFE0 is a width of -32.
  const PreviewCase cases[] = {
      {"no bytes", {}, E_FAIL, 0},
      {"five bytes", {0, 0, 1, 0, 1}, E_FAIL, 0},
      {"idCount 0", MakeIco(0, {}, 6), HRESULT_FROM_WIN32(ERROR_NOT_FOUND), 0},
      {"shorter than its directory", std::vector<BYTE>(one.begin(), one.begin() + 20), E_FAIL, 0},
      {"offset beyond the data", PatchEntry(one, 12, 100000), kBadImage, 0},
      {"size beyond the data", PatchEntry(one, 8, imageBytes + 1), kBadImage, 0},
      {"file cut inside the image", std::vector<BYTE>(one.begin(), one.end() - 100), kBadImage, 0},
      {"file one byte short of its image", std::vector<BYTE>(one.begin(), one.end() - 1), kBadImage, 0},
      {"image shorter than a bitmap header", PatchEntry(one, 8, 30), kBadImage, 0},
      {"header's image size beyond the image", PatchHeader(one, 20, 0x7FFFFFF0), kBadImage, 0},
      {"header's width far beyond the image", PatchHeader(one, 4, 100000), kBadImage, 0},
      {"header's height beyond the image", PatchHeader(one, 8, 256), kBadImage, 0},
      {"negative width", PatchHeader(one, 4, 0xFFFFFFE0), kBadImage, 0},
      {"header size beyond the image", PatchHeader(one, 0, 0x10000), kBadImage, 0},
      {"PNG cut before its header chunk", PatchEntry(png, 8, 20), kBadImage, 0},
      {"an image not shown lies beyond the data", PatchEntry(three, EntryField(hidden, 12), 100000), kBadImage, 0},
      {"an image not shown has a broken header", hiddenHeaderBroken, kBadImage, 0},
  };
  for (const PreviewCase& c : cases) {
    SIZE size;
    // Only the result is compared, since Preview has already turned a failure that returned an
    // icon into E_UNEXPECTED.
    EXPECT_EQ(c.expected, Preview(c.ico, &size)) << c.what;
  }
}
}  // namespace
