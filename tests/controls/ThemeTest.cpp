/*
 * Tests for ReadThemeState and ApplyDarkTitleBar, run inside a per-test UserHiveSandbox. When the
 * Personalize key exists, its AppsUseLightTheme value decides dark or light and fromSystemSetting
 * is 1. Without the key, the COLOR_WINDOW system colour decides by brightness. ScopedWindowColor
 * changes that colour through SetSysColors for one case and restores it afterwards.
 */
#include <gtest/gtest.h>
#include "UserHiveSandbox.h"
#include "Theme.h"

namespace {

const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Changes the window colour for one test and puts the previous one back.
class ScopedWindowColor {
 public:
  // The previous colour is read in the initializer list, before Set replaces it.
  explicit ScopedWindowColor(COLORREF color) : m_previous(GetSysColor(COLOR_WINDOW)) { Set(color); }
  ~ScopedWindowColor() { Set(m_previous); }
  static void Set(COLORREF color) {
    INT element = COLOR_WINDOW;
    SetSysColors(1, &element, &color);
  }

 private:
  COLORREF m_previous;
};

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_hive.ok()); }
  // A null lightTheme creates the key without the value.
  void WritePersonalize(const DWORD* lightTheme) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, kPersonalize, &key));
    if (lightTheme)
      RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(lightTheme), 4);
    RegCloseKey(key);
  }
  ThemeState Read() {
    // Both fields are seeded with 0xEE, so a field ReadThemeState never writes shows up as a
    // mismatch.
    ThemeState state = {0xEE, 0xEE};
    ReadThemeState(state);
    return state;
  }
  UserHiveSandbox m_hive{L"Theme"};
};

TEST_F(ThemeTest, AppsUseLightThemeZeroIsDark) {
  DWORD zero = 0;
  WritePersonalize(&zero);
  ScopedWindowColor white(RGB(255, 255, 255));  // the setting wins over the window colour
  ThemeState state = Read();
  EXPECT_EQ(1, state.isDark);
  EXPECT_EQ(1, state.fromSystemSetting);
}

TEST_F(ThemeTest, AppsUseLightThemeOneIsLight) {
  DWORD one = 1;
  WritePersonalize(&one);
  ScopedWindowColor black(RGB(0, 0, 0));
  ThemeState state = Read();
  EXPECT_EQ(0, state.isDark);
  EXPECT_EQ(1, state.fromSystemSetting);
}

TEST_F(ThemeTest, KeyWithoutValueIsLight) {
  WritePersonalize(nullptr);
  ScopedWindowColor black(RGB(0, 0, 0));
  ThemeState state = Read();
  EXPECT_EQ(0, state.isDark);
  EXPECT_EQ(1, state.fromSystemSetting);
}

TEST_F(ThemeTest, WithoutTheKeyTheWindowColourDecides) {
  struct {
    COLORREF color;
    BYTE dark;
  } cases[] = {
      {RGB(255, 255, 255), 0},  // 2040
      {RGB(128, 128, 128), 1},  // exactly 1024
      {RGB(129, 128, 128), 0},  // 1026
      {RGB(128, 128, 129), 0},  // 1025: blue counts once
      {RGB(40, 40, 40), 1},
      {RGB(0, 255, 0), 0},  // green weighs most: 1275
      {RGB(255, 0, 255), 1},  // 765
  };
  for (auto& c : cases) {
    ScopedWindowColor color(c.color);
    // Confirms SetSysColors took effect; otherwise the case would test the previous colour.
    ASSERT_EQ(c.color, GetSysColor(COLOR_WINDOW));
    ThemeState state = Read();
    EXPECT_EQ(c.dark, state.isDark) << std::hex << c.color;
    EXPECT_EQ(0, state.fromSystemSetting);
  }
}

TEST(DarkTitleBar, AppliesInBothThemesAndLetsTheLibraryGo) {
  HWND window = CreateWindowExW(0, L"STATIC", L"title", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, window);
  bool loadedBefore = GetModuleHandleW(L"dwmapi.dll") != nullptr;
  ApplyDarkTitleBar(ThemeState{1, 1}, window);
  ApplyDarkTitleBar(ThemeState{0, 0}, window);
  ApplyDarkTitleBar(ThemeState{1, 0}, nullptr);  // the system refuses; nothing is reported
  // Calls in either theme, and with no window at all, must leave dwmapi.dll loaded only if it was
  // loaded before.
  EXPECT_EQ(loadedBefore, GetModuleHandleW(L"dwmapi.dll") != nullptr);
  DestroyWindow(window);
}

}  // namespace
