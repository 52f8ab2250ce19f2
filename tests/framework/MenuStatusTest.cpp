/*
 * Checks that UpdateMenuStatus asks an IOleCommandTarget about each menu's commands and turns the
 * answers into item states, and that LoadPopupMenu picks one popup out of a menu resource by its
 * caption. TableTarget stands in for the target: it answers from a map and records each
 * QueryStatus call, so the tests can check both the resulting menu states and how the target was
 * asked. StateOf and IsRadio read items back through GetMenuItemInfoW. The fixture builds a fresh
 * menu tree, including a submenu nested inside a submenu, before every test and destroys it
 * afterwards.
 */
#include <gtest/gtest.h>
#include <map>
#include "MenuStatus.h"

namespace {

constexpr UINT kTestMenu = 300;

// A command target that answers from a table and remembers how it was asked.
class TableTarget : public IOleCommandTarget {
 public:
  // Only IUnknown and IOleCommandTarget are answered, and any other interface clears the out
  // pointer.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleCommandTarget)) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // No reference count is kept, because the target is a fixture or stack member whose lifetime the
  // test controls.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override {
    // Each call appends one entry to asked, so asked[i] holds the command IDs of the i-th
    // QueryStatus call in the order they were passed.
    ++calls;
    lastGroup = group;
    lastText = text;
    asked.emplace_back();
    for (ULONG i = 0; i < count; ++i) {
      asked.back().push_back(commands[i].cmdID);
      // The caller must hand in every cmdf cleared, so an answer left over from an earlier call
      // cannot leak into this one.
      EXPECT_EQ(0u, commands[i].cmdf);
      auto it = flags.find(commands[i].cmdID);
      // A command missing from the table is answered as supported but not enabled, so by default
      // every item comes out grayed.
      commands[i].cmdf = it == flags.end() ? static_cast<DWORD>(OLECMDF_SUPPORTED) : it->second;
    }
    // The flags are filled in even when failWith is a failure, so the failure test shows that the
    // caller discards answers that came with an error.
    return failWith;
  }
  STDMETHODIMP Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) override { return E_NOTIMPL; }

  std::map<ULONG, DWORD> flags;
  HRESULT failWith = S_OK;
  int calls = 0;
  // Both pointers start at the non-null value 1 so that the later checks for nullptr prove
  // QueryStatus overwrote them.
  const GUID* lastGroup = reinterpret_cast<const GUID*>(1);
  OLECMDTEXT* lastText = reinterpret_cast<OLECMDTEXT*>(1);
  std::vector<std::vector<ULONG>> asked;
};

// byPosition chooses between a command ID and a zero-based position, which is needed to reach
// popup items that have no ID.
UINT StateOf(HMENU menu, UINT item, BOOL byPosition) {
  MENUITEMINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STATE | MIIM_FTYPE;
  EXPECT_TRUE(GetMenuItemInfoW(menu, item, byPosition, &info));
  return info.fState;
}

bool IsRadio(HMENU menu, UINT id) {
  MENUITEMINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE;
  GetMenuItemInfoW(menu, id, FALSE, &info);
  return (info.fType & MFT_RADIOCHECK) != 0;
}

// This is the state expected for an item that the code under test disabled.
constexpr UINT kGrayed = MFS_DISABLED | MFS_GRAYED;

class MenuStatusTest : public ::testing::Test {
 protected:
  // Menu bar: Open(1), separator, View >, Tools > (with a nested submenu), Exit(9)
  void SetUp() override {
    // The tree is Open, a separator, View with 11 to 13, Tools with 21 and the More popup holding
    // 31, and Exit. That gives the top menu five items, with View at position 2 and Tools at
    // position 3.
    m_menu = CreateMenu();
    m_view = CreatePopupMenu();
    m_tools = CreatePopupMenu();
    m_nested = CreatePopupMenu();
    AppendMenuW(m_menu, MF_STRING, 1, L"&Open");
    AppendMenuW(m_menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(m_view, MF_STRING, 11, L"Dark");
    AppendMenuW(m_view, MF_STRING, 12, L"Light");
    AppendMenuW(m_view, MF_STRING, 13, L"Wrap");
    AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_view), L"&View");
    AppendMenuW(m_nested, MF_STRING, 31, L"Deep");
    AppendMenuW(m_tools, MF_STRING, 21, L"Options");
    AppendMenuW(m_tools, MF_POPUP, reinterpret_cast<UINT_PTR>(m_nested), L"More");
    AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(m_tools), L"&Tools");
    AppendMenuW(m_menu, MF_STRING, 9, L"E&xit");
  }
  // Destroying the menu bar also destroys the popups attached to it, so only m_menu is destroyed.
  void TearDown() override { DestroyMenu(m_menu); }

  HMENU m_menu, m_view, m_tools, m_nested;
  TableTarget m_target;
};

TEST_F(MenuStatusTest, ItemsFollowTheTargetsAnswers) {
  m_target.flags = {{1, OLECMDF_SUPPORTED | OLECMDF_ENABLED},
                    {9, OLECMDF_SUPPORTED},
                    {11, OLECMDF_SUPPORTED | OLECMDF_ENABLED | OLECMDF_NINCHED},
                    {12, OLECMDF_SUPPORTED | OLECMDF_ENABLED},
                    {13, OLECMDF_SUPPORTED | OLECMDF_ENABLED | OLECMDF_LATCHED},
                    {21, OLECMDF_SUPPORTED | OLECMDF_LATCHED},
                    {31, OLECMDF_SUPPORTED}};
  int enabled = -1;
  // enabled starts at -1 so the test can tell it was written.
  ASSERT_EQ(S_OK, UpdateMenuStatus(nullptr, m_menu, &m_target, &enabled));

  // One call per menu, commands in menu order; separators and submenu items are not asked for.
  ASSERT_EQ(4, m_target.calls);
  // The top menu is asked first with just 1 and 9, then each submenu in order, and the nested one
  // comes right after Tools.
  EXPECT_EQ((std::vector<ULONG>{1, 9}), m_target.asked[0]);
  EXPECT_EQ((std::vector<ULONG>{11, 12, 13}), m_target.asked[1]);
  EXPECT_EQ((std::vector<ULONG>{21}), m_target.asked[2]);
  EXPECT_EQ((std::vector<ULONG>{31}), m_target.asked[3]);
  // Both calls passed a null command group and a null text buffer.
  EXPECT_EQ(nullptr, m_target.lastGroup);
  EXPECT_EQ(nullptr, m_target.lastText);

  EXPECT_EQ(static_cast<UINT>(MFS_ENABLED), StateOf(m_menu, 1, FALSE));
  EXPECT_EQ(kGrayed, StateOf(m_menu, 9, FALSE));
  // OLECMDF_NINCHED gives a radio-style check, while OLECMDF_LATCHED on item 13 gives a plain
  // check.
  EXPECT_EQ(static_cast<UINT>(MFS_CHECKED), StateOf(m_view, 11, FALSE));
  EXPECT_TRUE(IsRadio(m_view, 11));
  EXPECT_EQ(static_cast<UINT>(MFS_ENABLED), StateOf(m_view, 12, FALSE));
  EXPECT_FALSE(IsRadio(m_view, 12));
  EXPECT_EQ(static_cast<UINT>(MFS_CHECKED), StateOf(m_view, 13, FALSE));
  EXPECT_FALSE(IsRadio(m_view, 13));
  // Latched but not enabled gives an item that is both grayed and checked.
  EXPECT_EQ(kGrayed | MFS_CHECKED, StateOf(m_tools, 21, FALSE));
  EXPECT_EQ(kGrayed, StateOf(m_nested, 31, FALSE));

  // View has enabled items; Tools has none and its nested submenu neither: both grayed.
  EXPECT_EQ(static_cast<UINT>(MFS_ENABLED), StateOf(m_menu, 2, TRUE));
  // Tools only holds 21, which is grayed, and More, whose only item 31 is grayed, so Tools itself
  // is grayed.
  EXPECT_EQ(kGrayed, StateOf(m_menu, 3, TRUE));
  EXPECT_EQ(kGrayed, StateOf(m_tools, 1, TRUE));
  // Open and View count; Exit and Tools do not.
  EXPECT_EQ(2, enabled);
  // Grayed submenus stay in the menu.
  EXPECT_EQ(5, GetMenuItemCount(m_menu));
}

// Item 1 is answered without OLECMDF_SUPPORTED but is still enabled and checked. Because
// MFS_ENABLED is zero, MFS_CHECKED on its own means both.
TEST_F(MenuStatusTest, LaterAnswersReplaceEarlierStates) {
  m_target.flags = {{1, OLECMDF_ENABLED | OLECMDF_LATCHED}, {31, OLECMDF_ENABLED}};
  ASSERT_EQ(S_OK, UpdateMenuStatus(nullptr, m_menu, &m_target, nullptr));
  EXPECT_EQ(static_cast<UINT>(MFS_CHECKED), StateOf(m_menu, 1, FALSE));
  // Enabling only 31 inside More is enough to enable More and, through it, Tools.
  EXPECT_EQ(static_cast<UINT>(MFS_ENABLED), StateOf(m_tools, 1, TRUE));  // enabled through "Deep"
  EXPECT_EQ(static_cast<UINT>(MFS_ENABLED), StateOf(m_menu, 3, TRUE));

  // With an empty table the second pass must clear the earlier check and enable, which shows that
  // states are replaced rather than combined.
  m_target.flags = {};
  ASSERT_EQ(S_OK, UpdateMenuStatus(nullptr, m_menu, &m_target, nullptr));
  EXPECT_EQ(kGrayed, StateOf(m_menu, 1, FALSE));
  EXPECT_EQ(kGrayed, StateOf(m_menu, 3, TRUE));
}

TEST_F(MenuStatusTest, AllDisabledPopupReportsZero) {
  int enabled = -1;
  // A popup can be passed directly; none of Tools' items or submenus are enabled, so the count is
  // zero.
  ASSERT_EQ(S_OK, UpdateMenuStatus(nullptr, m_tools, &m_target, &enabled));
  EXPECT_EQ(0, enabled);
}

TEST_F(MenuStatusTest, QueryStatusFailureChangesNothing) {
  m_target.flags = {{1, OLECMDF_ENABLED}};
  m_target.failWith = E_ACCESSDENIED;
  // Item 9 is grayed in advance to show that the failed call leaves it as it was.
  EnableMenuItem(m_menu, 9, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
  EXPECT_EQ(E_ACCESSDENIED, UpdateMenuStatus(nullptr, m_menu, &m_target, nullptr));
  // The first call fails on the top menu, so no submenu is asked and no item state changes, not
  // even Open's.
  EXPECT_EQ(1, m_target.calls);
  EXPECT_EQ(static_cast<UINT>(MFS_ENABLED), StateOf(m_menu, 1, FALSE));
  EXPECT_EQ(kGrayed, StateOf(m_menu, 9, FALSE));
}

TEST_F(MenuStatusTest, EmptyMenuStillAsksOnce) {
  HMENU empty = CreatePopupMenu();
  int enabled = -1;
  EXPECT_EQ(S_OK, UpdateMenuStatus(nullptr, empty, &m_target, &enabled));
  // A menu with no items still produces one QueryStatus call with zero commands.
  EXPECT_EQ(1, m_target.calls);
  EXPECT_TRUE(m_target.asked[0].empty());
  EXPECT_EQ(0, enabled);
  DestroyMenu(empty);
  // A null menu or a null target is refused before the target is asked.
  EXPECT_EQ(E_INVALIDARG, UpdateMenuStatus(nullptr, nullptr, &m_target, nullptr));
  EXPECT_EQ(E_INVALIDARG, UpdateMenuStatus(nullptr, m_menu, nullptr, nullptr));
}

TEST(LoadPopupMenu, TakesThePopupByExactCaption) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Menu resource kTestMenu is loaded from the test program's own module.
  HMENU project = LoadPopupMenu(instance, kTestMenu, L"&Project");
  ASSERT_NE(nullptr, project);
  EXPECT_EQ(3, GetMenuItemCount(project));
  EXPECT_EQ(40012u, GetMenuItemID(project, 0));
  EXPECT_EQ(40013u, GetMenuItemID(project, 2));
  wchar_t text[64] = {};
  GetMenuStringW(project, 40012, text, 64, MF_BYCOMMAND);
  EXPECT_STREQ(L"&Run\tCtrl+F5", text);
  // It can be tracked as a context menu and is the caller's to destroy.
  EXPECT_TRUE(IsMenu(project));
  EXPECT_TRUE(DestroyMenu(project));

  // The caption must match exactly: case, the '&' mnemonic and trailing spaces all count. A
  // missing resource ID also returns nullptr.
  EXPECT_EQ(nullptr, LoadPopupMenu(instance, kTestMenu, L"&project"));
  EXPECT_EQ(nullptr, LoadPopupMenu(instance, kTestMenu, L"Project"));
  EXPECT_EQ(nullptr, LoadPopupMenu(instance, kTestMenu, L"&Project "));
  EXPECT_EQ(nullptr, LoadPopupMenu(instance, 301, L"&Project"));
  HMENU file = LoadPopupMenu(instance, kTestMenu, L"&File");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(40001u, GetMenuItemID(file, 0));
  DestroyMenu(file);
}

TEST(LoadPopupMenu, WorksWithUpdateMenuStatus) {
  HMENU project = LoadPopupMenu(GetModuleHandleW(nullptr), kTestMenu, L"&Project");
  ASSERT_NE(nullptr, project);
  // A default TableTarget has an empty table, so every item is supported but none is enabled.
  TableTarget target;  // every command supported, none enabled: all grayed
  int enabled = -1;
  EXPECT_EQ(S_OK, UpdateMenuStatus(nullptr, project, &target, &enabled));
  EXPECT_EQ(0, enabled);
  EXPECT_EQ(kGrayed, StateOf(project, 40012, FALSE));
  EXPECT_EQ(kGrayed, StateOf(project, 40013, FALSE));
  DestroyMenu(project);
}

}  // namespace
