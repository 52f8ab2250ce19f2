// The recent-projects list: its order, its length, and what it makes of the stored value,
// including values it never wrote.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "RecentProjects.h"
#include "RegistryBackup.h"
#include "RegistrySettings.h"

namespace {

// Copies the entries out in index order, newest first, so a whole list can be compared in one
// expectation.
std::vector<std::wstring> Paths(const CRecentProjects& list) {
  std::vector<std::wstring> paths;
  for (int i = 0; i < list.Count(); ++i) paths.push_back(list.Path(i));
  return paths;
}

// Gives a distinct path for each number: Numbered(12) is C:\p\12.vtproj.
std::wstring Numbered(int n) { return L"C:\\p\\" + std::to_wstring(n) + L".vtproj"; }

TEST(RecentProjects, NewestFirstWithoutRepeatsAndNoMoreThanTen) {
  CRecentProjects list;
  // Each Add puts its path at index 0 and moves the older entries down.
  ASSERT_EQ(S_OK, list.Add(L"C:\\a\\a.vtproj"));
  ASSERT_EQ(S_OK, list.Add(L"C:\\b\\b.vtproj"));
  ASSERT_EQ(S_OK, list.Add(L"C:\\c\\c.vtproj"));
  EXPECT_EQ((std::vector<std::wstring>{L"C:\\c\\c.vtproj", L"C:\\b\\b.vtproj", L"C:\\a\\a.vtproj"}), Paths(list));
  // Opening one again moves it up, whatever the case of its letters, and keeps the new spelling.
  ASSERT_EQ(S_OK, list.Add(L"c:\\A\\A.VTPROJ"));
  EXPECT_EQ((std::vector<std::wstring>{L"c:\\A\\A.VTPROJ", L"C:\\c\\c.vtproj", L"C:\\b\\b.vtproj"}), Paths(list));

  list.Clear();
  // Twelve adds into a list of kCapacity entries keep the last ten, 12 down to 3; 1 and 2 fall off
  // the end.
  for (int n = 1; n <= 12; ++n) ASSERT_EQ(S_OK, list.Add(Numbered(n).c_str()));
  ASSERT_EQ(CRecentProjects::kCapacity, list.Count());
  EXPECT_EQ(Numbered(12), list.Path(0));
  EXPECT_EQ(Numbered(3), list.Path(9)) << "the two oldest dropped out";
  // In a full list, an entry from the middle moves up without pushing anything out.
  ASSERT_EQ(S_OK, list.Add(Numbered(7).c_str()));
  ASSERT_EQ(CRecentProjects::kCapacity, list.Count());
  EXPECT_EQ(Numbered(7), list.Path(0));
  EXPECT_EQ(Numbered(12), list.Path(1));
  EXPECT_EQ(Numbered(3), list.Path(9));
  // Path returns null for any index outside the list, below as well as above.
  EXPECT_EQ(nullptr, list.Path(10));
  EXPECT_EQ(nullptr, list.Path(-1));
}

TEST(RecentProjects, RefusesEmptyAndOverlongPathsAndRemovesByIndex) {
  CRecentProjects list;
  ASSERT_EQ(S_OK, list.Add(L"C:\\a.vtproj"));
  std::wstring tooLong(MAX_PATH, L'x');
  // A path of MAX_PATH characters is already refused, and the failed adds leave the list as it
  // was.
  EXPECT_EQ(E_INVALIDARG, list.Add(tooLong.c_str()));
  EXPECT_EQ(E_INVALIDARG, list.Add(L""));
  EXPECT_EQ(E_INVALIDARG, list.Add(nullptr));
  EXPECT_EQ((std::vector<std::wstring>{L"C:\\a.vtproj"}), Paths(list));
  ASSERT_EQ(S_OK, list.Add(L"C:\\b.vtproj"));
  ASSERT_EQ(S_OK, list.Add(L"C:\\c.vtproj"));
  // With three entries, index 3 is one past the end.
  EXPECT_EQ(E_INVALIDARG, list.Remove(3));
  EXPECT_EQ(E_INVALIDARG, list.Remove(-1));
  // The entries are c, b, a at this point, so index 1 removes b.
  ASSERT_EQ(S_OK, list.Remove(1));
  EXPECT_EQ((std::vector<std::wstring>{L"C:\\c.vtproj", L"C:\\a.vtproj"}), Paths(list));
}

class StoredRecentProjects : public ::testing::Test {
 protected:
  // Writes the value directly, with any type and byte size, so Load can be fed data that
  // CRecentProjects would never write itself.
  void SetRaw(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKeyPath, 0, nullptr, 0, KEY_SET_VALUE,
                                             nullptr, &key, nullptr));
    RegSetValueExW(key, kRecentProjectsValue, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  void SetMulti(const std::wstring& text) {
    // The size comes from the string's length alone, so no terminator is added beyond the nulls
    // embedded in text.
    SetRaw(REG_MULTI_SZ, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)));
  }
  RegistryBackup settings{kSettingsKeyPath};
};

TEST_F(StoredRecentProjects, RoundTripsThroughTheMultiStringValue) {
  CRecentProjects list;
  ASSERT_EQ(S_OK, list.Load());
  EXPECT_EQ(0, list.Count()) << "no settings key yet";
  ASSERT_EQ(S_OK, list.Add(L"C:\\old\\a.vtproj"));
  ASSERT_EQ(S_OK, list.Add(L"D:\\new folder\\b.vtproj"));
  ASSERT_EQ(S_OK, list.Save());

  wchar_t raw[128] = {};
  DWORD size = sizeof(raw), type = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, kSettingsKeyPath, L"RecentProjects", RRF_RT_ANY, &type,
                                        raw, &size));
  EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);
  // Newest first, each path ends in a null, with one more null after the last: 23 characters for
  // the first path, 16 for the second and 1 for the end make 40.
  const std::wstring expected(L"D:\\new folder\\b.vtproj\0C:\\old\\a.vtproj\0\0", 40);
  EXPECT_EQ(expected, std::wstring(raw, size / sizeof(wchar_t)));

  CRecentProjects read;
  ASSERT_EQ(S_OK, read.Load());
  EXPECT_EQ(Paths(list), Paths(read));
  // An empty list is stored as an empty value, not left behind.
  read.Clear();
  ASSERT_EQ(S_OK, read.Save());
  ASSERT_EQ(S_OK, list.Load());
  EXPECT_EQ(0, list.Count());
}

TEST_F(StoredRecentProjects, ValuesItNeverWroteGiveWhatIsUsable) {
  std::wstring eleven;
  for (int n = 1; n <= 11; ++n) eleven += Numbered(n) + L'\0';
  // Longer than MAX_PATH, so Load skips it but keeps the path stored before it.
  const std::wstring overlong(MAX_PATH + 5, L'y');
  // Each case loads one hand-made value; an empty expected list marks the eleven-entry case, which
  // is checked separately below.
  const struct {
    const char* what;
    std::wstring value;
    std::vector<std::wstring> expected;
  } cases[] = {
      {"empty strings between", std::wstring(L"\0C:\\a.vtproj\0\0\0C:\\b.vtproj\0\0", 28),
       {L"C:\\a.vtproj", L"C:\\b.vtproj"}},
      {"no terminators at all", L"C:\\a.vtproj", {L"C:\\a.vtproj"}},
      {"a path too long to open", std::wstring(L"C:\\a.vtproj\0", 12) + overlong + std::wstring(L"\0\0", 2),
       {L"C:\\a.vtproj"}},
      {"more than ten", eleven, {}},
  };
  // The first case's length of 28 counts a leading null, two 11-character paths and five more
  // nulls; the empty strings among them are skipped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetMulti(c.value);
    CRecentProjects list;
    // The stale entry is added first so that each case also shows Load replacing what the list
    // held.
    list.Add(L"C:\\stale.vtproj");
    EXPECT_EQ(S_OK, list.Load());
    if (c.expected.empty()) {
      ASSERT_EQ(CRecentProjects::kCapacity, list.Count());
      // Of eleven stored entries, only the first ten are kept, in stored order.
      EXPECT_EQ(Numbered(1), list.Path(0));
      EXPECT_EQ(Numbered(10), list.Path(9));
    } else {
      EXPECT_EQ(c.expected, Paths(list));
    }
  }
  // A value of another type is not read as a list at all.
  const wchar_t single[] = L"C:\\a.vtproj";
  SetRaw(REG_SZ, single, sizeof(single));
  CRecentProjects list;
  // S_FALSE tells a value of the wrong type apart from a list that was read, even an empty one.
  EXPECT_EQ(S_FALSE, list.Load());
  EXPECT_EQ(0, list.Count());
  DWORD number = 7;
  SetRaw(REG_DWORD, &number, sizeof(number));
  EXPECT_EQ(S_FALSE, list.Load());
  EXPECT_EQ(0, list.Count());
}

}  // namespace
