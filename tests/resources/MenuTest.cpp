// Menus 102 and 109 as USER32 loads them: popup names, item IDs, captions and separators.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resource.h"

namespace {

// Node of the expected menu tree. A null text marks a separator. A non-empty submenu marks an item
// whose children are compared recursively and whose id is not checked.
struct ExpectedItem {
  UINT id;              // 0 for a separator or a submenu
  const wchar_t* text;  // null for a separator
  // The default lets two-field initialisers such as kSeparator and most rows leave the submenu
  // out.
  std::vector<ExpectedItem> submenu = {};  // the items of a submenu
};

struct ExpectedPopup {
  const wchar_t* caption;
  std::vector<ExpectedItem> items;
};

const ExpectedItem kSeparator = {0, nullptr};

struct MenuItem {
  UINT type = 0;
  UINT state = 0;
  UINT id = 0;
  HMENU submenu = nullptr;
  std::wstring text;
};

// TRUE makes position an index rather than a command ID. Text longer than 127 characters would be
// cut to fit the buffer.
MenuItem ReadItem(HMENU menu, int position) {
  wchar_t text[128] = {};
  MENUITEMINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = ARRAYSIZE(text);
  // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. On
  // failure the caller sees a mostly empty item.
  EXPECT_TRUE(GetMenuItemInfoW(menu, position, TRUE, &info)) << "position " << position;
  MenuItem item;
  item.type = info.fType;
  item.state = info.fState;
  item.id = info.wID;
  item.submenu = info.hSubMenu;
  item.text = text;
  return item;
}

void ExpectItems(HMENU menu, const std::vector<ExpectedItem>& items) {
  // An ASSERT in this helper returns only from this call, so a count mismatch in a submenu skips
  // that submenu while the caller's loop goes on.
  ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "item " << i);
    const MenuItem item = ReadItem(menu, static_cast<int>(i));
    if (items[i].text == nullptr) {
      // A separator has no text or ID to compare.
      EXPECT_TRUE(item.type & MFT_SEPARATOR);
      continue;
    }
    EXPECT_FALSE(item.type & MFT_SEPARATOR);
    EXPECT_EQ(item.text, items[i].text);
    // Enabling and checking is left to the command-status walker, so every item starts plain.
    EXPECT_EQ(item.state & (MFS_GRAYED | MFS_DISABLED | MFS_CHECKED), 0u);
    if (items[i].submenu.empty()) {
      EXPECT_EQ(item.submenu, nullptr);
      EXPECT_EQ(item.id, items[i].id);
    } else {
      ASSERT_NE(item.submenu, nullptr);
      // Recurses for items with children, such as the recent-projects entry under File.
      ExpectItems(item.submenu, items[i].submenu);
    }
  }
}

// Every top-level item must be a popup. Its caption is compared and its items are walked by
// ExpectItems.
void ExpectMenu(UINT menuId, const std::vector<ExpectedPopup>& expected) {
  HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuId));
  ASSERT_NE(menu, nullptr) << "menu " << menuId << ", error " << GetLastError();
  ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(expected.size())) << "menu " << menuId;
  for (size_t p = 0; p < expected.size(); ++p) {
    SCOPED_TRACE(testing::Message() << "menu " << menuId << ", popup " << p);
    const MenuItem popup = ReadItem(menu, static_cast<int>(p));
    EXPECT_EQ(popup.text, expected[p].caption);
    ASSERT_NE(popup.submenu, nullptr);
    ExpectItems(popup.submenu, expected[p].items);
  }
  DestroyMenu(menu);
}

TEST(MenuTest, MainMenuHasFileEditProjectSearchAndViewPopups) {
  // Items must appear in resource order. Text after a tab is shown as the key hint, and these
  // hints match the keys checked by the accelerator tests.
  ExpectMenu(IDR_MAINMENU,
             {{L"&File",
               {{40003, L"&New Project...\tCtrl+Shift+N"},
                {40005, L"&Open Project...\tCtrl+Shift+O"},
                {40150, L"Open an &Example..."},
                {0, L"&Recent Projects", {{40151, L"(No recent projects)"}}},
                {40006, L"&Close Project"},
                kSeparator,
                {40009, L"&Save File\tCtrl+S"},
                kSeparator,
                {40001, L"E&xit"}}},
              {L"&Edit", {{40040, L"Complete &Word\tCtrl+Space"}}},
              {L"&Project",
               {{40011, L"Edit Run &Parameters..."},
                kSeparator,
                {40012, L"&Start Without Debugging\tCtrl+F5"},
                {40013, L"&Compile..."},
                kSeparator,
                {40030, L"Start &Debugging\tF5"},
                {40031, L"C&ontinue\tF5"},
                {40032, L"Step O&ver\tF10"},
                {40033, L"Step &Into\tF11"},
                {40034, L"Step Ou&t\tShift+F11"},
                {40035, L"Pa&use"},
                {40036, L"Stop D&ebugging\tShift+F5"},
                {40018, L"Toggle &Breakpoint\tF9"},
                kSeparator,
                {40004, L"&Add File..."},
                {40010, L"&New File..."}}},
              {L"&Search",
               {{40041, L"Go to &Definition\tF12"},
                {40042, L"Find All &References\tShift+F12"},
                kSeparator,
                {40043, L"Find in &Files...\tCtrl+Shift+F"}}},
              {L"&View",
               {{40015, L"&Options"}, kSeparator, {40016, L"&Problems"}, {40017, L"&Next Problem\tF8"}}}});
}

TEST(MenuTest, ContextMenuHasRemoveAndSetDefault) {
  ExpectMenu(IDR_CONTEXTMENU,
             {{L"&Context", {{40007, L"&Remove"}, kSeparator, {40008, L"Set &Default"}}}});
}

TEST(MenuTest, MenuIdsThatAreNotMenusFailToLoad) {
  // Guards the test above against a loader that would hand back any menu for any ID.
  SetLastError(0);
  // IDD_NEWPROJECT names a dialog resource, so a lookup of the menu type with that ID must fail.
  EXPECT_EQ(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_NEWPROJECT)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

}  // namespace
