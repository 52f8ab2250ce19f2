/*
 * Tests the settings code against the registry and the display. InitDpiScale fills the g_dpiX,
 * g_dpiY, g_scaleX and g_scaleY globals from the screen, and ParseKeyPath and GetRootKey turn a
 * root name into a predefined key. Also covered are OpenOrCreateKey and CScopedRegKey, the Custom0
 * to Custom15 colour values, and saving and restoring a window's placement. Registry fixtures run
 * inside a UserHiveSandbox and stop at once if it is not ok. Placement is stored as a 44-byte
 * REG_BINARY WINDOWPLACEMENT whose normal rectangle keeps its position while its width and height
 * become 96-DPI units; restoring scales them back by the current DPI and rejects records the
 * program would not write.
 */
#include <gtest/gtest.h>
#include <string>
#include "UserHiveSandbox.h"
#include "DisplayMetrics.h"
#include "RegistryKey.h"
#include "RegistrySettings.h"
#include "ScopedRegKey.h"

namespace {

// Sets the display metrics for one test and puts the start-up values back afterwards.
class ScopedDpi {
 public:
  // Saves the four globals before changing them, so the destructor can put them back even when a
  // test fails partway.
  explicit ScopedDpi(int dpi) : m_x(g_dpiX), m_y(g_dpiY), m_sx(g_scaleX), m_sy(g_scaleY) { Set(dpi); }
  ~ScopedDpi() {
    g_dpiX = m_x;
    g_dpiY = m_y;
    g_scaleX = m_sx;
    g_scaleY = m_sy;
  }
  // Delegates first so that the one-argument constructor saves the start-up values, then replaces
  // its square setting with the separate axes.
  ScopedDpi(int dpiX, int dpiY) : ScopedDpi(dpiX) { Set(dpiX, dpiY); }
  void Set(int dpi) { Set(dpi, dpi); }
  void Set(int dpiX, int dpiY) {
    g_dpiX = dpiX;
    g_dpiY = dpiY;
    // The scale is relative to 96 DPI: 144 gives 1.5 and 120 gives 1.25.
    g_scaleX = static_cast<float>(dpiX) / 96.0f;
    g_scaleY = static_cast<float>(dpiY) / 96.0f;
  }

 private:
  int m_x, m_y;
  float m_sx, m_sy;
};

TEST(DisplayMetrics, InitDpiScaleReadsTheScreen) {
  // The value 1 is only there for InitDpiScale to overwrite; the scope puts the start-up values
  // back afterwards.
  ScopedDpi keep(1);
  ASSERT_TRUE(InitDpiScale());
  HDC dc = GetDC(nullptr);
  // Each global must match what the screen's device context reports for that axis.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), g_dpiX);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), g_dpiY);
  ReleaseDC(nullptr, dc);
  // Each scale must be that axis's DPI divided by 96.
  EXPECT_FLOAT_EQ(g_dpiX / 96.0f, g_scaleX);
  EXPECT_FLOAT_EQ(g_dpiY / 96.0f, g_scaleY);
}

// One row of the ParseKeyPath table: the input, the expected result and, when parsing succeeds,
// the expected root and rest of the path.
struct ParseCase {
  const wchar_t* path;
  BOOL parsed;
  HKEY root;
  const wchar_t* subKey;
};

TEST(ParseKeyPath, Table) {
  // The root name runs to the first backslash and matches in its long or short form regardless of
  // case. A bare root, with or without the backslash, leaves an empty sub-key. HKU has no short
  // form, "HKCU Software" is not split at the space, and a leading backslash fails.
  const ParseCase cases[] = {
      {L"hkcu\\Software\\x", TRUE, HKEY_CURRENT_USER, L"Software\\x"},
      {L"HKU\\x", FALSE, nullptr, nullptr},
      {L"Software\\Korrel\\Colors", FALSE, nullptr, nullptr},
      {L"HKEY_LOCAL_MACHINE\\Software", TRUE, HKEY_LOCAL_MACHINE, L"Software"},
      {L"HKLM", TRUE, HKEY_LOCAL_MACHINE, L""},
      {L"HKLM\\", TRUE, HKEY_LOCAL_MACHINE, L""},
      {L"hKeY_cUrReNt_UsEr\\A\\B", TRUE, HKEY_CURRENT_USER, L"A\\B"},
      {L"HKEY_CLASSES_ROOT\\.vantra", TRUE, HKEY_CLASSES_ROOT, L".vantra"},
      {L"hkcr\\CLSID", TRUE, HKEY_CLASSES_ROOT, L"CLSID"},
      {L"HKEY_USERS\\.DEFAULT", TRUE, HKEY_USERS, L".DEFAULT"},
      {L"HKCUX\\Software", FALSE, nullptr, nullptr},
      {L"HKCU Software", FALSE, nullptr, nullptr},
      {L"H", FALSE, nullptr, nullptr},
      {L"", FALSE, nullptr, nullptr},
      {L"\\HKCU\\x", FALSE, nullptr, nullptr},
      // A root name of 32 characters or more never fits the name buffer.
      {L"HKEY_CURRENT_USER_WITH_A_LONG_TAIL\\x", FALSE, nullptr, nullptr},
  };
  for (const ParseCase& c : cases) {
    // Both outputs are preset so that the failing rows can show ParseKeyPath leaving them
    // untouched.
    const wchar_t* subKey = c.path;
    HKEY root = HKEY_CURRENT_USER;
    BOOL parsed = ParseKeyPath(c.path, &subKey, &root);
    EXPECT_EQ(c.parsed, parsed) << c.path;
    if (c.parsed) {
      EXPECT_EQ(c.root, root) << c.path;
      EXPECT_STREQ(c.subKey, subKey) << c.path;
      // On success the sub-key points into the caller's own string, just past the root and its
      // backslash.
      EXPECT_GE(subKey, c.path);  // points into the path
      EXPECT_LE(subKey, c.path + wcslen(c.path));
    } else {
      EXPECT_EQ(c.path, subKey) << c.path;
      EXPECT_EQ(HKEY_CURRENT_USER, root) << c.path;
    }
  }
  // Null arguments give FALSE.
  EXPECT_FALSE(ParseKeyPath(nullptr, nullptr, nullptr));
}

TEST(GetRootKey, NamesAndShortForms) {
  // Each name maps to its predefined key whatever the case of its letters, and the short forms
  // HKLM, HKCU and HKCR are accepted.
  struct {
    const wchar_t* name;
    HKEY root;
  } known[] = {{L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {L"hklm", HKEY_LOCAL_MACHINE},
               {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},   {L"Hkcu", HKEY_CURRENT_USER},
               {L"hkey_classes_root", HKEY_CLASSES_ROOT},   {L"HKCR", HKEY_CLASSES_ROOT},
               {L"HKEY_USERS", HKEY_USERS}};
  for (auto& k : known) {
    HKEY root = nullptr;
    EXPECT_EQ(S_OK, GetRootKey(k.name, &root)) << k.name;
    EXPECT_EQ(k.root, root) << k.name;
  }
  // No short form for HKEY_USERS; only ASCII letters fold (U+0131, dotless i, is no 'I').
  const wchar_t* unknown[] = {L"HKU", L"HKCU ", L"", L"HKEY_CURRENT_CONFIG", L"HKEY_USERS\\", L"HKLM\x0131"};
  for (const wchar_t* name : unknown) {
    // Preset so the test can see an unknown name leave the output key as it was.
    HKEY root = HKEY_LOCAL_MACHINE;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), GetRootKey(name, &root)) << name;
    EXPECT_EQ(HKEY_LOCAL_MACHINE, root);
  }
  // Pins the numeric form of the not-found HRESULT that the calls above return.
  EXPECT_EQ(static_cast<HRESULT>(0x80070490), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
}

class RegistryTest : public ::testing::Test {
 protected:
  // A failed sandbox ends the test here, before anything touches the registry.
  void SetUp() override { ASSERT_TRUE(m_hive.ok()); }
  UserHiveSandbox m_hive{L"Registry"};
};

// Opens the key for reading and closes it straight away; only whether the open succeeds matters.
bool KeyExists(HKEY root, const wchar_t* path) {
  HKEY key;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST_F(RegistryTest, OpenOrCreateKeyCreatesThenOpens) {
  HKEY key = nullptr;
  // A path without a root prefix lands under HKEY_CURRENT_USER; the second open, through HKCU,
  // confirms this by reading the value back.
  ASSERT_EQ(S_OK, OpenOrCreateKey(L"Software\\Korrel\\Probe", KEY_WRITE, &key));
  DWORD value = 5;
  EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4));
  RegCloseKey(key);
  // The same key again, this time through a root prefix.
  ASSERT_EQ(S_OK, OpenOrCreateKey(L"HKCU\\Software\\Korrel\\Probe", KEY_READ, &key));
  DWORD read = 0, size = 4;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&read), &size));
  EXPECT_EQ(5u, read);
  RegCloseKey(key);

  ASSERT_EQ(S_OK, OpenOrCreateKey(L"HKEY_CURRENT_USER", KEY_READ, &key));
  // A root-only path hands back the predefined key itself, which is why this handle is not closed.
  EXPECT_EQ(HKEY_CURRENT_USER, key);
  EXPECT_EQ(E_INVALIDARG, OpenOrCreateKey(nullptr, KEY_READ, &key));
  EXPECT_EQ(E_INVALIDARG, OpenOrCreateKey(L"Software", KEY_READ, nullptr));
}

// The handle is usable for the holder's scope and closed when it ends, so a key read on a
// failure path is not left open.
TEST_F(RegistryTest, ScopedRegKeyClosesAtTheEndOfItsScope) {
  HKEY seen = nullptr;
  {
    CScopedRegKey key;
    ASSERT_EQ(S_OK, OpenOrCreateKey(L"Software\\Korrel\\Scoped", KEY_READ, &key));
    seen = key;
    // Preset to 99 so the test can see the call fill it in; a newly created key has no sub-keys.
    DWORD subKeys = 99;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, subKeys);
  }
  ASSERT_NE(nullptr, seen);
  // Once the holder's scope has ended, the old handle value is no longer valid, so the query fails
  // with ERROR_INVALID_HANDLE.
  EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryInfoKeyW(seen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryTest, CustomColorsWithOnlyCustom3) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\Korrel\\Colors", &key));
  DWORD color = RGB(12, 34, 56);
  RegSetValueExW(key, L"Custom3", 0, REG_DWORD, reinterpret_cast<BYTE*>(&color), 4);
  RegCloseKey(key);

  DWORD colors[16];
  // Every slot gets a marker so the test can see LoadCustomColors overwrite the slots that have no
  // stored value.
  for (DWORD& c : colors) c = 0xDEADBEEF;
  int count = 16;
  ASSERT_EQ(S_OK, LoadCustomColors(colors, &count));
  // count comes in as the array size and goes out as the number of values found, here one; slot 3
  // gets the stored colour and all the others become zero.
  EXPECT_EQ(1, count);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i == 3 ? color : 0u, colors[i]) << i;
}

TEST_F(RegistryTest, CustomColorsMissingKeyFailsWithZeros) {
  DWORD colors[4] = {1, 2, 3, 4};
  int count = 4;
  // Without the colours key the call fails, yet it still zeroes both the array and the count.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), LoadCustomColors(colors, &count));
  EXPECT_EQ(0, count);
  for (DWORD c : colors) EXPECT_EQ(0u, c);
}

TEST_F(RegistryTest, CustomColorsRoundTrip) {
  DWORD saved[16];
  for (int i = 0; i < 16; ++i) saved[i] = RGB(i, 255 - i, i * 3);
  ASSERT_EQ(S_OK, SaveCustomColors(saved, 16));
  DWORD loaded[16] = {};
  int count = 16;
  ASSERT_EQ(S_OK, LoadCustomColors(loaded, &count));
  EXPECT_EQ(16, count);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(saved[i], loaded[i]) << i;
  // Only the capacity asked for is read.
  count = 2;
  ASSERT_EQ(S_OK, LoadCustomColors(loaded, &count));
  EXPECT_EQ(2, count);
  // The values are REG_DWORD named Custom0..Custom15.
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Korrel\\Colors", &key));
  DWORD type = 0, value = 0, size = 4;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"Custom15", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
  EXPECT_EQ(saved[15], value);
  RegCloseKey(key);
}

TEST_F(RegistryTest, CustomColorTooLongIsNotCounted) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\Korrel\\Colors", &key));
  BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Eight bytes do not fit a DWORD colour, so Custom0 is left out of the count and its slot set to
  // zero, while Custom1 is still read.
  RegSetValueExW(key, L"Custom0", 0, REG_BINARY, eight, 8);
  DWORD color = 0x123456;
  RegSetValueExW(key, L"Custom1", 0, REG_DWORD, reinterpret_cast<BYTE*>(&color), 4);
  RegCloseKey(key);
  DWORD colors[2] = {9, 9};
  int count = 2;
  ASSERT_EQ(S_OK, LoadCustomColors(colors, &count));
  EXPECT_EQ(1, count);
  EXPECT_EQ(0u, colors[0]);
  EXPECT_EQ(0x123456u, colors[1]);
}

class PlacementTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // A hidden top-level STATIC window, 200 by 100 at the origin, gives each placement test a real
    // handle to save from and restore to.
    m_window = CreateWindowExW(0, L"STATIC", L"placement", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, m_window);
  }
  void TearDown() override { DestroyWindow(m_window); }

  void PlaceNormal(int left, int top, int width, int height) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    // SW_HIDE sets the normal rectangle without showing the window, so the later visibility checks
    // can tell whether a restore showed it.
    placement.showCmd = SW_HIDE;
    placement.rcNormalPosition = {left, top, left + width, top + height};
    ASSERT_TRUE(SetWindowPlacement(m_window, &placement));
  }
  WINDOWPLACEMENT Stored() {
    WINDOWPLACEMENT placement = {};
    HKEY key;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyW(HKEY_CURRENT_USER, L"Software\\Korrel\\VantraStudio", &key));
    DWORD type = 0, size = sizeof(placement);
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExW(key, L"WindowPlacement", nullptr, &type, reinterpret_cast<BYTE*>(&placement), &size));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    // 44 bytes is the size of WINDOWPLACEMENT, and the stored record must be exactly that size.
    EXPECT_EQ(44u, size);
    RegCloseKey(key);
    return placement;
  }
  void Store(const WINDOWPLACEMENT& placement, DWORD size = 44, DWORD type = REG_BINARY) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\Korrel\\VantraStudio", &key));
    std::string bytes(reinterpret_cast<const char*>(&placement), sizeof(placement));
    // Cuts the record short, or pads it with zero bytes, to the requested size, so that bad sizes
    // and types can be stored for restore to reject.
    bytes.resize(size, '\0');
    RegSetValueExW(key, L"WindowPlacement", 0, type, reinterpret_cast<const BYTE*>(bytes.data()), size);
    RegCloseKey(key);
  }

  HWND m_window = nullptr;
};

TEST_F(PlacementTest, SavedAt144RestoredAt96) {
  ScopedDpi dpi(144);
  PlaceNormal(100, 50, 900, 600);
  ASSERT_EQ(S_OK, SaveWindowPlacement(m_window));
  WINDOWPLACEMENT stored = Stored();
  EXPECT_EQ(44u, stored.length);
  // The position is stored as given while the size becomes 96-DPI units: 900 by 600 at 144 DPI
  // becomes 600 by 400, so right is 100 + 600 and bottom is 50 + 400.
  EXPECT_EQ(100, stored.rcNormalPosition.left);
  EXPECT_EQ(50, stored.rcNormalPosition.top);
  EXPECT_EQ(700, stored.rcNormalPosition.right);
  EXPECT_EQ(450, stored.rcNormalPosition.bottom);
  // The window was hidden when it was saved, yet the stored command is SW_SHOWNORMAL.
  EXPECT_EQ(static_cast<UINT>(SW_SHOWNORMAL), stored.showCmd);

  dpi.Set(96);
  PlaceNormal(0, 0, 200, 100);
  int show = SW_SHOWNORMAL;
  ASSERT_EQ(S_OK, RestoreWindowPlacement(m_window, &show));
  EXPECT_EQ(SW_SHOWNORMAL, show);
  // Restore applies the placement and reports the show command, but does not make the window
  // visible itself.
  EXPECT_FALSE(IsWindowVisible(m_window));
  WINDOWPLACEMENT now = {};
  now.length = sizeof(now);
  GetWindowPlacement(m_window, &now);
  EXPECT_EQ(100, now.rcNormalPosition.left);
  EXPECT_EQ(50, now.rcNormalPosition.top);
  // At 96 DPI the stored 600 by 400 is used unchanged, at the stored position.
  EXPECT_EQ(600, now.rcNormalPosition.right - now.rcNormalPosition.left);
  EXPECT_EQ(400, now.rcNormalPosition.bottom - now.rcNormalPosition.top);
}

TEST_F(PlacementTest, PositionsScaleAndTruncate) {
  WINDOWPLACEMENT record = {};
  record.length = 44;
  record.showCmd = SW_SHOWNORMAL;
  record.ptMinPosition = {-1, -1};
  record.ptMaxPosition = {-1, -1};
  // The negative left edge is kept as it is; only the width of 333 and the height of 101 are
  // scaled.
  record.rcNormalPosition = {-30, 20, -30 + 333, 20 + 101};
  Store(record);
  ScopedDpi dpi(120);
  int show = SW_SHOW;
  ASSERT_EQ(S_OK, RestoreWindowPlacement(m_window, &show));
  WINDOWPLACEMENT now = {};
  now.length = sizeof(now);
  GetWindowPlacement(m_window, &now);
  EXPECT_EQ(-30, now.rcNormalPosition.left);
  EXPECT_EQ(20, now.rcNormalPosition.top);
  EXPECT_EQ(416, now.rcNormalPosition.right - now.rcNormalPosition.left);   // 333 * 120 / 96 = 416.25
  EXPECT_EQ(126, now.rcNormalPosition.bottom - now.rcNormalPosition.top);  // 101 * 120 / 96 = 126.25

  // Saved again at 120 DPI the size goes back to 96-DPI units, truncated: 416 * 96 / 120 = 332.8.
  ASSERT_EQ(S_OK, SaveWindowPlacement(m_window));
  WINDOWPLACEMENT stored = Stored();
  EXPECT_EQ(-30 + 332, stored.rcNormalPosition.right);
  EXPECT_EQ(20 + 100, stored.rcNormalPosition.bottom);
}

TEST_F(PlacementTest, ShowCommandRules) {
  // Requests of SW_SHOWNORMAL, SW_SHOW and SW_SHOWDEFAULT give way to a stored SW_SHOWMAXIMIZED,
  // and SW_SHOWDEFAULT also gives way to a stored SW_SHOWNORMAL. Explicit minimise, maximise and
  // hide requests keep their own command whatever was stored.
  struct {
    int requested;
    UINT stored;
    int expected;
  } cases[] = {
      {SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
      {SW_SHOW, SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
      {SW_SHOWDEFAULT, SW_SHOWMAXIMIZED, SW_SHOWMAXIMIZED},
      {SW_SHOWDEFAULT, SW_SHOWNORMAL, SW_SHOWNORMAL},
      {SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE},
      {SW_SHOWMAXIMIZED, SW_SHOWNORMAL, SW_SHOWMAXIMIZED},
      {SW_SHOWMINIMIZED, SW_SHOWNORMAL, SW_SHOWMINIMIZED},
      {SW_HIDE, SW_SHOWMAXIMIZED, SW_HIDE},
  };
  for (auto& c : cases) {
    WINDOWPLACEMENT record = {};
    record.length = 44;
    record.showCmd = c.stored;
    record.rcNormalPosition = {10, 10, 310, 210};
    Store(record);
    int show = c.requested;
    ASSERT_EQ(S_OK, RestoreWindowPlacement(m_window, &show));
    EXPECT_EQ(c.expected, show) << "requested " << c.requested << " stored " << c.stored;
    // No case makes the window visible, whatever command it reports.
    EXPECT_FALSE(IsWindowVisible(m_window));
  }
}

TEST_F(PlacementTest, ClosedMaximisedStartsMaximised) {
  PlaceNormal(40, 30, 500, 300);
  ShowWindow(m_window, SW_SHOWMAXIMIZED);
  ASSERT_EQ(S_OK, SaveWindowPlacement(m_window));
  // Saving while maximised stores SW_SHOWMAXIMIZED, which then replaces the later SW_SHOWNORMAL
  // request.
  EXPECT_EQ(static_cast<UINT>(SW_SHOWMAXIMIZED), Stored().showCmd);
  ShowWindow(m_window, SW_HIDE);
  int show = SW_SHOWNORMAL;
  ASSERT_EQ(S_OK, RestoreWindowPlacement(m_window, &show));
  EXPECT_EQ(SW_SHOWMAXIMIZED, show);
}

TEST_F(PlacementTest, MissingOrOversizedValueAppliesNothing) {
  PlaceNormal(7, 8, 210, 110);
  int show = SW_SHOWNORMAL;
  // No value has been stored yet in this fresh sandbox.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), RestoreWindowPlacement(m_window, &show));
  WINDOWPLACEMENT record = {};
  record.length = 44;
  record.showCmd = SW_SHOWMAXIMIZED;
  record.rcNormalPosition = {300, 300, 900, 900};
  // 48 bytes, four more than a WINDOWPLACEMENT, are refused with ERROR_MORE_DATA rather than read
  // in part.
  Store(record, 48);
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MORE_DATA), RestoreWindowPlacement(m_window, &show));
  // The failed restore changes neither the show command nor the placement set by PlaceNormal.
  EXPECT_EQ(SW_SHOWNORMAL, show);
  WINDOWPLACEMENT now = {};
  now.length = sizeof(now);
  GetWindowPlacement(m_window, &now);
  EXPECT_EQ(7, now.rcNormalPosition.left);
  EXPECT_EQ(210, now.rcNormalPosition.right - now.rcNormalPosition.left);
  // A null show pointer is refused.
  EXPECT_EQ(E_INVALIDARG, RestoreWindowPlacement(m_window, nullptr));
}

// X and Y scale by their own DPI, in both directions: a window wider than high at 144 x 96 DPI.
TEST_F(PlacementTest, NonSquareDpiScalesEachAxisByItsOwn) {
  ScopedDpi dpi(144, 96);
  PlaceNormal(100, 50, 900, 480);
  ASSERT_EQ(S_OK, SaveWindowPlacement(m_window));
  WINDOWPLACEMENT stored = Stored();
  EXPECT_EQ(100 + 600, stored.rcNormalPosition.right);   // 900 * 96 / 144
  EXPECT_EQ(50 + 480, stored.rcNormalPosition.bottom);   // 480 * 96 / 96
  PlaceNormal(0, 0, 200, 100);
  int show = SW_SHOWNORMAL;
  ASSERT_EQ(S_OK, RestoreWindowPlacement(m_window, &show));
  WINDOWPLACEMENT now = {};
  now.length = sizeof(now);
  GetWindowPlacement(m_window, &now);
  EXPECT_EQ(100, now.rcNormalPosition.left);
  EXPECT_EQ(50, now.rcNormalPosition.top);
  EXPECT_EQ(900, now.rcNormalPosition.right - now.rcNormalPosition.left);
  EXPECT_EQ(480, now.rcNormalPosition.bottom - now.rcNormalPosition.top);
  // Read back at 96 x 144 instead, the same record gives 600 wide and 720 high.
  dpi.Set(96, 144);
  // The record holds 600 by 480 in 96-DPI units, so at 96 by 144 it becomes 600 * 96 / 96 = 600
  // wide and 480 * 144 / 96 = 720 high.
  ASSERT_EQ(S_OK, RestoreWindowPlacement(m_window, &show));
  GetWindowPlacement(m_window, &now);
  EXPECT_EQ(600, now.rcNormalPosition.right - now.rcNormalPosition.left);
  EXPECT_EQ(720, now.rcNormalPosition.bottom - now.rcNormalPosition.top);
}

// A stored value this program would never write leaves the window as it was created: shown with
// the command it was started with, at its default size and position.
TEST_F(PlacementTest, BadValuesLeaveTheDefaultWindow) {
  WINDOWPLACEMENT good = {};
  good.length = 44;
  good.showCmd = SW_SHOWNORMAL;
  good.rcNormalPosition = {40, 30, 540, 330};
  auto with = [&](UINT show, RECT rect) {
    WINDOWPLACEMENT p = good;
    p.showCmd = show;
    p.rcNormalPosition = rect;
    return p;
  };
  // Each row stores one altered copy of the good record: a wrong size, a type other than
  // REG_BINARY, a show command outside those accepted, or a normal rectangle that is off screen,
  // empty or inverted.
  struct {
    const char* what;
    WINDOWPLACEMENT record;
    DWORD size;
    DWORD type;
  } cases[] = {
      {"8 bytes", good, 8, REG_BINARY},
      {"43 bytes", good, 43, REG_BINARY},
      {"empty", good, 0, REG_BINARY},
      {"REG_DWORD of 44 bytes", good, 44, REG_DWORD},
      {"REG_SZ of 44 bytes", good, 44, REG_SZ},
      {"REG_NONE", good, 44, REG_NONE},
      {"SW_HIDE", with(SW_HIDE, good.rcNormalPosition), 44, REG_BINARY},
      {"SW_SHOWNOACTIVATE", with(SW_SHOWNOACTIVATE, good.rcNormalPosition), 44, REG_BINARY},
      {"SW_SHOW", with(SW_SHOW, good.rcNormalPosition), 44, REG_BINARY},
      {"SW_SHOWMINNOACTIVE", with(SW_SHOWMINNOACTIVE, good.rcNormalPosition), 44, REG_BINARY},
      {"SW_FORCEMINIMIZE", with(SW_FORCEMINIMIZE, good.rcNormalPosition), 44, REG_BINARY},
      {"show command 0xFFFFFFFF", with(0xFFFFFFFFu, good.rcNormalPosition), 44, REG_BINARY},
      {"far right and below", with(SW_SHOWNORMAL, {20000, 20000, 20600, 20400}), 44, REG_BINARY},
      {"far left and above", with(SW_SHOWNORMAL, {-9000, -9000, -8400, -8600}), 44, REG_BINARY},
      {"below the screen", with(SW_SHOWNORMAL, {40, 30000, 540, 30300}), 44, REG_BINARY},
      {"maximised off screen", with(SW_SHOWMAXIMIZED, {20000, 20000, 20600, 20400}), 44, REG_BINARY},
      {"empty rectangle", with(SW_SHOWNORMAL, {40, 30, 40, 30}), 44, REG_BINARY},
      {"inverted rectangle", with(SW_SHOWNORMAL, {540, 330, 40, 30}), 44, REG_BINARY},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh window at the system's default position, sized 600 by 460, so its
    // rectangle as created is what must survive.
    HWND window = CreateWindowExW(0, L"STATIC", L"default", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 600,
                                  460, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, window);
    RECT created;
    GetWindowRect(window, &created);
    Store(c.record, c.size, c.type);
    int show = SW_SHOWNORMAL;
    // Each bad record gives ERROR_INVALID_DATA, unlike a missing value or an oversized one, which
    // give their own codes in the test above.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_DATA), RestoreWindowPlacement(window, &show)) << c.what;
    EXPECT_EQ(SW_SHOWNORMAL, show) << c.what;
    // The frame then shows the window with that command (the end-to-end tests watch that; a
    // top-level ShowWindow costs seconds on a display without a window manager).
    EXPECT_FALSE(IsWindowVisible(window)) << c.what;
    EXPECT_FALSE(IsIconic(window)) << c.what;
    EXPECT_FALSE(IsZoomed(window)) << c.what;
    RECT shown;
    GetWindowRect(window, &shown);
    // Position and size still match the window as created, so no part of the rejected record was
    // applied.
    EXPECT_EQ(created.left, shown.left) << c.what;
    EXPECT_EQ(created.top, shown.top) << c.what;
    EXPECT_EQ(600, shown.right - shown.left) << c.what;
    EXPECT_EQ(460, shown.bottom - shown.top) << c.what;
    DestroyWindow(window);
  }
  // The good record itself is applied.
  Store(good);
  int show = SW_SHOWNORMAL;
  // The good record is accepted, so each failure above comes from the one field that was altered.
  EXPECT_EQ(S_OK, RestoreWindowPlacement(m_window, &show));
}

TEST_F(PlacementTest, SaveOfAnInvalidWindowFails) {
  // 0x1234 is not a window handle here, and the save fails with the invalid-handle error.
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), SaveWindowPlacement(reinterpret_cast<HWND>(0x1234)));
  // The failed save creates nothing in the registry, not even the settings key.
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Korrel\\VantraStudio"));
}

TEST(RegistryPaths, AreTheProgramsOwn) {
  // Pins both key paths, which other tests in this file also spell out literally.
  EXPECT_STREQ(L"Software\\Korrel\\VantraStudio", kSettingsKeyPath);
  EXPECT_STREQ(L"Software\\Korrel\\Colors", kColorsKeyPath);
}

}  // namespace
