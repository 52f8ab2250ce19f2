#pragma once
#include <windows.h>
#include <docobj.h>

// Asks the target, in one QueryStatus call, for the state of every command item of the menu and
// sets the items from the answer; submenus are walked the same way and grayed when none of their
// items is enabled. *enabledCount (optional) receives the enabled commands plus enabled submenus
// directly in the menu.
HRESULT UpdateMenuStatus(const GUID* group, HMENU menu, IOleCommandTarget* target, int* enabledCount);

// The popup whose item text is exactly `caption` (case and '&' count), taken out of menu resource
// `menuId`; the caller destroys it. Null when the menu or the popup is missing.
HMENU LoadPopupMenu(HINSTANCE instance, UINT menuId, const wchar_t* caption);
