// Icons 101 and 103 to 107: their directories, their images, and how they load and draw.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "resource.h"
#include "TopDownDib.h"

namespace {

using Size = std::pair<int, int>;  // width, height

// One icon resource and the sizes, as width and height, that its group directory must list. The
// test sorts both lists before comparing, so order does not matter.
struct ExpectedIcon {
  int id;
  std::vector<Size> sizes;
};

const ExpectedIcon kIcons[] = {
    {IDI_VANTRASTUDIO, {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}},
    {IDI_PROJECT, {{16, 16}}},
    {IDI_PROJECT_SELECTED, {{16, 16}}},
    {IDI_FILE, {{20, 18}}},
    // The tab strip's buttons at 96, 120, 144, 168 and 192 DPI.
    {IDI_TAB_CLOSE, {{8, 8}, {10, 10}, {12, 12}, {14, 14}, {16, 16}}},
    {IDI_TAB_LIST, {{9, 8}, {11, 10}, {13, 12}, {15, 14}, {18, 16}}},
};

#pragma pack(push, 2)
// pack(2) matches the group icon resource layout: a 6-byte header followed by 14-byte entries.
// Without it the compiler would pad each entry to 16 bytes, and entries[i] would step past the
// real data; the static_assert below checks this.
struct GroupIconDir {
  WORD reserved;
  WORD type;
  WORD count;
};
struct GroupIconEntry {
  BYTE width;
  BYTE height;
  BYTE colourCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInRes;
  // In a group resource this field names the RT_ICON resource that holds the image, which the test
  // then looks up by that ID.
  WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconDir) == 6 && sizeof(GroupIconEntry) == 14, "packed layouts");

// Returns a pointer to the raw bytes of a resource of the given type in the running executable and
// stores its size. When no such resource exists it returns nullptr and leaves *size unchanged. The
// same ID under another resource type is not found.
const BYTE* ResourceBytes(int id, LPCWSTR type, DWORD* size) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!found) return nullptr;
  *size = SizeofResource(module, found);
  return static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
}

// The BGRA pixels of an icon's colour bitmap, top row first.
std::vector<DWORD> IconPixels(HICON icon, int width, int height) {
  ICONINFO info = {};
  // Sized before GetIconInfo so that GetDIBits can write straight into it.
  std::vector<DWORD> pixels(width * height);
  if (!GetIconInfo(icon, &info)) return {};
  BITMAPINFO bmi = TopDownInfo(width, height);
  HDC dc = GetDC(nullptr);
  // GetDIBits converts the colour bitmap into the layout that bmi describes and returns how many
  // scan lines it copied.
  const int rows = GetDIBits(dc, info.hbmColor, 0, height, pixels.data(), &bmi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  // GetIconInfo hands back bitmaps that the caller must delete, whether or not the read succeeded.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // A short read returns an empty vector, which every caller asserts against.
  if (rows != height) return {};
  return pixels;
}

TEST(IconTest, GroupDirectoriesListTheirSizesAt32Bits) {
  for (const ExpectedIcon& icon : kIcons) {
    SCOPED_TRACE(testing::Message() << "icon " << icon.id);
    DWORD size = 0;
    const BYTE* data = ResourceBytes(icon.id, RT_GROUP_ICON, &size);
    ASSERT_NE(data, nullptr);
    const auto* dir = reinterpret_cast<const GroupIconDir*>(data);
    EXPECT_EQ(dir->reserved, 0);
    EXPECT_EQ(dir->type, 1);
    // The resource must hold the header and count entries and nothing else. For example, five
    // entries give 6 + 5 * 14 = 76 bytes.
    ASSERT_EQ(size, sizeof(GroupIconDir) + dir->count * sizeof(GroupIconEntry));
    const auto* entries = reinterpret_cast<const GroupIconEntry*>(data + sizeof(GroupIconDir));
    std::vector<Size> sizes;
    for (int i = 0; i < dir->count; ++i) {
      const GroupIconEntry& entry = entries[i];
      sizes.emplace_back(entry.width, entry.height);
      EXPECT_EQ(entry.bitCount, 32);
      EXPECT_EQ(entry.planes, 1);
      EXPECT_EQ(entry.colourCount, 0);
      // The image it names is there, as large as the directory says, and a 32-bit DIB.
      DWORD imageSize = 0;
      const BYTE* image = ResourceBytes(entry.id, RT_ICON, &imageSize);
      ASSERT_NE(image, nullptr) << "image " << entry.id;
      EXPECT_EQ(imageSize, entry.bytesInRes);
      const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(image);
      EXPECT_EQ(header->biSize, sizeof(BITMAPINFOHEADER));
      EXPECT_EQ(header->biWidth, entry.width);
      // The height is doubled because the image stores the colour rows followed by the AND mask
      // rows.
      EXPECT_EQ(header->biHeight, 2 * entry.height);  // colour image and AND mask
      EXPECT_EQ(header->biBitCount, 32);
      EXPECT_EQ(header->biCompression, static_cast<DWORD>(BI_RGB));
      // The AND mask has 1 bit per pixel, with each row padded to a 32-bit boundary. Width 20
      // gives (20 + 31) / 32 = 1, so 4 bytes; width 48 gives 8 bytes.
      const DWORD maskStride = ((entry.width + 31) / 32) * 4;
      // Header plus, for each row, 4 bytes per colour pixel and one mask row. A 16 x 16 image
      // gives 40 + 16 * (64 + 4) = 1128 bytes.
      EXPECT_EQ(imageSize,
                sizeof(BITMAPINFOHEADER) + entry.height * (entry.width * 4 + maskStride));
    }
    std::vector<Size> expected = icon.sizes;
    std::sort(sizes.begin(), sizes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sizes, expected);
  }
}

// Each listed size is requested exactly, so LoadImageW must find an image of that size without
// scaling another one.
TEST(IconTest, EverySizeLoadsWithItsOwnPixels) {
  for (const ExpectedIcon& icon : kIcons) {
    for (const Size& size : icon.sizes) {
      SCOPED_TRACE(testing::Message() << "icon " << icon.id << " at " << size.first << "x"
                                      << size.second);
      HICON handle = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                   MAKEINTRESOURCEW(icon.id), IMAGE_ICON,
                                                   size.first, size.second, LR_DEFAULTCOLOR));
      ASSERT_NE(handle, nullptr) << GetLastError();
      const std::vector<DWORD> pixels = IconPixels(handle, size.first, size.second);
      ASSERT_FALSE(pixels.empty());
      // A drawn picture with transparency: some pixels opaque, and not all of them.
      const auto opaque = std::count_if(pixels.begin(), pixels.end(),
                                        [](DWORD p) { return (p >> 24) == 0xFF; });
      EXPECT_GT(opaque, 0);
      // The 16 x 16 image of IDI_VANTRASTUDIO is exempt from the not-all-opaque check. Every other
      // image must have at least one pixel that is not fully opaque.
      if (icon.id != IDI_VANTRASTUDIO || size.first > 16) {
        EXPECT_LT(opaque, static_cast<long>(pixels.size()));
      }
      DestroyIcon(handle);
    }
  }
}

TEST(IconTest, TabButtonsLoadAtTheirOwnSizeWhenNoSizeIsAsked) {
  // The tab strip loads them with size 0 x 0 and reads its button sizes from the colour bitmap.
  const std::pair<int, Size> cases[] = {{IDI_TAB_CLOSE, {8, 8}}, {IDI_TAB_LIST, {9, 8}}};
  // With size 0 x 0 and no LR_DEFAULTSIZE, LoadImageW uses the size of the resource image itself.
  // The expected sizes are the first ones listed for these icons in kIcons.
  for (const auto& [id, size] : cases) {
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr) << id;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap = {};
    // GetObjectW reports the colour bitmap alone, so bmHeight is the icon height and not twice it.
    ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap));
    EXPECT_EQ(bitmap.bmWidth, size.first) << id;
    EXPECT_EQ(bitmap.bmHeight, size.second) << id;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

// Draws icon with DrawIconEx over a strip filled with background and returns the largest
// difference in brightness (0 to 255) that the glyph makes against it.
int GlyphContrast(HICON icon, int width, int height, COLORREF background) {
  BITMAPINFO bmi = TopDownInfo(width, height);
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  // CreateDIBSection returns a pointer to the pixels, so the strip can be filled and read back
  // directly.
  HBITMAP bitmap = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) {
    DeleteDC(dc);
    // -1 is below any threshold a caller checks against, so a failed bitmap counts as no contrast.
    return -1;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  // COLORREF keeps red in its low byte, but a 32-bit DIB pixel keeps blue there, so the channels
  // are swapped. RGB(0xEC, 0xEF, 0xFA) becomes 0x00ECEFFA.
  const DWORD fill = (GetRValue(background) << 16) | (GetGValue(background) << 8) |
                     GetBValue(background);
  auto* pixels = static_cast<DWORD*>(bits);
  std::fill(pixels, pixels + width * height, fill);
  DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
  // GdiFlush makes sure the drawing has reached the bits before they are read.
  GdiFlush();
  auto luma = [](DWORD p) -> int {
    // The weights 299, 587 and 114 sum to 1000, so the result stays between 0 and 255. A black
    // pixel on the 0x3C3C3C strip differs by 60.
    return (299 * ((p >> 16) & 255) + 587 * ((p >> 8) & 255) + 114 * (p & 255)) / 1000;
  };
  int best = 0;
  for (int i = 0; i < width * height; ++i)
    best = std::max(best, std::abs(luma(pixels[i] & 0xFFFFFF) - luma(fill)));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return best;
}

TEST(IconTest, TabButtonGlyphsStandOutOnLightAndDarkStrips) {
  // The light and dark strip backgrounds and hot-button fills the glyphs are drawn on.
  const COLORREF backgrounds[] = {RGB(0xEC, 0xEF, 0xFA), RGB(0xCE, 0xED, 0xFA),
                                  RGB(0x3C, 0x3C, 0x3C), RGB(0x64, 0x64, 0x64)};
  const std::pair<int, Size> cases[] = {{IDI_TAB_CLOSE, {8, 8}}, {IDI_TAB_LIST, {9, 8}}};
  for (const auto& [id, size] : cases) {
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                               IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr);
    for (COLORREF background : backgrounds) {
      // Each glyph must differ from every strip colour by at least 30 in brightness somewhere
      // within its own size.
      EXPECT_GE(GlyphContrast(icon, size.first, size.second, background), 30)
          << "icon " << id << " on " << std::hex << background;
    }
    DestroyIcon(icon);
  }
}

TEST(IconTest, TreeIconsFillTheSmallIconImageList) {
  // As the main frame builds its tree's image list: small-icon size, 32-bit colour with mask.
  const int cx = GetSystemMetrics(SM_CXSMICON), cy = GetSystemMetrics(SM_CYSMICON);
  // The list starts with room for 3 images and grows by 1.
  HIMAGELIST list = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 3, 1);
  ASSERT_NE(list, nullptr);
  const int ids[] = {IDI_PROJECT, IDI_PROJECT_SELECTED, IDI_FILE};
  for (int i = 0; i < 3; ++i) {
    HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                               MAKEINTRESOURCEW(ids[i]), IMAGE_ICON, cx, cy,
                                               LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr) << ids[i];
    // ImageList_AddIcon returns the index of the new image, so the three icons must land at 0, 1
    // and 2 in this order.
    EXPECT_EQ(ImageList_AddIcon(list, icon), i);
    DestroyIcon(icon);
  }
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  ImageList_Destroy(list);
}

TEST(IconTest, FileItemKeepsItsEdgesWhenShrunkToSixteenPixels) {
  // 105 is 20 x 18 and the tree shows it at 16 x 16; shrinking drops whole rows and columns.
  // Each side of the page must still show an edge within its outer two pixels.
  HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_FILE),
                                             IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr);
  const std::vector<DWORD> pixels = IconPixels(icon, 16, 16);
  DestroyIcon(icon);
  ASSERT_EQ(pixels.size(), 256u);
  auto at = [&](int x, int y) { return pixels[y * 16 + x]; };
  auto isEdge = [](DWORD p) {
    const int luma = (299 * ((p >> 16) & 255) + 587 * ((p >> 8) & 255) + 114 * (p & 255)) / 1000;
    // An edge pixel is more than half opaque and darker than brightness 200.
    return (p >> 24) > 0x80 && luma < 200;
  };
  // The loop below shrinks these bounds to the box around every pixel with any opacity. Pixels
  // with alpha 0 lie outside the page.
  int left = 16, right = -1, top = 16, bottom = -1;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      if ((at(x, y) >> 24) == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // The box must be more than 7 pixels wide and tall, so the ear and the two-pixel bands below
  // leave something to check.
  ASSERT_LT(left + 6, right);
  ASSERT_LT(top + 6, bottom);
  // For example, a box from x 1 to 14 gives ear 4. The right side is then checked only below row
  // top + 4, and the top only left of column right - 4.
  const int ear = (right - left) / 3;  // the folded corner spans the top right
  for (int y = top; y <= bottom; ++y) {
    EXPECT_TRUE(isEdge(at(left, y)) || isEdge(at(left + 1, y))) << "left side, row " << y;
    if (y > top + ear) {
      EXPECT_TRUE(isEdge(at(right, y)) || isEdge(at(right - 1, y))) << "right side, row " << y;
    }
  }
  for (int x = left; x <= right; ++x) {
    EXPECT_TRUE(isEdge(at(x, bottom)) || isEdge(at(x, bottom - 1))) << "bottom, column " << x;
    if (x < right - ear) {
      EXPECT_TRUE(isEdge(at(x, top)) || isEdge(at(x, top + 1))) << "top, column " << x;
    }
  }
}

// 101 and 103 to 107 are the icons; these IDs lie beside them and must have no group icon. Menus
// and dialogs that use the same numbers are other resource types and do not count.
TEST(IconTest, MissingIconIdsAreNotFound) {
  DWORD size = 0;
  for (int id : {102, 108, 110})
    EXPECT_EQ(ResourceBytes(id, RT_GROUP_ICON, &size), nullptr) << id;
}

}  // namespace
