/*
 * Decides whether the app is dark from the per-user app-theme setting, or from the window colour
 * when that key cannot be opened. It then tells the window manager to match the title bar.
 */
#include "Theme.h"
#include "ScopedRegKey.h"

namespace {

const wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr DWORD kImmersiveDarkMode = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
typedef HRESULT(WINAPI* DwmSetWindowAttributeProc)(HWND, DWORD, LPCVOID, DWORD);

}  // namespace

void ReadThemeState(ThemeState& state) {
  CScopedRegKey key;
  if (RegOpenKeyW(HKEY_CURRENT_USER, kPersonalizeKey, &key) == ERROR_SUCCESS) {
    DWORD lightTheme = 1;  // a missing value means light
    DWORD size = sizeof(lightTheme);
    if (RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, nullptr, reinterpret_cast<BYTE*>(&lightTheme), &size) !=
        ERROR_SUCCESS)
      lightTheme = 1;  // a failed read may have left part of a longer value behind
    state.fromSystemSetting = 1;
    state.isDark = lightTheme == 0 ? 1 : 0;
    return;
  }
  state.fromSystemSetting = 0;
  COLORREF window = GetSysColor(COLOR_WINDOW);
  // The weights add up to 8, so 1024 is 8 times 128. White gives 2040 and is light, and RGB(40,
  // 40, 40) gives 320 and is dark.
  unsigned brightness = 2u * GetRValue(window) + 5u * GetGValue(window) + GetBValue(window);
  state.isDark = brightness <= 1024 ? 1 : 0;
}

void ApplyDarkTitleBar(const ThemeState& state, HWND window) {
  // The library is loaded at run time, so a system without it loses only the title bar colour and
  // the program still starts.
  HMODULE dwm = LoadLibraryW(L"DWMAPI.DLL");
  if (!dwm) return;
  auto setAttribute =
      reinterpret_cast<DwmSetWindowAttributeProc>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
  if (setAttribute) {
    DWORD dark = state.isDark ? 1 : 0;
    setAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
  }
  FreeLibrary(dwm);
}
