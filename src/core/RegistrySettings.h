#pragma once
#include <windows.h>

// The program's settings keys under HKEY_CURRENT_USER.
extern const wchar_t kSettingsKeyPath[];  // "Software\Korrel\VantraStudio"
extern const wchar_t kColorsKeyPath[];    // "Software\Korrel\Colors"

// Reads "Custom0".."Custom<n-1>" into colors[0..n-1], n = *count on entry. Missing values stay 0;
// *count receives how many values were found (not which).
HRESULT LoadCustomColors(DWORD* colors, int* count);
// Writes colors[0..count-1] as "Custom%d"; stops at the first failure.
HRESULT SaveCustomColors(const DWORD* colors, int count);

// Stores the window's placement as "WindowPlacement" with its positions and its normal size in
// 96-DPI units (the normal rectangle's top-left corner stays in pixels).
HRESULT SaveWindowPlacement(HWND window);
// Applies the stored placement without showing the window. *showCommand is the command the
// window is about to be shown with; SW_SHOWNORMAL, SW_SHOW and SW_SHOWDEFAULT give way to the
// stored one, any other (a start minimised, say) stays. A value this program never writes (not
// a 44-byte binary record, a show command GetWindowPlacement does not report, a normal rectangle
// that is empty or on no monitor) is refused with HRESULT_FROM_WIN32(ERROR_INVALID_DATA): nothing
// is applied and *showCommand stays, so the window keeps its default size and position.
HRESULT RestoreWindowPlacement(HWND window, int* showCommand);
