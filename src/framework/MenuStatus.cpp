/*
 * Sets menu item states from the answers of an IOleCommandTarget and takes popups out of menu
 * resources. UpdateMenuStatus gathers the command IDs of one menu level into an OLECMD array and
 * asks QueryStatus once. It applies the flags it gets back, then recurses into each submenu and
 * enables the submenu's item only when something inside it is enabled. LoadPopupMenu loads a whole
 * menu resource, detaches the matching popup so that destroying the rest leaves it alive, and
 * hands it to the caller.
 */
#include "MenuStatus.h"
#include <cwchar>
#include "TArray.h"

namespace {

void SetItemState(HMENU menu, UINT item, BOOL byPosition, UINT state) {
  MENUITEMINFOW info = {};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_STATE;
  info.fState = state;
  SetMenuItemInfoW(menu, item, byPosition, &info);
}

}  // namespace

HRESULT UpdateMenuStatus(const GUID* group, HMENU menu, IOleCommandTarget* target, int* enabledCount) {
  if (!menu || !target) return E_INVALIDARG;
  TArray<OLECMD> commands;
  TArray<HMENU> submenus;
  HRESULT hr = S_OK;
  int itemCount = GetMenuItemCount(menu);
  for (int position = 0; position < itemCount && SUCCEEDED(hr); ++position) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_SUBMENU;
    // An item that cannot be read is skipped, so it does not stop the walk.
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) continue;
    if (info.hSubMenu) {
      hr = submenus.Append(info.hSubMenu);
    } else if (info.wID != 0 && info.wID != static_cast<UINT>(-1)) {
      // cmdf starts at 0, so a command the target does not answer ends up disabled and unchecked.
      OLECMD command = {info.wID, 0};
      hr = commands.Append(command);
    }
  }
  if (FAILED(hr)) return hr;

  hr = target->QueryStatus(group, static_cast<ULONG>(commands.count), commands.data, nullptr);
  if (FAILED(hr)) return hr;

  int enabled = 0;
  for (int64_t i = 0; i < commands.count; ++i) {
    const OLECMD& command = commands.data[i];
    // For example, SUPPORTED|ENABLED|LATCHED gives MFS_ENABLED|MFS_CHECKED, while SUPPORTED alone
    // gives a grayed item.
    UINT state = MFS_DISABLED | MFS_GRAYED;
    if (command.cmdf & OLECMDF_ENABLED) {
      state = MFS_ENABLED;
      ++enabled;
    }
    if (command.cmdf & OLECMDF_LATCHED) state |= MFS_CHECKED;
    SetItemState(menu, command.cmdID, FALSE, state);
    if (command.cmdf & OLECMDF_NINCHED)
      CheckMenuRadioItem(menu, command.cmdID, command.cmdID, command.cmdID, MF_BYCOMMAND);
  }

  for (int64_t i = 0; i < submenus.count; ++i) {
    HMENU submenu = submenus.data[i];
    int submenuEnabled = 0;
    hr = UpdateMenuStatus(group, submenu, target, &submenuEnabled);
    if (FAILED(hr)) return hr;
    UINT state = MFS_DISABLED | MFS_GRAYED;
    if (submenuEnabled > 0) {
      state = MFS_ENABLED;
      ++enabled;
    }
    // A submenu's item is found again by position, because the submenu itself is what identifies
    // the item here.
    for (int position = 0; position < itemCount; ++position) {
      if (GetSubMenu(menu, position) == submenu) {
        SetItemState(menu, position, TRUE, state);
        break;
      }
    }
  }

  if (enabledCount) *enabledCount = enabled;
  return hr;
}

HMENU LoadPopupMenu(HINSTANCE instance, UINT menuId, const wchar_t* caption) {
  if (!caption) return nullptr;
  HMENU loaded = LoadMenuW(instance, MAKEINTRESOURCEW(menuId));
  if (!loaded) return nullptr;
  int itemCount = GetMenuItemCount(loaded);
  for (int position = 0; position < itemCount; ++position) {
    wchar_t text[128] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_SUBMENU;
    info.dwTypeData = text;
    info.cch = 128;
    if (!GetMenuItemInfoW(loaded, position, TRUE, &info) || !info.hSubMenu) continue;
    if (wcscmp(text, caption) == 0) {
      HMENU popup = info.hSubMenu;
      // RemoveMenu detaches the popup without destroying it, so DestroyMenu on the loaded menu
      // leaves the popup for the caller.
      RemoveMenu(loaded, position, MF_BYPOSITION);
      DestroyMenu(loaded);
      return popup;
    }
  }
  DestroyMenu(loaded);
  return nullptr;
}
