/*
 * Checks ResolvePath, which joins a base path and a relative path, each given as a counted wide
 * string, into a new string that the caller frees with free(). A parameterized table sends base,
 * relative and expected triples through Resolve. That helper also requires the reported length to
 * match the returned text. Two direct tests cover a rejected base and inputs that run past their
 * given lengths.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cwchar>
#include <string>
#include "ResolvePath.h"

namespace {

struct PathCase {
  const wchar_t* base;
  const wchar_t* relative;
  const wchar_t* expected;
};

// Length starts at -1, so a call that never sets it fails the size check. On failure the helper
// returns a marker text, which makes the table's comparison fail with both paths printed, and it
// leaves the HRESULT for the caller to check.
std::wstring Resolve(const wchar_t* base, const wchar_t* relative, HRESULT* hr) {
  wchar_t* result = nullptr;
  int length = -1;
  *hr = ResolvePath(base, static_cast<int>(wcslen(base)), relative, static_cast<int>(wcslen(relative)), &result, &length);
  if (FAILED(*hr)) return L"<failed>";
  std::wstring text(result);
  EXPECT_EQ(static_cast<int>(text.size()), length);
  free(result);
  return text;
}

class ResolvePathTable : public ::testing::TestWithParam<PathCase> {};

TEST_P(ResolvePathTable, Resolves) {
  HRESULT hr;
  EXPECT_EQ(std::wstring(GetParam().expected), Resolve(GetParam().base, GetParam().relative, &hr))
      << "base " << GetParam().base << " relative " << GetParam().relative;
  EXPECT_EQ(S_OK, hr);
}

// Worked example: ..\x from C:\proj drops proj to give C:\x. A relative path with its own drive,
// or a UNC path, comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    WorkedTable, ResolvePathTable,
    ::testing::Values(PathCase{L"C:\\proj", L"src\\main.vantra", L"C:\\proj\\src\\main.vantra"},
                      PathCase{L"C:\\proj", L".\\a.txt", L"C:\\proj\\a.txt"},
                      PathCase{L"C:\\proj", L"..\\x", L"C:\\x"},
                      PathCase{L"C:\\proj", L"a\\\\b", L"C:\\proj\\a\\b"},
                      PathCase{L"C:\\proj", L"sub\\", L"C:\\proj\\sub\\"},
                      PathCase{L"C:\\proj", L"sub\\.", L"C:\\proj\\sub"},
                      PathCase{L"C:\\a\\b", L"...\\x", L"C:\\x"},
                      PathCase{L"C:\\proj", L"", L"C:\\proj"},
                      PathCase{L"C:\\a", L"..", L"C:"},
                      PathCase{L"C:\\", L"..\\x", L"C:\\x"},
                      PathCase{L"C:\\proj", L"D:file", L"D:file"},
                      PathCase{L"C:\\proj", L"\\\\server\\share\\file", L"\\\\server\\share\\file"}));

// Going up stops at the drive root, so two levels up from C:\a still gives C:\x. A trailing
// separator on the relative path survives into the result.
INSTANTIATE_TEST_SUITE_P(
    MoreCases, ResolvePathTable,
    ::testing::Values(PathCase{L"C:\\proj", L"\\tools\\x", L"C:\\tools\\x"},      // keeps the base's drive
                      PathCase{L"\\\\srv\\share", L"\\tools\\x", L"\\tools\\x"},  // base without a drive
                      PathCase{L"C:\\proj\\", L"a", L"C:\\proj\\a"},              // no doubled separator
                      PathCase{L"C:\\proj", L".hidden", L"C:\\proj\\.hidden"},    // a leading dot stays
                      PathCase{L"C:\\proj", L"a.b\\c", L"C:\\proj\\a.b\\c"},
                      PathCase{L"C:\\a\\b\\c", L"..\\..\\x", L"C:\\a\\x"},
                      PathCase{L"C:\\a\\b", L"x\\..\\y", L"C:\\a\\b\\y"},
                      PathCase{L"C:\\a\\b", L"..", L"C:\\a"},
                      PathCase{L"C:\\a\\b", L"..\\", L"C:\\a\\"},
                      PathCase{L"C:\\a", L"..\\..\\x", L"C:\\x"}));

TEST(ResolvePath, Errors) {
  // A non-null dummy, so the test shows that the failing call writes null to the output.
  wchar_t* result = reinterpret_cast<wchar_t*>(1);
  EXPECT_EQ(E_INVALIDARG, ResolvePath(L"C", 1, L"x", 1, &result, nullptr));
  EXPECT_EQ(nullptr, result);
}

TEST(ResolvePath, InputsNeedNoTerminator) {
  wchar_t* result = nullptr;
  // The lengths 7 and 5 cover exactly C:\proj and a.txt, so the trailing XXX and YYY must be
  // ignored.
  ASSERT_EQ(S_OK, ResolvePath(L"C:\\projXXX", 7, L"a.txtYYY", 5, &result, nullptr));
  EXPECT_STREQ(L"C:\\proj\\a.txt", result);
  free(result);
}

}  // namespace
