/*
 * Tests WriteIconResources, which reads .ico bytes from a stream's current position and adds each
 * image as an RT_ICON resource and their directory as RT_GROUP_ICON 103, through an open resource
 * update. WriteIcons wraps one update session and discards it when the write fails. The
 * parameterised test compares the program with a group built here from the test's own .ico reader,
 * and appends each written program to a manifest for a separate reader on the host. The failure
 * tests require malformed files to leave no icon resources at all.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include "CompileTestSupport.h"
#include "IconBytes.h"
#include "IconResources.h"
#include "TempFolder.h"

namespace {
constexpr HRESULT kBadImage = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

HRESULT WriteIcons(const std::wstring& exe, const std::vector<BYTE>& ico, unsigned base, size_t skipped = 0) {
  CMemoryStream stream;
  // The 0xEE bytes stand before the icon, and readPosition is set past them, so the writer must
  // start at the stream's current position, not at its start.
  std::vector<BYTE> bytes(skipped, 0xEE);  // bytes already read away: only the rest is the icon
  bytes.insert(bytes.end(), ico.begin(), ico.end());
  ULONG written = 0;
  if (!bytes.empty()) stream.Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  stream.readPosition = static_cast<UINT32>(skipped);
  HANDLE update = BeginUpdateResourceW(exe.c_str(), FALSE);
  if (!update) return E_UNEXPECTED;
  HRESULT hr = WriteIconResources(update, &stream, 103, base);
  // Passing TRUE discards every change, so a failed write leaves the program as it was. A commit
  // that fails after a successful write is reported as E_UNEXPECTED, while after a failed write
  // the writer's own code is kept.
  if (!EndUpdateResourceW(update, FAILED(hr))) return SUCCEEDED(hr) ? E_UNEXPECTED : hr;
  return hr;
}

// The group directory the written program must hold, built here from the .ico directory.
std::vector<BYTE> ExpectedGroup(const std::vector<IcoEntry>& sorted, unsigned base) {
  // The header is reserved 0, type 1 and a little-endian count. Each 14-byte entry takes the .ico
  // entry's first 12 bytes and replaces its 4-byte offset with a 2-byte id. Ids run from base + 1
  // in width order, so with base 2 and three images they are 3, 4 and 5.
  std::vector<BYTE> group = {0, 0, 1, 0, static_cast<BYTE>(sorted.size()), static_cast<BYTE>(sorted.size() >> 8)};
  for (size_t i = 0; i < sorted.size(); ++i) {
    const IcoEntry& e = sorted[i];
    BYTE entry[14];
    memcpy(entry, &e, 12);
    WORD id = static_cast<WORD>(base + 1 + i);
    memcpy(entry + 12, &id, 2);
    group.insert(group.end(), entry, entry + 14);
  }
  return group;
}

struct WrittenCase {
  const wchar_t* program;
  const wchar_t* icon;
  const wchar_t* templateName;
  bool asCursor;  // idType 2 in the header: written as an icon group all the same
  size_t skipped;
  std::vector<int> widthsInIdOrder;
};

class IconResourcesTest : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(IconResourcesTest, WritesEveryImageUnchangedAndTheGroupSortedByWidth) {
  const WrittenCase& c = GetParam();
  std::vector<BYTE> ico = ReadAll(IconPath(c.icon));
  ASSERT_GT(ico.size(), 6u) << "the ImageMagick icons are made when the tests are built";
  // Byte 2 is the type field; 2 marks a cursor file.
  if (c.asCursor) ico[2] = 2;
  const std::wstring exe = WrittenPath(c.program);
  const std::wstring templatePath = EnginePath(c.templateName);
  ASSERT_TRUE(CopyFileW(templatePath.c_str(), exe.c_str(), FALSE));
  const std::vector<WORD> templateIcons = ResourceIds(templatePath, RT_ICON);
  // New ids must follow on from `base`, the number of icons the template already holds.
  const unsigned base = static_cast<unsigned>(templateIcons.size());

  ASSERT_EQ(S_OK, WriteIcons(exe, ico, base, c.skipped));

  std::vector<IcoEntry> sorted = IcoEntries(ico);
  // In .ico files a width of 0 means 256, so png256's large image sorts first, giving {0, 16, 32}.
  std::sort(sorted.begin(), sorted.end(), [](const IcoEntry& a, const IcoEntry& b) { return a.width < b.width; });
  std::vector<int> widths;
  for (const IcoEntry& e : sorted) widths.push_back(e.width);
  // The expected widths check the test's own reading, so a changed icon file shows up here and not
  // as a puzzling id mismatch.
  EXPECT_EQ(c.widthsInIdOrder, widths);

  std::vector<WORD> expectedIds = templateIcons;
  for (size_t i = 0; i < sorted.size(); ++i) expectedIds.push_back(static_cast<WORD>(base + 1 + i));
  EXPECT_EQ(expectedIds, ResourceIds(exe, RT_ICON));
  for (size_t i = 0; i < sorted.size(); ++i)
    EXPECT_EQ(IcoImage(ico, sorted[i]), ReadResource(exe, RT_ICON, static_cast<WORD>(base + 1 + i))) << "image " << i;
  const std::vector<BYTE> group = ReadResource(exe, RT_GROUP_ICON, 103);
  // 6 header bytes plus 14 per image.
  EXPECT_EQ(6 + 14 * sorted.size(), group.size());
  EXPECT_EQ(ExpectedGroup(sorted, base), group);
  // The template's own icons stay as they were.
  for (WORD id : templateIcons) EXPECT_EQ(ReadResource(templatePath, RT_ICON, id), ReadResource(exe, RT_ICON, id));

  // For the independent reader on the host: the program, the icon as written, the template.
  std::wstring source = std::wstring(c.program) + L".ico";
  // Each manifest line names the program, the icon file as written (cursor type included) and the
  // template.
  ASSERT_TRUE(WriteAll(WrittenPath(source.c_str()), ico));
  std::ofstream manifest(ToUtf8(WrittenPath(L"manifest.txt")), std::ios::app);
  manifest << ToUtf8(c.program) << ' ' << ToUtf8(source) << ' ' << ToUtf8(c.templateName) << '\n';
}

INSTANTIATE_TEST_SUITE_P(
    Icons, IconResourcesTest,
    ::testing::Values(WrittenCase{L"one32.exe", L"one32.ico", L"VRXT.BIN", false, 0, {32}},
                      WrittenCase{L"w48_16_32.exe", L"w48_16_32.ico", L"VRXT.BIN", false, 0, {16, 32, 48}},
                      WrittenCase{L"png256.exe", L"png256.ico", L"WVRXT.BIN", false, 0, {0, 16, 32}},
                      WrittenCase{L"cursor.exe", L"w48_16_32.ico", L"WVRXT.BIN", true, 0, {16, 32, 48}},
                      WrittenCase{L"skipped.exe", L"one32.ico", L"VRXT.BIN", false, 5, {32}}));

// Clears the manifest once, before the written programs are listed in it.
class ManifestEnvironment : public ::testing::Environment {
 public:
  // The environment's SetUp runs once before all tests, so each run's appends start from an empty
  // manifest.
  void SetUp() override { DeleteFileW(WrittenPath(L"manifest.txt").c_str()); }
};
::testing::Environment* const manifestEnvironment = ::testing::AddGlobalTestEnvironment(new ManifestEnvironment);

struct BadIcon {
  const char* what;
  std::vector<BYTE> bytes;
  HRESULT expected;
};

IcoEntry Entry(BYTE width, DWORD bytes, DWORD offset) { return IcoEntry{width, width, 0, 0, 1, 32, bytes, offset}; }

TEST(IconResourcesFailures, RefuseMalformedFilesAndWriteNothing) {
  // Worked bounds, for a 60-byte file whose directory ends at byte 22: 22 + 40 = 62 runs past the
  // end, and 22 + 39 = 61 ends one byte past it. 0xFFFFFFF0 + 0x40 wraps to 0x30 in 32 bits, below
  // 60, so the sum alone looks in range. A count of 2 needs 6 + 32 = 38 bytes of directory, more
  // than the 30 given.
  const BadIcon cases[] = {
      {"no bytes", {}, E_FAIL},
      {"shorter than the header", {0, 0, 1, 0, 1}, E_FAIL},
      {"idCount 0", MakeIco(0, {}, 6), E_INVALIDARG},
      {"shorter than its directory", MakeIco(2, {Entry(16, 8, 38)}, 30), E_FAIL},
      {"offset beyond the data", MakeIco(1, {Entry(16, 8, 500)}, 60), kBadImage},
      {"image running past the end", MakeIco(1, {Entry(16, 40, 22)}, 60), kBadImage},
      {"image one byte past the end", MakeIco(1, {Entry(16, 39, 22)}, 60), kBadImage},
      {"image starting at the end", MakeIco(1, {Entry(16, 1, 60)}, 60), kBadImage},
      {"offset and size wrapping around", MakeIco(1, {Entry(16, 0x40, 0xFFFFFFF0)}, 60), kBadImage},
      {"empty image", MakeIco(1, {Entry(16, 0, 22)}, 60), kBadImage},
      {"second image outside", MakeIco(2, {Entry(16, 8, 38), Entry(32, 8, 4000)}, 60), kBadImage},
  };
  TempFolder folder(L"vt_icon_bad");
  const std::wstring exe = folder.Path(L"bad.exe");
  for (const BadIcon& c : cases) {
    ASSERT_TRUE(CopyFileW(EnginePath(L"VRXT.BIN").c_str(), exe.c_str(), FALSE));
    EXPECT_EQ(c.expected, WriteIcons(exe, c.bytes, 0)) << c.what;
    // The failed update is discarded, so nothing is added; the empty lists also show VRXT.BIN has
    // no icons of its own.
    EXPECT_TRUE(ResourceIds(exe, RT_ICON).empty()) << c.what;
    EXPECT_TRUE(ReadResource(exe, RT_GROUP_ICON, 103).empty()) << c.what;
  }
}

// The other side of the bounds above: an image whose last byte is the file's last byte is whole.
TEST(IconResourcesFailures, AnImageEndingAtTheFilesLastByteIsWritten) {
  TempFolder folder(L"vt_icon_edge");
  const std::wstring exe = folder.Path(L"edge.exe");
  ASSERT_TRUE(CopyFileW(EnginePath(L"VRXT.BIN").c_str(), exe.c_str(), FALSE));
  // 22 + 38 = 60, so the image ends exactly on the file's last byte.
  const std::vector<BYTE> ico = MakeIco(1, {Entry(16, 38, 22)}, 60);
  ASSERT_EQ(S_OK, WriteIcons(exe, ico, 0));
  EXPECT_EQ(std::vector<BYTE>(ico.begin() + 22, ico.end()), ReadResource(exe, RT_ICON, 1));
}

TEST(IconResourcesFailures, IdsThatWouldPassTheSixteenBitRangeAreRefused) {
  TempFolder folder(L"vt_icon_ids");
  const std::wstring exe = folder.Path(L"ids.exe");
  ASSERT_TRUE(CopyFileW(EnginePath(L"VRXT.BIN").c_str(), exe.c_str(), FALSE));
  const std::vector<BYTE> ico = MakeIco(2, {Entry(16, 8, 38), Entry(32, 8, 46)}, 54);
  // From base 0xFFFE, two images would need ids 0xFFFF and 0x10000, which has no 16-bit form. From
  // 0xFFFD they get 0xFFFE and 0xFFFF. The refused write was discarded, so only the second write's
  // ids are present.
  EXPECT_EQ(E_INVALIDARG, WriteIcons(exe, ico, 0xFFFE));
  EXPECT_EQ(S_OK, WriteIcons(exe, ico, 0xFFFD));
  EXPECT_EQ((std::vector<WORD>{0xFFFE, 0xFFFF}), ResourceIds(exe, RT_ICON));
}
}  // namespace
