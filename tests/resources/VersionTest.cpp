// The version resource as the system's version API reads it from the module.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Loads the running test executable's version block into data_ before each test; String and the
// tests read it with VerQueryValueW.
class VersionInfo : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    // A module without a version resource returns 0 here; the assertion then prints the error
    // code.
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u) << GetLastError();
    data_.resize(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, data_.data()));
  }

  // Looks up a StringFileInfo value under the first language and code-page pair in the Translation
  // entry. The pair is written as eight lowercase hex digits: language 0x0409 with code page
  // 0x04b0 gives \StringFileInfo\040904b0\ProductName. Text in angle brackets marks a missing
  // translation or value, so a failing EXPECT shows which one it was.
  std::wstring String(const wchar_t* name) {
    struct Translation {
      WORD language;
      WORD codePage;
    }* translation = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translation), &length) ||
        length < sizeof(*translation))
      return L"<no translation>";
    wchar_t query[128];
    wsprintfW(query, L"\\StringFileInfo\\%04x%04x\\%s", translation->language,
              translation->codePage, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(data_.data(), query, reinterpret_cast<void**>(&value), &length))
      return L"<missing>";
    // value points into data_; the returned wstring holds its own copy of the text.
    return value;
  }

  // Raw version block, sized by GetFileVersionInfoSizeW and filled in SetUp.
  std::vector<BYTE> data_;
};

TEST_F(VersionInfo, NamesTheProduct) {
  EXPECT_EQ(String(L"ProductName"), L"VantraStudio");
  EXPECT_EQ(String(L"OriginalFilename"), L"VantraStudio.exe");
  EXPECT_EQ(String(L"FileDescription"), L"Vantra Studio (x64)");
}

TEST_F(VersionInfo, FixedPartDescribesAWindowsApplication) {
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data_.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  // 0xFEEF04BD is the signature of every VS_FIXEDFILEINFO block.
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
  // The high word is the major number and the low word the minor, so 0x00010000 is version 1.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
}

TEST(ModuleTest, IsA64BitImage) {
  // The resources describe a 64-bit program; the image that carries them must be one.
  auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  // e_lfanew is the offset from the image base to the NT headers; the Machine field of the file
  // header names the target processor.
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
}

}  // namespace
