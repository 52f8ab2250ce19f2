#pragma once
#include <windows.h>

// Owned by the main frame, read by the windows that follow the theme.
struct ThemeState {
  BYTE isDark;             // 1 when the dark theme is on
  BYTE fromSystemSetting;  // 1 when isDark came from the app-theme setting, 0 when from the window colour
};
static_assert(sizeof(ThemeState) == 2, "two bytes");

// The app-theme setting when the system has one; otherwise a dark window colour means dark.
void ReadThemeState(ThemeState& state);

// Tells the Desktop Window Manager whether the window's title bar is dark. Called in both themes,
// so that going back to light clears it; without the DWM the title bar simply keeps its look.
void ApplyDarkTitleBar(const ThemeState& state, HWND window);
